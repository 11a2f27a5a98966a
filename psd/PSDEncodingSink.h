#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "psd/IPSDSink.h"
#include "psd/PSDChannelEncoder.h"

namespace psd {

// Stands between a layer source and the file when channels are compressed: takes the layer's
// four raw channel records as the source writes them (compression 0 and the plane, in pieces
// of any size) and passes their rows on to a channel encoder. Sources stay as simple as raw
// output, and a source run ahead on another thread (PipelinedLayerSource) replays its bytes
// here like on any sink.
class PSDEncodingSink final : public IPSDSink {
public:
    PSDEncodingSink(IPSDSink& out, PSDCompression compression, std::uint32_t width,
                    std::uint32_t height);

    void Write(const void* data, std::size_t size) override;
    // The position in the raw records written so far.
    std::uint64_t Tell() override { return consumed_; }
    // Sources of raw records never seek; one that does is broken (base::Error).
    void Seek(std::uint64_t position) override;

    // Throws base::Error unless exactly the four records came. Returns each channel's length
    // in the file.
    const std::vector<std::uint64_t>& Finish();

private:
    void EndRecord();

    static constexpr std::size_t kChannels = 4;

    PSDChannelEncoder encoder_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::uint64_t consumed_ = 0;
    std::size_t record_ = 0;         // the channel record being read
    std::size_t codeBytes_ = 0;      // bytes of its compression code read, up to 2
    std::uint32_t rows_ = 0;         // rows of its plane passed on
    std::vector<std::uint8_t> row_;  // a row that came in pieces
    std::size_t rowFill_ = 0;
};

}  // namespace psd
