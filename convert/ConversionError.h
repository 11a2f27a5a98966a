#pragma once

#include <string>

#include "base/Error.h"

namespace convert {

// A conversion that ends in one of the messages the user reads (messages::), with the reason
// beside it in what() (may be empty).
class ConversionError : public base::Error {
public:
    ConversionError(const char* message, const std::string& detail)
        : base::Error(detail), message_(message) {}

    const char* Message() const noexcept { return message_; }

private:
    const char* message_;
};

}  // namespace convert
