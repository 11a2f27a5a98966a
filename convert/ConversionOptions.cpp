/*
 * Sets each flag listed in kOutputChoices to its forEditors value; members without an entry keep
 * their defaults.
 */
#include "convert/ConversionOptions.h"

#include "convert/OutputChoiceTable.h"

namespace convert {

ConversionOptions ConversionOptions::ForEditors() {
    ConversionOptions options;
    for (const OutputChoice& choice : kOutputChoices) options.*choice.flag = choice.forEditors;
    return options;
}

}  // namespace convert
