#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "psd/PSDCompression.h"
#include "psd/PSDLayerKind.h"
#include "psd/PSDRect.h"

namespace psd {

class IPSDSink;

// What the writer needs of a document: the layer headers up front, then each layer's
// channel data when its turn comes. Lets a producer build channel planes layer by layer
// into reused buffers instead of holding every layer at once.
class IPSDLayerSource {
public:
    struct LayerHeader {
        PSDRect rect;
        PSDLayerKind kind = PSDLayerKind::Normal;
        bool visible = true;
        const std::string* name = nullptr;  // owned by the source, valid while writing
        // When set, the record also carries the whole name in UTF-16 ("luni"), which readers
        // show instead of the code-page bytes of `name`. Owned by the source.
        const std::u16string* unicodeName = nullptr;
    };

    virtual ~IPSDLayerSource() = default;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    virtual std::size_t LayerCount() const = 0;
    virtual LayerHeader Header(std::size_t index) const = 0;
    // Writes the layer's four channel records (ids 0, 1, 2, -1), each the two bytes of
    // compression 0 followed by its w * h plane.
    virtual void WriteChannelData(std::size_t index, IPSDSink& sink) = 0;
    // Writes the layer's four channels as the file holds them with `compression` (not Raw):
    // compression code, row byte counts and packed rows each, as a PSDChannelEncoder writes
    // them. Returns each channel's length in the file.
    virtual std::vector<std::uint64_t> WriteEncodedChannels(std::size_t index,
                                                            PSDCompression compression,
                                                            IPSDSink& sink) = 0;
    // True when WriteChannelData and WriteEncodedChannels may run at the same time on several
    // threads, each for a different layer and into a sink of its own: each call keeps its work
    // in buffers of its own, and changes nothing another call reads. Then several threads may
    // make a document's layers ahead of the writer (PipelinedLayerSource).
    virtual bool SupportsConcurrentLayers() const { return false; }
};

}  // namespace psd
