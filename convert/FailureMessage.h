#pragma once

#include <exception>
#include <string>

namespace convert {

// What the user reads about a failed conversion: one of the program's messages first, and the
// reason beside it (the system's error text, the limit that was passed), empty when unknown.
struct FailureMessage {
    const char* text;
    std::string detail;
};

// The one place where what went wrong becomes what the user reads. Never throws.
FailureMessage DescribeFailure(const std::exception_ptr& failure) noexcept;

}  // namespace convert
