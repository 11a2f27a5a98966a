#include "base/SystemError.h"

namespace base {

SystemError::SystemError(std::error_code code, std::string operation)
    : Error(code.message()), code_(code), operation_(std::move(operation)) {}

SystemError::SystemError(int errnoValue, std::string operation)
    : SystemError(std::error_code(errnoValue, std::generic_category()), std::move(operation)) {}

}  // namespace base
