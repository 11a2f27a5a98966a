#include "MrvWriter.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace mrvtest {

namespace {

// Chunk ids of the structures MrvDocument writes.
constexpr std::uint16_t kDocColorDepth = 1000;
constexpr std::uint16_t kDocPageFixedPalette = 2002;
constexpr std::uint16_t kDocPage = 2003;
constexpr std::uint16_t kDocColorCount = 3001;
constexpr std::uint16_t kDocPalette = 3003;
constexpr std::uint16_t kDocPaletteIndex = 3004;
constexpr std::uint16_t kDocBackColorIndex = 3006;
constexpr std::uint16_t kDocBackColor = 3008;
constexpr std::uint16_t kBackColorIndex = 1000;
constexpr std::uint16_t kBackColorColor = 1001;
constexpr std::uint16_t kPageName = 1000;
constexpr std::uint16_t kPageWidth = 1005;
constexpr std::uint16_t kPageHeight = 1006;
constexpr std::uint16_t kPagePaletteId = 1007;
constexpr std::uint16_t kPagePaletteIndex = 1008;
constexpr std::uint16_t kPageLayer = 2003;
constexpr std::uint16_t kLayerName = 1000;
constexpr std::uint16_t kLayerVisible = 1005;
constexpr std::uint16_t kLayerPixels = 1006;
constexpr std::uint16_t kPaletteId = 1001;
constexpr std::uint16_t kPaletteColors = 1005;

constexpr int kRawDeflateWindowBits = -15;
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemLevel = 8;

ByteWriter& Put(ByteWriter& out, Color color) {
    return out.U8(color.blue).U8(color.green).U8(color.red);
}

Bytes DeflateWithWindow(const Bytes& data, int level, int windowBits) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, windowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

}  // namespace

ByteWriter& ByteWriter::U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

ByteWriter& ByteWriter::Bool(bool value) {
    return U8(value ? 1 : 0);
}

ByteWriter& ByteWriter::U16(std::uint16_t value) {
    return U8(static_cast<std::uint8_t>(value)).U8(static_cast<std::uint8_t>(value >> 8));
}

ByteWriter& ByteWriter::U32(std::uint32_t value) {
    return U16(static_cast<std::uint16_t>(value)).U16(static_cast<std::uint16_t>(value >> 16));
}

ByteWriter& ByteWriter::I32(std::int32_t value) {
    return U32(static_cast<std::uint32_t>(value));
}

ByteWriter& ByteWriter::Text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

ByteWriter& ByteWriter::Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::Fill(std::size_t count, std::uint8_t value) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
}

ChunkList& ChunkList::ChunkWithSize(std::uint16_t id, std::uint32_t declaredSize,
                                    const Bytes& body) {
    const Bytes header = ByteWriter().U16(id).U32(declaredSize).bytes();
    bytes_.insert(bytes_.end(), header.begin(), header.end());
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

ChunkList& ChunkList::Chunk(std::uint16_t id, const Bytes& body) {
    if (body.size() > UINT32_MAX) {
        throw std::length_error("chunk body too long");
    }
    return ChunkWithSize(id, static_cast<std::uint32_t>(body.size()), body);
}

ChunkList& ChunkList::Chunk(std::uint16_t id, const ByteWriter& body) {
    return Chunk(id, body.bytes());
}
ChunkList& ChunkList::List(std::uint16_t id, const ChunkList& nested) {
    return Chunk(id, nested.bytes());
}
ChunkList& ChunkList::Empty(std::uint16_t id) {
    return Chunk(id, Bytes());
}
ChunkList& ChunkList::U8(std::uint16_t id, std::uint8_t value) {
    return Chunk(id, ByteWriter().U8(value));
}
ChunkList& ChunkList::Bool(std::uint16_t id, bool value) {
    return Chunk(id, ByteWriter().Bool(value));
}
ChunkList& ChunkList::U16(std::uint16_t id, std::uint16_t value) {
    return Chunk(id, ByteWriter().U16(value));
}
ChunkList& ChunkList::I32(std::uint16_t id, std::int32_t value) {
    return Chunk(id, ByteWriter().I32(value));
}
ChunkList& ChunkList::U32(std::uint16_t id, std::uint32_t value) {
    return Chunk(id, ByteWriter().U32(value));
}
ChunkList& ChunkList::String(std::uint16_t id, std::string_view text) {
    return Chunk(id, ByteWriter().Text(text));
}

ChunkList& ChunkList::Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ChunkList& ChunkList::Append(const ChunkList& other) {
    return Raw(other.bytes());
}

ChunkList MrvLayer::Chunks() const {
    ChunkList list;
    list.String(kLayerName, name).Bool(kLayerVisible, visible);
    if (!pixels.empty()) {
        list.Chunk(kLayerPixels, pixels);
    }
    return list.Append(extra);
}

ChunkList MrvPage::Chunks() const {
    ChunkList list;
    list.String(kPageName, name)
        .U16(kPageWidth, width)
        .U16(kPageHeight, height)
        .I32(kPagePaletteId, paletteId)
        .I32(kPagePaletteIndex, paletteIndex);
    for (const MrvLayer& layer : layers) {
        list.List(kPageLayer, layer.Chunks());
    }
    return list.Append(extra);
}

ChunkList MrvPalette::Chunks() const {
    ChunkList list;
    list.I32(kPaletteId, id);
    if (!colors.empty()) {
        ByteWriter body;
        for (const Color& color : colors) {
            Put(body, color);
        }
        list.Chunk(kPaletteColors, body);
    }
    return list.Append(extra);
}

ChunkList MrvDocument::Chunks() const {
    ChunkList list;
    list.U8(kDocColorDepth, colorDepth);
    if (colorCount) {
        list.U16(kDocColorCount, *colorCount);
    } else if (!palettes.empty()) {
        list.U16(kDocColorCount, static_cast<std::uint16_t>(palettes.front().colors.size()));
    }
    list.Bool(kDocPageFixedPalette, pageFixedPalette).I32(kDocPaletteIndex, paletteIndex);
    if (backColorPlain) {
        list.I32(kDocBackColorIndex, *backColorPlain);
    }
    if (backColorNested) {
        ByteWriter color;
        Put(color, backColorNested->color);
        list.List(
            kDocBackColor,
            ChunkList().U8(kBackColorIndex, backColorNested->index).Chunk(kBackColorColor, color));
    }
    for (const MrvPalette& palette : palettes) {
        list.List(kDocPalette, palette.Chunks());
    }
    for (const MrvPage& page : pages) {
        list.List(kDocPage, page.Chunks());
    }
    return list.Append(extra);
}

Bytes Deflate(const Bytes& data, int level, Wrapper wrapper) {
    switch (wrapper) {
        case Wrapper::Zlib: {
            uLongf length = compressBound(static_cast<uLong>(data.size()));
            Bytes out(length);
            if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()),
                          level) != Z_OK) {
                throw std::runtime_error("compress2 failed");
            }
            out.resize(length);
            return out;
        }
        case Wrapper::RawDeflate:
            return DeflateWithWindow(data, level, kRawDeflateWindowBits);
        case Wrapper::Gzip:
            return DeflateWithWindow(data, level, kGzipWindowBits);
    }
    throw std::invalid_argument("unknown wrapper");
}

Bytes MrvFile::ToBytes() const {
    ByteWriter out;
    out.Text(signature).U16(version).U8(compression);
    out.U32(payloadSize ? *payloadSize : static_cast<std::uint32_t>(payload.size()));
    out.Raw(compressed ? *compressed : Deflate(payload, level));
    out.Raw(trailing);
    return out.bytes();
}

void MrvFile::WriteTo(const std::string& path) const {
    WriteFile(path, ToBytes());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace mrvtest
