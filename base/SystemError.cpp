#include "base/SystemError.h"

#ifdef _WIN32
#include "base/WidePath.h"
#endif

namespace base {

namespace {
// The reason in UTF-8, as every text of the converter: the C++ library gives a GetLastError
// value's text in the system's narrow code page.
std::string Reason(const std::error_code& code) {
#ifdef _WIN32
    if (code.category() == std::system_category()) {
        return SystemMessage(static_cast<unsigned long>(code.value()));
    }
#endif
    return code.message();
}
}  // namespace

SystemError::SystemError(std::error_code code, std::string operation)
    : Error(Reason(code)), code_(code), operation_(std::move(operation)) {}

SystemError::SystemError(int errnoValue, std::string operation)
    : SystemError(std::error_code(errnoValue, std::generic_category()), std::move(operation)) {}

}  // namespace base
