#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "psd/IPSDLayerSource.h"

namespace convert {

// Passes a layer source to the writer unchanged and tells how far the write has come, in what
// each layer counts for: the front end's unit (bytes of raw channel data for the desktop's
// bar, pixels for the page's). The layer data is nearly the whole file, so this is how far the
// file has got. A raw layer's count moves with its bytes as they pass; an encoded one's, a
// layer at a time (what it packs to is known only at its end).
class ProgressLayerSource final : public psd::IPSDLayerSource {
public:
    // What a layer counts for, from its rectangle.
    using Amount = std::uint64_t (*)(const psd::PSDRect& rect);
    // Told `done` of `total` of the layers' amounts, each time the count moves.
    using Told = std::function<void(std::uint64_t done, std::uint64_t total)>;

    ProgressLayerSource(psd::IPSDLayerSource& source, Amount amount, Told told);

    std::int32_t Width() const override { return source_.Width(); }
    std::int32_t Height() const override { return source_.Height(); }
    std::size_t LayerCount() const override { return source_.LayerCount(); }
    LayerHeader Header(std::size_t index) const override { return source_.Header(index); }
    void WriteChannelData(std::size_t index, psd::IPSDSink& sink) override;
    std::vector<std::uint64_t> WriteEncodedChannels(std::size_t index,
                                                    psd::PSDCompression compression,
                                                    psd::IPSDSink& sink) override;

    // Tells the count as it stands, moved or not: where the write starts, or once it is done.
    void Report() const;

private:
    void MoveTo(std::uint64_t done);

    psd::IPSDLayerSource& source_;
    Amount amount_;
    Told told_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;   // the layers written whole
    std::uint64_t shown_ = 0;  // the count last told
};

}  // namespace convert
