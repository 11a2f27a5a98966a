/*
 * Copies written bytes into a growing vector at a position that Seek may have set anywhere.
 */
#include "psd/MemorySink.h"

#include <cerrno>
#include <cstring>

#include "base/SystemError.h"

namespace psd {

void MemorySink::Write(const void* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    // Subtracting cannot wrap, so start + size below is sure to fit.
    if (position_ > SIZE_MAX || size > SIZE_MAX - position_) {
        throw base::SystemError(EFBIG, "memory sink is full");
    }
    const std::size_t start = static_cast<std::size_t>(position_);
    if (start + size > bytes_.size()) {
        bytes_.resize(start + size);
    }
    std::memcpy(bytes_.data() + start, data, size);
    position_ += size;
}

}  // namespace psd
