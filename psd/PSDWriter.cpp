#include "psd/PSDWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/OutputFile.h"
#include "psd/IPSDLayerSource.h"
#include "psd/IPSDMergedImage.h"
#include "psd/IPSDSink.h"
#include "psd/PSDBigEndian.h"
#include "psd/PSDChannelEncoder.h"
#include "psd/PSDFormatError.h"
#include "psd/PSDLayout.h"
#include "psd/PSDLengthField.h"
#include "psd/PSDThumbnail.h"
#include "psd/PSDUnicodeName.h"
#include "psd/PackBits.h"

namespace psd {

namespace {
constexpr std::int32_t kMaxSide = kPSDMaxSide;
constexpr std::size_t kMaxLayers = kPSDMaxLayers;
constexpr std::uint64_t kMaxBlockLength = UINT32_MAX;
constexpr std::int16_t kChannelIds[kLayerChannelCount] = {0, 1, 2, -1};

// The most a channel can take: raw, or packed rows that do not compress behind their counts.
// Empty channels are raw in every file.
std::uint64_t MaxChannelBytes(const PSDRect& rect, PSDCompression compression) {
    if (compression == PSDCompression::Raw || rect.Width() == 0 || rect.Height() == 0) {
        return RawChannelBytes(rect);
    }
    const auto width = static_cast<std::uint64_t>(rect.Width());
    const auto height = static_cast<std::uint64_t>(rect.Height());
    return kCompressionBytes + height * (2 + width + (width + 127) / 128);
}

void AddLength(std::uint64_t& total, std::uint64_t add, const char* what) {
    if (add > kMaxBlockLength || total > kMaxBlockLength - add) {
        throw PSDFormatError(what);
    }
    total += add;
}

// Writes the length byte n and the first n bytes of the name, n <= 255 (NameBytes: the cut
// never splits a two-byte character). Returns n + 1.
std::uint64_t WritePascalString(IPSDSink& sink, const std::string* name) {
    const std::size_t nameBytes = NameBytes(name);
    PutU8(sink, static_cast<std::uint8_t>(nameBytes));
    if (nameBytes > 0) {
        sink.Write(name->data(), nameBytes);
    }
    return nameBytes + 1;
}

// Layer record, one per layer (w, h: the rectangle's width and height):
//
//   4+4+4+4  top, left, bottom, right
//   2        channel count: 4
//   4 x 6    channel table: id (int16: 0, 1, 2, -1), data length (uint32: 2 + w*h)
//   4        "8BIM"
//   4        blend mode key "norm"
//   1        opacity 255
//   1        clipping 0
//   1        flags: 0x02 when hidden
//   1        filler 0
//   4        E: length of the extra data below
//   4        layer mask data length: 0
//   4        blending ranges length: 0
//   1+n      name as a Pascal string, n <= 255 (cut after a whole character)
//   0..3     zeros padding 1+n to a multiple of 4
//   16       only for a group marker: "8BIM" "lsct" length 4, the divider type (= kind)
//   (the luni block of the layer's Unicode name comes before the divider setting, when the
//   source gives one; see PSDUnicodeName.h)
//
// With RLE the channel lengths are placeholders, patched once the layer's channels are
// written. Returns the file position of the channel table.
std::uint64_t WriteLayerRecord(IPSDSink& sink, const IPSDLayerSource::LayerHeader& header) {
    const PSDRect& r = header.rect;
    PutU32(sink, static_cast<std::uint32_t>(r.top));
    PutU32(sink, static_cast<std::uint32_t>(r.left));
    PutU32(sink, static_cast<std::uint32_t>(r.bottom));
    PutU32(sink, static_cast<std::uint32_t>(r.right));

    const auto channelBytes = static_cast<std::uint32_t>(RawChannelBytes(r));
    PutU16(sink, kLayerChannelCount);
    const std::uint64_t channelTable = sink.Tell();
    for (const std::int16_t id : kChannelIds) {
        PutU16(sink, static_cast<std::uint16_t>(id));
        PutU32(sink, channelBytes);
    }

    PutKey(sink, "8BIM");
    PutKey(sink, "norm");
    PutU8(sink, 255);
    PutU8(sink, 0);
    PutU8(sink, header.visible ? 0x00 : 0x02);
    PutU8(sink, 0);

    PSDLengthField extraData(sink, 1);
    PutU32(sink, 0);
    PutU32(sink, 0);
    const std::uint64_t written = WritePascalString(sink, header.name);
    PutZeros(sink, NameFieldBytes(written - 1) - written);
    if (header.unicodeName) {
        WriteUnicodeNameBlock(sink, *header.unicodeName);
    }
    if (header.kind != PSDLayerKind::Normal) {
        PutKey(sink, "8BIM");
        PutKey(sink, "lsct");
        PutU32(sink, 4);
        PutU32(sink, static_cast<std::uint32_t>(header.kind));
    }
    extraData.Finish();
    return channelTable;
}

// The channel table again, with the lengths the channels took.
void PatchChannelTable(IPSDSink& sink, std::uint64_t at,
                       const std::vector<std::uint64_t>& lengths) {
    const std::uint64_t end = sink.Tell();
    sink.Seek(at);
    for (std::size_t c = 0; c < kLayerChannelCount; ++c) {
        PutU16(sink, static_cast<std::uint16_t>(kChannelIds[c]));
        PutU32(sink, static_cast<std::uint32_t>(lengths[c]));
    }
    sink.Seek(end);
}

// Layer info block:
//
//   4        N: length of the rest of the block
//   2        layer count, positive int16 (the merged image has no alpha)
//   ...      one layer record per layer, bottom-most first
//   ...      channel image data, layer by layer in the same order, channels 0, 1, 2, -1:
//            compression 0 (2 bytes) and the w*h plane, rows from the top; or compression 1
//            (2 bytes), a 16-bit byte count per row, and the PackBits rows
//   0..1     zero padding N to an even length
void WriteLayerInfo(IPSDSink& sink, IPSDLayerSource& source, PSDCompression compression) {
    PSDLengthField layerInfo(sink, 2);
    const std::size_t count = source.LayerCount();
    PutU16(sink, static_cast<std::uint16_t>(count));
    std::vector<std::uint64_t> channelTables;
    if (compression != PSDCompression::Raw) channelTables.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t table = WriteLayerRecord(sink, source.Header(i));
        if (compression != PSDCompression::Raw) channelTables.push_back(table);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (compression == PSDCompression::Raw) {
            const std::uint64_t expected = RawLayerChannelBytes(source.Header(i).rect);
            const std::uint64_t start = sink.Tell();
            source.WriteChannelData(i, sink);
            // A source that writes too much or too little would shift every later byte and
            // leave a file that no reader can walk.
            if (sink.Tell() - start != expected) {
                throw base::Error("layer source wrote channel data of the wrong length");
            }
            continue;
        }
        const std::uint64_t start = sink.Tell();
        const std::vector<std::uint64_t> lengths =
            source.WriteEncodedChannels(i, compression, sink);
        // As with raw data: a wrong length would leave a file that no reader can walk.
        std::uint64_t total = 0;
        for (const std::uint64_t length : lengths) total += length;
        if (lengths.size() != kLayerChannelCount || sink.Tell() - start != total) {
            throw base::Error("layer source wrote channel data of the wrong length");
        }
        PatchChannelTable(sink, channelTables[i], lengths);
    }
    layerInfo.Finish();
}

// The merged image (see WritePSD) of the source's size: its rows, or black.
void WriteMergedImage(IPSDSink& sink, std::uint32_t width, std::uint32_t height,
                      const PSDWriteOptions& options) {
    if (options.compression == PSDCompression::Raw && options.mergedImage == nullptr) {
        PutU16(sink, 0);
        PutZeros(sink, std::uint64_t{3} * width * height);
        return;
    }
    PSDChannelEncoder channels(sink, options.compression, PSDChannelEncoder::Layout::MergedImage,
                               width, height, 3);
    const std::vector<std::uint8_t> black(options.mergedImage ? 0 : width, 0);
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (std::uint32_t y = 0; y < height; ++y) {
            channels.WriteRows(options.mergedImage
                                   ? options.mergedImage->Row(channel, static_cast<std::int32_t>(y))
                                   : black.data(),
                               1);
        }
    }
    channels.Finish();
}

// The output file as the writer's sink.
class FileSink final : public IPSDSink {
public:
    explicit FileSink(base::OutputFile& file) : file_(file) {}
    void Write(const void* data, std::size_t size) override { file_.Write(data, size); }
    std::uint64_t Tell() override { return file_.Tell(); }
    void Seek(std::uint64_t position) override { file_.Seek(position); }

private:
    base::OutputFile& file_;
};

// CheckPSDLimits, whatever the options say.
void CheckLimits(const IPSDLayerSource& source, const PSDWriteOptions& options) {
    CheckPSDSide("width", source.Width());
    CheckPSDSide("height", source.Height());
    const std::size_t count = source.LayerCount();
    if (count > kMaxLayers) {
        throw PSDFormatError(std::to_string(count) + " layers > " + std::to_string(kMaxLayers));
    }
    std::uint64_t layerInfo = 2;  // the layer count
    for (std::size_t i = 0; i < count; ++i) {
        const IPSDLayerSource::LayerHeader header = source.Header(i);
        if (header.rect.Width() < 0 || header.rect.Height() < 0) {
            throw PSDFormatError("layer rectangle is inverted");
        }
        if (options.compression != PSDCompression::Raw &&
            PackBitsBound(static_cast<std::uint64_t>(header.rect.Width())) > UINT16_MAX) {
            throw PSDFormatError("layer width " + std::to_string(header.rect.Width()) +
                                 " > 16-bit row byte counts");
        }
        const std::uint64_t channelBytes = MaxChannelBytes(header.rect, options.compression);
        if (channelBytes > kMaxBlockLength) {
            throw PSDFormatError("channel longer than 32 bits");
        }
        AddLength(layerInfo, LayerRecordBytes(header), "layer info longer than 32 bits");
        AddLength(layerInfo, kLayerChannelCount * channelBytes, "layer info longer than 32 bits");
    }
    AddLength(layerInfo, layerInfo % 2, "layer info longer than 32 bits");
    std::uint64_t section = 4;  // N itself
    AddLength(section, layerInfo, "layer and mask section longer than 32 bits");
    AddLength(section, 4, "layer and mask section longer than 32 bits");
    AddLength(section, (4 - section % 4) % 4, "layer and mask section longer than 32 bits");
}
}  // namespace

void CheckPSDSide(const std::string& side, std::int32_t pixels) {
    if (pixels < 0 || pixels > kMaxSide) {
        throw PSDFormatError(side + " " + std::to_string(pixels) +
                             (pixels < 0 ? " < 0" : " > " + std::to_string(kMaxSide)));
    }
}

void CheckPSDLimits(const IPSDLayerSource& source, PSDWriteOptions& options) {
    if (options.limitsChecked) return;
    CheckLimits(source, options);
    options.limitsChecked = true;
}

// The file:
//
//   offset 0   4   "8BPS"
//          4   2   version 1
//          6   6   reserved zeros
//         12   2   channels: 3
//         14   4   height
//         18   4   width
//         22   2   depth: 8
//         24   2   colour mode: 3 (RGB)
//         26   4   colour mode data length: 0
//         30   4   image resources length: 0, or with the source's composite the thumbnail
//                  resource's (see PSDThumbnail.cpp)
//         34   4   L: length of the layer and mask section
//         38   ..  layer info block (see WriteLayerInfo)
//              4   global layer mask info length: 0
//              0..3 zero padding L to a multiple of 4
//              2   merged image: compression 0
//              ..  red, green and blue planes of width*height zeros (all black), or the
//                  source's composite; with RLE compression 1, the byte counts of all
//                  3 * height rows, then the PackBits rows
void WritePSD(IPSDSink& sink, IPSDLayerSource& source, const PSDWriteOptions& options) {
    if (!options.limitsChecked) CheckLimits(source, options);
    const auto width = static_cast<std::uint32_t>(source.Width());
    const auto height = static_cast<std::uint32_t>(source.Height());

    PutKey(sink, "8BPS");
    PutU16(sink, 1);
    PutZeros(sink, 6);
    PutU16(sink, 3);
    PutU32(sink, height);
    PutU32(sink, width);
    PutU16(sink, 8);
    PutU16(sink, 3);
    PutU32(sink, 0);
    if (options.mergedImage != nullptr) {
        // File dialogs show the thumbnail, not the merged image: it is made first, from a few
        // of the merged image's rows.
        PSDLengthField resources(sink, 2);
        PSDThumbnail(*options.mergedImage, width, height).WriteResource(sink);
        resources.Finish();
    } else {
        PutU32(sink, 0);
    }

    PSDLengthField layerAndMask(sink, 4);
    WriteLayerInfo(sink, source, options.compression);
    PutU32(sink, 0);
    layerAndMask.Finish();

    WriteMergedImage(sink, width, height, options);
}

void WritePSDFile(std::string path, IPSDLayerSource& source, base::OutputFileOptions options,
                  const PSDWriteOptions& writeOptions) {
    // Refuse before a temporary file comes into being.
    PSDWriteOptions checked = writeOptions;
    CheckPSDLimits(source, checked);
    base::OutputFile file(std::move(path), base::OutputFile::kDefaultBufferSize,
                          std::move(options));
    FileSink sink(file);
    WritePSD(sink, source, checked);
    file.Commit();
}

}  // namespace psd
