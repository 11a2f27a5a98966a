/*
 * Answers the writer from the document it refers to, keeping no copy. Size, layer count and
 * headers are read afresh on each call. Both channel-writing methods rebuild the layer's records
 * first, so the current pixels are what reaches the sink, either raw or through an encoder.
 */
#include "oracle/PSDDocumentSource.h"

#include "base/Error.h"
#include "oracle/CPSDDocument.h"
#include "psd/IPSDSink.h"
#include "psd/PSDChannelEncoder.h"

namespace {
// An index past the end throws std::out_of_range from at(); a null slot throws base::Error.
CPSDLayer& LayerAt(const CPSDDocument& document, std::size_t index) {
    CPSDLayer* layer = document.layers.at(index).get();
    if (!layer) {
        throw base::Error("empty slot in the layer list");
    }
    return *layer;
}
}  // namespace

std::int32_t PSDDocumentSource::Width() const {
    return document_.width;
}

std::int32_t PSDDocumentSource::Height() const {
    return document_.height;
}

std::size_t PSDDocumentSource::LayerCount() const {
    return document_.layers.size();
}

psd::IPSDLayerSource::LayerHeader PSDDocumentSource::Header(std::size_t index) const {
    const CPSDLayer& layer = LayerAt(document_, index);
    LayerHeader header;
    header.rect = layer.rect;
    header.kind = layer.kind;
    header.visible = layer.visible != 0;
    // Points into the layer, so the header must not outlive the layer or a change of its name.
    header.name = &layer.name;
    return header;
}

void PSDDocumentSource::WriteChannelData(std::size_t index, psd::IPSDSink& sink) {
    CPSDLayer& layer = LayerAt(document_, index);
    layer.BuildChannels();
    for (const auto& channel : layer.channels) {
        sink.Write(channel->data.data(), channel->data.size());
    }
}

std::vector<std::uint64_t> PSDDocumentSource::WriteEncodedChannels(std::size_t index,
                                                                   psd::PSDCompression compression,
                                                                   psd::IPSDSink& sink) {
    CPSDLayer& layer = LayerAt(document_, index);
    // Must come before the encoder is set up: it throws for an inverted rectangle, so the casts
    // below see no negative size, and it fills the channel list whose length the encoder is given.
    layer.BuildChannels();
    const auto width = static_cast<std::uint32_t>(layer.rect.Width());
    const auto height = static_cast<std::uint32_t>(layer.rect.Height());
    psd::PSDChannelEncoder encoder(sink, compression, psd::PSDChannelEncoder::Layout::LayerChannels,
                                   width, height, layer.channels.size());
    // Each record is the raw compression code, then the plane.
    for (const auto& channel : layer.channels) encoder.WriteRows(channel->data.data() + 2, height);
    return encoder.Finish();
}
