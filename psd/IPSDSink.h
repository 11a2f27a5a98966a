#pragma once

#include <cstddef>
#include <cstdint>

namespace psd {

// Seekable binary output. Every failure throws (base::SystemError from a file, the memory
// budget's error or std::bad_alloc from memory); nothing fails silently, so a short write can never
// look like a finished file.
class IPSDSink {
public:
    virtual ~IPSDSink() = default;
    virtual void Write(const void* data, std::size_t size) = 0;
    virtual std::uint64_t Tell() = 0;
    virtual void Seek(std::uint64_t position) = 0;
};

}  // namespace psd
