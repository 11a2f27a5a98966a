#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "psd/IPSDSink.h"

namespace psd {

// Output that keeps nothing: measures the size a document would have, and times the writer
// without a disk.
class DiscardSink final : public IPSDSink {
public:
    void Write(const void*, std::size_t size) override {
        position_ += size;
        size_ = std::max(size_, position_);
    }
    std::uint64_t Tell() override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }

    // The end of the furthest byte written.
    std::uint64_t Size() const { return size_; }

private:
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
};

}  // namespace psd
