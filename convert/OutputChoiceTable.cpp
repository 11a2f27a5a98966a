/*
 * Sets conversion options from command words by way of the member pointers in kOutputChoices, so a
 * choice added to that table needs no new code here.
 */
#include "convert/OutputChoiceTable.h"

namespace convert {

void MakePlain(ConversionOptions& options) {
    for (const OutputChoice& choice : kOutputChoices) {
        if (choice.forEditors) options.*choice.flag = false;
    }
}

bool ApplyOptionWord(ConversionOptions& options, std::string_view word) {
    if (word == "plain") {
        MakePlain(options);
        return true;
    }
    // "plain" is matched before the prefix is cut, so "no-plain" finds no match and returns false.
    const bool off = word.substr(0, 3) == "no-";
    if (off) word.remove_prefix(3);
    if (word == "transparent") {
        options.transparent = !off;
        return true;
    }
    for (const OutputChoice& choice : kOutputChoices) {
        if (word != choice.option) continue;
        options.*choice.flag = !off;
        return true;
    }
    return false;
}

}  // namespace convert
