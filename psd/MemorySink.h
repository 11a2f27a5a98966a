#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "psd/IPSDSink.h"

namespace psd {

// Output into memory, for tests and fuzzing. Writes overwrite or extend at the current
// position; a write past the end fills the gap with zeros, as a file would read back.
class MemorySink final : public IPSDSink {
public:
    void Write(const void* data, std::size_t size) override;
    std::uint64_t Tell() override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }

    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
    std::uint64_t position_ = 0;
};

}  // namespace psd
