// The command line's option parser: spellings, values, operands and its usage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/common/OptionParser.h"

namespace {

using app::OptionParser;
using app::OptionSpec;

// Parses `arguments` against a flag pair and a value option, and lists what happened.
std::string Parsed(const std::vector<std::string>& arguments) {
    // Callbacks write here as options are met, so the log shows their order as well as their
    // values.
    std::string log;
    // `what` is captured by value because the callback outlives this call; `log` by reference, so
    // all callbacks share one string.
    const auto note = [&log](const std::string& what) {
        return [&log, what](const std::string& value) {
            // Flags log their bare name when the value is empty, but "o" keeps its equals sign, so
            // `--output-dir=` shows as "o= ", an empty value that was really given.
            log += what + (value.empty() && what != "o" ? "" : "=" + value) + " ";
        };
    };
    const OptionParser parser({{'t', "transparent", nullptr, "", note("t")},
                               {'v', "verbose", nullptr, "", note("v")},
                               {'o', "output-dir", "DIR", "", note("o")},
                               {'\0', "info", nullptr, "", note("info")}});
    try {
        // Operands are logged only after Parse returns, so they follow the options even when they
        // came first: a.mrv -t b.mrv gives "t [a.mrv] [b.mrv] ".
        for (const std::string& operand : parser.Parse(arguments)) log += "[" + operand + "] ";
    } catch (const app::UsageError& error) {
        // What callbacks logged before the error stays in front of it, while operands are lost
        // with the return value.
        log += std::string("error: ") + error.what();
    }
    return log;
}

// In a cluster, the first letter that takes a value claims the rest: -tvoout is t, v, then o with
// "out". A lone dash is an operand, and so is a second "--" after the first has ended the options.
TEST(OptionParser, ReadsOptionsValuesAndOperandsInOrder) {
    const struct {
        std::vector<std::string> arguments;
        std::string log;
    } cases[] = {
        {{"a.mrv", "-t", "b.mrv"}, "t [a.mrv] [b.mrv] "},
        {{"--transparent", "--verbose"}, "t v "},
        {{"-tv"}, "t v "},
        {{"-o", "out", "a"}, "o=out [a] "},
        {{"-oout"}, "o=out "},
        {{"-tvo", "out"}, "t v o=out "},
        {{"-tvoout"}, "t v o=out "},
        {{"--output-dir", "out"}, "o=out "},
        {{"--output-dir=out"}, "o=out "},
        {{"--output-dir="}, "o= "},
        {{"-o", "-t"}, "o=-t "},  // a value may start with a dash
        {{"--info", "a"}, "info [a] "},
        {{"--", "-t", "--verbose"}, "[-t] [--verbose] "},
        {{"-", "-t"}, "t [-] "},
        {{"a", "--", "--"}, "[a] [--] "},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.arguments), c.log) << c.log;
}

// A shortened long name such as --trans is refused, not completed. In -tx the callback for t has
// already run when x is refused.
TEST(OptionParser, RefusesWhatItDoesNotKnowWithGetoptsWords) {
    const struct {
        std::vector<std::string> arguments;
        std::string log;
    } cases[] = {
        {{"--bogus"}, "error: unrecognized option '--bogus'"},
        {{"--trans"}, "error: unrecognized option '--trans'"},
        {{"-x"}, "error: invalid option -- 'x'"},
        {{"-tx"}, "t error: invalid option -- 'x'"},
        {{"--transparent=yes"}, "error: option '--transparent' doesn't allow an argument"},
        {{"-o"}, "error: option requires an argument -- 'o'"},
        {{"--output-dir"}, "error: option '--output-dir' requires an argument"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.arguments), c.log) << c.log;
}

// Descriptions start at column 24, after the widest option. The first line of -o ends at 74
// characters; " beside" would make it 81, so it wraps. The callbacks are null because nothing is
// parsed here.
TEST(OptionParser, DescribesEachOptionOnAnAlignedLineWrappedToEightyColumns) {
    const OptionParser parser(
        {{'t', "transparent", nullptr, "clear background", nullptr},
         {'o', "output-dir", "DIR",
          "where to write the outputs when they should not go beside their sources at all",
          nullptr},
         {'\0', "help", nullptr, "this", nullptr}});
    EXPECT_EQ(parser.Describe(),
              "  -t, --transparent     clear background\n"
              "  -o, --output-dir DIR  where to write the outputs when they should not go\n"
              "                        beside their sources at all\n"
              "      --help            this\n");
}

}  // namespace
