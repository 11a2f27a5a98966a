#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

// One command-line option. A new option is one more row in the table the program hands to
// OptionParser: its spellings, its help line and what it does.
struct OptionSpec {
    char shortName = '\0';            // '\0': no one-letter form
    std::string longName;             // without the leading "--"; empty: no long form
    const char* valueName = nullptr;  // the value's name in the help ("DIR"); nullptr: a flag
    const char* help = "";
    // Called for each occurrence, in command-line order, with the value (empty for a flag).
    std::function<void(const std::string& value)> apply;
};

// A command line the program cannot run; what() says why, in the style of getopt.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses options the way GNU programs do: options and operands mix in any order; "-abc" is
// "-a -b -c"; a value follows its option in the same word ("-oDIR", "--output-dir=DIR") or
// in the next one; "--" ends the options; "-" alone is an operand.
class OptionParser {
public:
    explicit OptionParser(std::vector<OptionSpec> options);

    // Applies every option met, in order, and returns the operands in order. Throws
    // UsageError for an unknown option, a missing value or a value given to a flag.
    std::vector<std::string> Parse(const std::vector<std::string>& arguments) const;

    // The option list of the help text: one aligned entry per option.
    std::string Describe() const;

private:
    const OptionSpec* FindShort(char name) const;
    const OptionSpec* FindLong(const std::string& name) const;

    std::vector<OptionSpec> options_;
};

}  // namespace app
