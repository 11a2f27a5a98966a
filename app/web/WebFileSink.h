#pragma once

#include <cstddef>
#include <cstdint>

#include "app/web/WebOutputFile.h"
#include "psd/IPSDSink.h"

namespace app::web {

// The page's output written straight into a WebOutputFile: nothing of it is held in memory,
// and nothing is charged to the memory budget.
class WebFileSink final : public psd::IPSDSink {
public:
    explicit WebFileSink(WebOutputFile& file) : file_(file) {}

    void Write(const void* data, std::size_t size) override;
    std::uint64_t Tell() override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }

    // The file's length: the furthest byte written.
    std::uint64_t Length() const { return length_; }

private:
    WebOutputFile& file_;
    std::uint64_t position_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace app::web
