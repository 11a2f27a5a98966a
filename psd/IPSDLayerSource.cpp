/*
 * Encodes a layer by sending its raw channel records through an encoder into the caller's sink.
 */
#include "psd/IPSDLayerSource.h"

#include "psd/PSDEncodingSink.h"

namespace psd {

// Pure virtual in the class, so a derived class must override it but can call this body by its
// qualified name.
std::vector<std::uint64_t> IPSDLayerSource::WriteEncodedChannels(std::size_t index,
                                                                 PSDCompression compression,
                                                                 IPSDSink& sink) {
    const PSDRect rect = Header(index).rect;
    PSDEncodingSink encoding(sink, compression, static_cast<std::uint32_t>(rect.Width()),
                             static_cast<std::uint32_t>(rect.Height()));
    WriteChannelData(index, encoding);
    return encoding.Finish();
}

}  // namespace psd
