#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/web/WebOutputFile.h"
#include "psd/IPSDSink.h"

namespace app::web {

// The page's output written into a WebOutputFile as it is made: nothing of it is held in
// memory but the stretch being gathered (kGatherBytes), and nothing is charged to the memory
// budget. Each write to the browser's file costs a call out of the WebAssembly and a trip to
// the file system, which for the writer's many small pieces (a row's packed bytes, a length)
// took longer than making them: consecutive pieces go to the file as one.
class WebFileSink final : public psd::IPSDSink {
public:
    static constexpr std::size_t kGatherBytes = std::size_t{1} << 20;

    explicit WebFileSink(WebOutputFile& file) : file_(file) {}

    void Write(const void* data, std::size_t size) override;
    std::uint64_t Tell() override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }

    // Puts what is gathered into the file; the output is whole once this returns.
    void Finish();

    // The file's length: the furthest byte written.
    std::uint64_t Length() const { return length_; }

private:
    WebOutputFile& file_;
    std::uint64_t position_ = 0;
    std::uint64_t length_ = 0;
    std::vector<std::uint8_t> gathered_;  // the bytes from gatheredAt_ on, not yet in the file
    std::uint64_t gatheredAt_ = 0;
};

}  // namespace app::web
