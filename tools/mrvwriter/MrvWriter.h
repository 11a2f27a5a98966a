#pragma once

// Builds `.mrv` documents in code, for tests, fuzz corpora, examples and benchmarks. It writes
// what it is told, including broken files: declared sizes that lie, odd chunk orders, bad
// headers, foreign compressed streams and trailing garbage.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mrvwriter/MrvChunkIds.h"

namespace mrvwriter {

using Bytes = std::vector<unsigned char>;

// Little-endian fields appended one after the other.
class ByteWriter {
public:
    ByteWriter& U8(std::uint8_t value);
    ByteWriter& Bool(bool value);  // one byte, 1 or 0
    ByteWriter& U16(std::uint16_t value);
    ByteWriter& I32(std::int32_t value);
    ByteWriter& U32(std::uint32_t value);
    ByteWriter& Text(std::string_view text);  // the bytes as they stand, no length, no NUL
    ByteWriter& Raw(const Bytes& bytes);
    ByteWriter& Fill(std::size_t count, std::uint8_t value);

    const Bytes& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    Bytes bytes_;
};

// A chunk list: chunks of u16 id, u32 size and body, back to back. Every method appends.
class ChunkList {
public:
    ChunkList& Chunk(std::uint16_t id, const Bytes& body);
    ChunkList& Chunk(std::uint16_t id, const ByteWriter& body);
    // A header that declares `declaredSize` followed by `body`, whatever its real length.
    ChunkList& ChunkWithSize(std::uint16_t id, std::uint32_t declaredSize, const Bytes& body);
    // A chunk whose body is the nested list.
    ChunkList& List(std::uint16_t id, const ChunkList& nested);
    ChunkList& Empty(std::uint16_t id);  // size 0
    ChunkList& U8(std::uint16_t id, std::uint8_t value);
    ChunkList& Bool(std::uint16_t id, bool value);
    ChunkList& U16(std::uint16_t id, std::uint16_t value);
    ChunkList& I32(std::uint16_t id, std::int32_t value);
    ChunkList& U32(std::uint16_t id, std::uint32_t value);
    ChunkList& String(std::uint16_t id, std::string_view text);  // body = the bytes, no NUL
    // Any bytes, no header: a cut-short header, garbage between chunks.
    ChunkList& Raw(const Bytes& bytes);
    // The chunks of `other`, appended as they stand.
    ChunkList& Append(const ChunkList& other);

    const Bytes& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    Bytes bytes_;
};

// Stored blue, green, red, as in the file.
struct Color {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;

    static Color Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return Color{blue, green, red};
    }
};

// The common document structure. Chunks() writes the fields in a fixed order (shown beside
// each); `extra` chunks follow at the end of the object's list. Anything else, in particular
// unusual orders, is written with ChunkList directly.
struct MrvLayer {
    std::string name;     // layer::kName, always written
    bool visible = true;  // layer::kVisible, always written
    Bytes pixels;         // layer::kPixels, written when not empty
    ChunkList extra;

    ChunkList Chunks() const;
};

struct MrvPage {
    std::string name;               // page::kName, always written
    std::uint16_t width = 1;        // page::kWidth, always written
    std::uint16_t height = 1;       // page::kHeight, always written
    std::int32_t paletteId = 0;     // page::kPaletteId, always written
    std::int32_t paletteIndex = 0;  // page::kPaletteIndex, always written
    std::vector<MrvLayer> layers;   // page::kLayer each, in order (the first is the top-most)
    ChunkList extra;

    ChunkList Chunks() const;
};

struct MrvPalette {
    std::int32_t id = 0;        // palette::kId, always written
    std::vector<Color> colors;  // palette::kColors, written when not empty
    ChunkList extra;

    ChunkList Chunks() const;
};

struct MrvBackColor {
    std::uint8_t index = 0;  // color::kIndex
    Color color;             // color::kColor
};

struct MrvDocument {
    std::uint8_t colorDepth = 8;  // doc::kColorDepth, always written
    // doc::kColorCount; when unset, the first palette's colour count is written (nothing
    // without palettes).
    std::optional<std::uint16_t> colorCount;
    bool pageFixedPalette = false;  // doc::kPageFixedPalette, always written
    std::int32_t paletteIndex = 0;  // doc::kPaletteIndex, always written
    // doc::kBackColorIndex: only the low-order byte counts
    std::optional<std::int32_t> backColorPlain;
    std::optional<MrvBackColor> backColorNested;  // doc::kBackColor, after the plain index
    std::vector<MrvPalette> palettes;             // doc::kPalette each, before the pages
    std::vector<MrvPage> pages;                   // doc::kPage each
    ChunkList extra;

    ChunkList Chunks() const;  // the payload
};

enum class Wrapper { Zlib, RawDeflate, Gzip };

// One deflate stream of `data`. Zlib goes through compress2, the form a valid file holds.
Bytes Deflate(const Bytes& data, int level = 6, Wrapper wrapper = Wrapper::Zlib);

// A whole file: "MORVA", u16 version, u8 compression, u32 payloadSize, zlib stream. Every
// header field can be set to anything; by default the file is valid.
struct MrvFile {
    MrvFile() = default;
    explicit MrvFile(Bytes payloadBytes) : payload(std::move(payloadBytes)) {}
    explicit MrvFile(const ChunkList& list) : payload(list.bytes()) {}
    explicit MrvFile(const MrvDocument& document) : payload(document.Chunks().bytes()) {}

    Bytes payload;
    std::string signature = "MORVA";  // written as it stands, any length
    std::uint16_t version = 0;
    std::uint8_t compression = 1;
    std::optional<std::uint32_t> payloadSize;  // default: the payload's real length
    int level = 6;                             // compress2 level, 0..9
    std::optional<Bytes> compressed;           // replaces the zlib stream of `payload`
    Bytes trailing;                            // appended after the stream

    Bytes ToBytes() const;
    void WriteTo(const std::string& path) const;  // throws std::runtime_error on failure
};

// Writes bytes to a file, replacing it; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace mrvwriter
