#pragma once

#include <string>
#include <system_error>

#include "base/Error.h"

namespace base {

// A call to the system that failed. what() is the system's own text for the error, which is
// what a user can act on; the call that failed is kept apart for tests and debugging.
class SystemError : public Error {
public:
    // `code`: an errno value (generic category) or, on Windows, a GetLastError value
    // (system category).
    SystemError(std::error_code code, std::string operation);
    SystemError(int errnoValue, std::string operation);

    const std::error_code& code() const noexcept { return code_; }
    const std::string& Operation() const noexcept { return operation_; }

private:
    std::error_code code_;
    std::string operation_;
};

}  // namespace base
