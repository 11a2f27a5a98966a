#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "psd/IPSDSink.h"

namespace app::web {

// The page's output: the whole Photoshop file in memory, from where the worker hands it to the
// browser. Every byte of it is charged to the memory budget before it is allocated.
class WebOutputSink final : public psd::IPSDSink {
public:
    // Charges and reserves `expected` bytes, the length the file is thought to have; a longer
    // file grows the buffer, charging the budget (which throws past it) for every growth.
    explicit WebOutputSink(std::uint64_t expected);

    void Write(const void* data, std::size_t size) override;
    std::uint64_t Tell() override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }

    // The file, once written.
    std::vector<unsigned char>& Finish();

private:
    void Reserve(std::uint64_t bytes);

    std::vector<unsigned char> bytes_;
    std::uint64_t position_ = 0;
};

}  // namespace app::web
