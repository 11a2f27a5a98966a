/*
 * Builds the load's exception: the base keeps the text, result_ the outcome behind it.
 */
#include "reader/LoadError.h"

namespace morva::reader {

LoadError::LoadError(ReadResults result) : base::Error(ReadResultReason(result)), result_(result) {}

LoadError::LoadError(ReadResults result, const std::string& reason)
    : base::Error(reason), result_(result) {}

}  // namespace morva::reader
