/*
 * Builds .mrv files from plain structs. ByteWriter emits little-endian values, ChunkList frames
 * them with an id and a size, and the Chunks methods nest these lists from layers and palettes up
 * to the document. MrvFile::ToBytes puts a header before the deflated payload, and WriteTo saves
 * the result. Optional fields replace derived values unchecked, so a file can contradict itself.
 * Writers return themselves, and the order of the chained calls is the order of the bytes.
 */
#include "MrvWriter.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "MrvChunkIds.h"

namespace mrvwriter {

namespace doc = chunks::doc;
namespace page = chunks::page;
namespace layer = chunks::layer;
namespace palette = chunks::palette;
namespace color = chunks::color;

namespace {

// In zlib a negative window size means a bare deflate stream, without header or checksum.
constexpr int kRawDeflateWindowBits = -15;
// Adding 16 to the window size makes zlib write a gzip header and trailer.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemLevel = 8;

ByteWriter& Put(ByteWriter& out, Color color) {
    return out.U8(color.blue).U8(color.green).U8(color.red);
}

// Compresses in a single call, which works because deflateBound, asked after deflateInit2, gives
// room for the whole stream. Anything but Z_STREAM_END therefore counts as failure.
Bytes DeflateWithWindow(const Bytes& data, int level, int windowBits) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, windowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
    // zlib declares next_in without const by default, but deflate only reads from it.
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&zs, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes produced. The stream is released before the
    // result is checked, so the throw below does not leak it.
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
    // Low byte first: 0x1234 is written as 34 12.
    return U8(static_cast<std::uint8_t>(value)).U8(static_cast<std::uint8_t>(value >> 8));
}

ByteWriter& ByteWriter::U32(std::uint32_t value) {
    // Low half first, which keeps the whole value little-endian: 0x12345678 becomes 78 56 34 12.
    return U16(static_cast<std::uint16_t>(value)).U16(static_cast<std::uint16_t>(value >> 16));
}

ByteWriter& ByteWriter::I32(std::int32_t value) {
    // Keeps the two's complement bits, so -1 is written as FF FF FF FF.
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

// Writes the six-byte header, a u16 id and a u32 size, and then the body. The declared size is not
// compared with the body, so the two may differ; Chunk is the variant that derives it.
ChunkList& ChunkList::ChunkWithSize(std::uint16_t id, std::uint32_t declaredSize,
                                    const Bytes& body) {
    const Bytes header = ByteWriter().U16(id).U32(declaredSize).bytes();
    bytes_.insert(bytes_.end(), header.begin(), header.end());
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

ChunkList& ChunkList::Chunk(std::uint16_t id, const Bytes& body) {
    // The size field has 32 bits, so a longer body is refused before the cast could shorten its
    // length.
    if (body.size() > UINT32_MAX) {
        throw std::length_error("chunk body too long");
    }
    return ChunkWithSize(id, static_cast<std::uint32_t>(body.size()), body);
}

ChunkList& ChunkList::Chunk(std::uint16_t id, const ByteWriter& body) {
    return Chunk(id, body.bytes());
}
// The nested bytes are copied and measured now, so chunks added to the nested list later do not
// appear here. A page holding U16(1005, 300) carries ED 03, 02 00 00 00, 2C 01.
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

// Adds no id or size: the bytes must already be framed if the list is to stay well formed.
ChunkList& ChunkList::Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ChunkList& ChunkList::Append(const ChunkList& other) {
    return Raw(other.bytes());
}

ChunkList MrvLayer::Chunks() const {
    ChunkList list;
    list.String(layer::kName, name).Bool(layer::kVisible, visible);
    // Without pixels the chunk is left out altogether, rather than written with size 0.
    if (!pixels.empty()) {
        list.Chunk(layer::kPixels, pixels);
    }
    // The extra chunks come last and are not checked for ids already written, so an id can occur
    // twice.
    return list.Append(extra);
}

ChunkList MrvPage::Chunks() const {
    ChunkList list;
    list.String(page::kName, name)
        .U16(page::kWidth, width)
        .U16(page::kHeight, height)
        .I32(page::kPaletteId, paletteId)
        .I32(page::kPaletteIndex, paletteIndex);
    for (const MrvLayer& layer : layers) {
        list.List(page::kLayer, layer.Chunks());
    }
    return list.Append(extra);
}

ChunkList MrvPalette::Chunks() const {
    ChunkList list;
    list.I32(palette::kId, id);
    if (!colors.empty()) {
        ByteWriter body;
        for (const Color& color : colors) {
            Put(body, color);
        }
        list.Chunk(palette::kColors, body);
    }
    return list.Append(extra);
}

ChunkList MrvDocument::Chunks() const {
    ChunkList list;
    list.U8(doc::kColorDepth, colorDepth);
    // An explicit count wins even when it disagrees with the palettes. Otherwise the first
    // palette's size is used, and with no palettes the chunk is omitted.
    if (colorCount) {
        list.U16(doc::kColorCount, *colorCount);
    } else if (!palettes.empty()) {
        list.U16(doc::kColorCount, static_cast<std::uint16_t>(palettes.front().colors.size()));
    }
    list.Bool(doc::kPageFixedPalette, pageFixedPalette).I32(doc::kPaletteIndex, paletteIndex);
    // The plain and the nested background colour are independent: either, both or neither may be
    // written.
    if (backColorPlain) {
        list.I32(doc::kBackColorIndex, *backColorPlain);
    }
    if (backColorNested) {
        ByteWriter color;
        Put(color, backColorNested->color);
        // The local variable named color does not hide the namespace here, because lookup before
        // :: ignores variables.
        list.List(
            doc::kBackColor,
            ChunkList().U8(color::kIndex, backColorNested->index).Chunk(color::kColor, color));
    }
    for (const MrvPalette& palette : palettes) {
        list.List(doc::kPalette, palette.Chunks());
    }
    for (const MrvPage& page : pages) {
        list.List(doc::kPage, page.Chunks());
    }
    return list.Append(extra);
}

Bytes Deflate(const Bytes& data, int level, Wrapper wrapper) {
    switch (wrapper) {
        case Wrapper::Zlib: {
            // Goes in as the buffer's capacity; compress2 changes it to the compressed length, to
            // which the buffer is then cut.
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
    // Unless overridden, this is the payload's length before compression, not the number of bytes
    // that follow.
    out.U32(payloadSize ? *payloadSize : static_cast<std::uint32_t>(payload.size()));
    // Ready-made compressed bytes go out as they are, and level and payload are then not used for
    // the body.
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
    // Closing flushes the buffer, so the test below also catches late write errors, as well as a
    // file that never opened.
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace mrvwriter
