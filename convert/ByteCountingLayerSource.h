#pragma once

#include <cstdint>

#include "psd/IPSDLayerSource.h"

namespace convert {

class IBatchProgress;

// Passes a layer source to the writer unchanged, and tells `progress` how many bytes of
// channel data the source has written so far. The layer data is nearly the whole file, so
// this is how far the file has got. Encoded channels are counted as their raw size, a layer at
// a time: how far the file has got, whatever they pack to.
class ByteCountingLayerSource final : public psd::IPSDLayerSource {
public:
    ByteCountingLayerSource(psd::IPSDLayerSource& source, IBatchProgress& progress);

    std::int32_t Width() const override { return source_.Width(); }
    std::int32_t Height() const override { return source_.Height(); }
    std::size_t LayerCount() const override { return source_.LayerCount(); }
    LayerHeader Header(std::size_t index) const override { return source_.Header(index); }
    void WriteChannelData(std::size_t index, psd::IPSDSink& sink) override;
    std::vector<std::uint64_t> WriteEncodedChannels(std::size_t index,
                                                    psd::PSDCompression compression,
                                                    psd::IPSDSink& sink) override;

    // Four raw channel records per layer: what WriteChannelData is expected to write in all.
    static std::uint64_t ExpectedChannelBytes(const psd::IPSDLayerSource& source);

private:
    psd::IPSDLayerSource& source_;
    IBatchProgress& progress_;
    std::uint64_t expected_;
    std::uint64_t written_ = 0;
};

}  // namespace convert
