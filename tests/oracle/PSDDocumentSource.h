#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "psd/IPSDLayerSource.h"

class CPSDDocument;

// Serves an in-memory document to the writer. Each layer's channel records are built when
// its channel data is written, raw or packed, and stay in the layer afterwards.
class PSDDocumentSource final : public psd::IPSDLayerSource {
public:
    explicit PSDDocumentSource(CPSDDocument& document) : document_(document) {}

    std::int32_t Width() const override;
    std::int32_t Height() const override;
    std::size_t LayerCount() const override;
    // Throws base::Error for an empty slot in the layer list.
    LayerHeader Header(std::size_t index) const override;
    void WriteChannelData(std::size_t index, psd::IPSDSink& sink) override;
    // The planes of the channel records, packed.
    std::vector<std::uint64_t> WriteEncodedChannels(std::size_t index,
                                                    psd::PSDCompression compression,
                                                    psd::IPSDSink& sink) override;

private:
    CPSDDocument& document_;
};
