#pragma once

#include <cstddef>
#include <cstdint>

// Seekable binary output. Every failure throws (std::system_error or std::ios_base::failure);
// nothing fails silently, so a short write can never look like a finished file.
class IPSDSink {
public:
    virtual ~IPSDSink() = default;
    virtual void Write(const void* data, std::size_t size) = 0;
    virtual std::uint64_t Tell() = 0;
    virtual void Seek(std::uint64_t position) = 0;
};
