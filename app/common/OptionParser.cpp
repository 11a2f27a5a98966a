/*
 * Parses a command line against a table of OptionSpec entries and lays out the help text from the
 * same table. Parse keeps no result for options: it calls each one's apply callback as soon as it
 * is met, so a later option can override an earlier one, and returns only the operands. Bad input
 * throws UsageError, by which time the options before it have already been applied. Describe
 * measures all the spellings first, then wraps each help text beside them.
 */
#include "app/common/OptionParser.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace app {

namespace {

constexpr std::size_t kHelpIndent = 2;
constexpr std::size_t kHelpGap = 2;
// Help lines are wrapped to fit an 80-column terminal.
constexpr std::size_t kHelpColumns = 79;

// With a value name this gives "-o, --output-dir DIR"; a long-only option gives "    --sync".
std::string Spellings(const OptionSpec& option) {
    std::string text;
    if (option.shortName != '\0') {
        text += '-';
        text += option.shortName;
        if (!option.longName.empty()) text += ", ";
    } else {
        text += "    ";  // long-only options line up with the long forms of the others
    }
    if (!option.longName.empty()) text += "--" + option.longName;
    if (option.valueName != nullptr) text += std::string(" ") + option.valueName;
    return text;
}

}  // namespace

OptionParser::OptionParser(std::vector<OptionSpec> options) : options_(std::move(options)) {}

const OptionSpec* OptionParser::FindShort(char name) const {
    for (const OptionSpec& option : options_) {
        // Long-only options all hold '\0' here, so that value must never count as a match.
        if (option.shortName != '\0' && option.shortName == name) return &option;
    }
    return nullptr;
}

const OptionSpec* OptionParser::FindLong(const std::string& name) const {
    for (const OptionSpec& option : options_) {
        // Only the full name matches; an abbreviation such as "--verb" is not found.
        if (!option.longName.empty() && name == option.longName) return &option;
    }
    return nullptr;
}

std::vector<std::string> OptionParser::Parse(const std::vector<std::string>& arguments) const {
    std::vector<std::string> operands;
    bool optionsDone = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument are operands, and after "--" so is everything else,
        // dashes or not.
        if (optionsDone || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsDone = true;
        } else if (argument[1] == '-') {
            const std::size_t equals = argument.find('=');
            // For "--jobs=4" equals is 6, so four characters from index 2 give "jobs". Without '='
            // the count is still huge after the subtraction, and substr stops at the end of the
            // word.
            const std::string name = argument.substr(2, equals - 2);
            const OptionSpec* option = FindLong(name);
            if (option == nullptr) throw UsageError("unrecognized option '" + argument + "'");
            std::string value;
            if (option->valueName == nullptr) {
                if (equals != std::string::npos) {
                    throw UsageError("option '--" + name + "' doesn't allow an argument");
                }
            } else if (equals != std::string::npos) {
                // "--name=" passes an empty value on; refusing it is left to the callback.
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next word is taken whatever it looks like, even "--" or another option, and
                // the increment keeps it from being parsed again.
                value = arguments[++i];
            } else {
                throw UsageError("option '--" + name + "' requires an argument");
            }
            option->apply(value);
        } else {
            // A cluster of one-letter options; the first that takes a value takes the rest of
            // the word, or the next word.
            for (std::size_t k = 1; k < argument.size(); ++k) {
                const OptionSpec* option = FindShort(argument[k]);
                if (option == nullptr) {
                    throw UsageError(std::string("invalid option -- '") + argument[k] + "'");
                }
                if (option->valueName == nullptr) {
                    option->apply(std::string());
                    continue;
                }
                // In "-vj4", v is applied first, then j receives "4". An '=' is not special here:
                // "-j=4" passes "=4".
                if (k + 1 < argument.size()) {
                    option->apply(argument.substr(k + 1));
                } else if (i + 1 < arguments.size()) {
                    option->apply(arguments[++i]);
                } else {
                    throw UsageError(std::string("option requires an argument -- '") + argument[k] +
                                     "'");
                }
                // The rest of the word, if any, was the value, so it must not be read as more
                // option letters.
                break;
            }
        }
    }
    return operands;
}

std::string OptionParser::Describe() const {
    std::size_t width = 0;
    for (const OptionSpec& option : options_) width = std::max(width, Spellings(option).size());
    const std::size_t column = kHelpIndent + width + kHelpGap;
    // Too wide a spelling column leaves no room to wrap in: the help then runs on unwrapped.
    const std::size_t room = column + 20 <= kHelpColumns ? kHelpColumns - column : SIZE_MAX;
    std::string text;
    for (const OptionSpec& option : options_) {
        std::string line = std::string(kHelpIndent, ' ') + Spellings(option);
        // Pads only: column is at least two wider than the longest indented spelling, so nothing
        // is cut off.
        line.resize(column, ' ');
        // Words go on while they fit; a longer word than the room gets a line of its own.
        const std::string help = option.help;
        std::size_t used = 0;
        for (std::size_t at = 0; at < help.size();) {
            const std::size_t space = help.find(' ', at);
            const std::size_t end = space == std::string::npos ? help.size() : space;
            const std::string word = help.substr(at, end - at);
            // Counts help characters only, without the left column; the 1 is the joining space.
            // With a room of 51 and 45 used, a five-letter word still fits and a six-letter one
            // wraps.
            if (used > 0 && used + 1 + word.size() > room) {
                text += line + "\n";
                line.assign(column, ' ');
                used = 0;
            }
            if (used > 0) {
                line += ' ';
                ++used;
            }
            line += word;
            used += word.size();
            at = end == help.size() ? end : end + 1;
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace app
