/*
 * Builds small .mrv documents in memory and turns them into fuzz inputs. Palette and pixel helpers
 * feed the page and document builders, MrvFile serialises what they return, and MakeInput adds the
 * options byte. The every-chunk and page-less seeds write chunk lists directly, so chunk order and
 * body lengths are kept right by hand there. The builders use no randomness or shared state, so
 * they yield the same documents on every run.
 */
#include "fuzz/SeedCorpus.h"

#include "fuzz/CrashCases.h"
#include "mrvwriter/MrvWriter.h"

namespace mrvfuzz {

namespace {

using mrvwriter::ByteWriter;
using mrvwriter::ChunkList;
using mrvwriter::Color;
using mrvwriter::MrvBackColor;
using mrvwriter::MrvDocument;
using mrvwriter::MrvFile;
using mrvwriter::MrvLayer;
using mrvwriter::MrvPage;
using mrvwriter::MrvPalette;
namespace doc = mrvwriter::chunks::doc;
namespace page = mrvwriter::chunks::page;
namespace layer = mrvwriter::chunks::layer;
namespace palette = mrvwriter::chunks::palette;
namespace color = mrvwriter::chunks::color;
namespace frameSystem = mrvwriter::chunks::frameSystem;

// `count` colours, each a different grey.
MrvPalette Greys(std::int32_t id, int count) {
    MrvPalette palette;
    palette.id = id;
    for (int i = 0; i < count; ++i) {
        // Spreads the entries over 0 to 255: a count of 4 gives 0, 85, 170 and 255. A count of 1
        // divides by 1 instead of 0. Above 256 entries, values would repeat.
        const auto v = static_cast<std::uint8_t>(i * 255 / (count > 1 ? count - 1 : 1));
        palette.colors.push_back(Color::Rgb(v, static_cast<std::uint8_t>(255 - v), v));
    }
    return palette;
}

// Pixels cycling through the palette's `colors` indices.
mrvwriter::Bytes Pixels(int width, int height, int colors) {
    mrvwriter::Bytes pixels(static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The i / 3 term shifts the sequence every third pixel: with 16 colours it starts 0, 7,
        // 14, 6, 13. `colors` must not be 0 if there are pixels, and up to 256 the index fits its
        // byte.
        pixels[i] = static_cast<unsigned char>((i * 7 + i / 3) % colors);
    }
    return pixels;
}

// Layers are named after the page, "p-0", "p-1" and so on, and their flag alternates starting with
// true, so two layers are enough to get both values. With 0 layers, `colors` is not used.
MrvPage Page(const char* name, std::uint16_t width, std::uint16_t height, int layers, int colors) {
    MrvPage page;
    page.name = name;
    page.width = width;
    page.height = height;
    for (int i = 0; i < layers; ++i) {
        page.layers.push_back({std::string(name) + "-" + std::to_string(i),
                               i % 2 == 0,
                               Pixels(width, height, colors),
                               {}});
    }
    return page;
}

// Callers pass two to the power of `depth` as `colors`. Depths above 8 would not work here: the
// loader expects three bytes per pixel there, while Pixels makes one, and it takes pixels only
// when the length matches exactly.
MrvDocument AtDepth(std::uint8_t depth, int colors) {
    MrvDocument document;
    document.colorDepth = depth;
    document.palettes.push_back(Greys(0, colors));
    document.pages.push_back(Page("p", 5, 4, 2, colors));
    return document;
}

// Both pages have six pixels per layer but swapped sides, 3 by 2 and 2 by 3, so a mixed-up width
// and height changes the picture, not the byte count.
MrvDocument TwoPages() {
    MrvDocument document;
    document.palettes.push_back(Greys(7, 3));
    document.backColorPlain = 1;
    document.pages.push_back(Page("A", 3, 2, 2, 3));
    document.pages.push_back(Page("B", 2, 3, 1, 3));
    return document;
}

// Pages fix their palettes: the first page names palette 12, which stands at index 1 while
// the page expects it at 0.
MrvDocument PageFixedPalettes() {
    MrvDocument document;
    document.pageFixedPalette = true;
    document.palettes = {Greys(11, 4), Greys(12, 16)};
    // Uses all 16 entries of palette 12; palette 11, at the index given below, has only 4, too few
    // for pixel values such as 7 and 14.
    MrvPage first = Page("first", 6, 3, 2, 16);
    first.paletteId = 12;
    first.paletteIndex = 0;
    MrvPage second = Page("second", 4, 7, 1, 4);
    second.paletteId = 11;
    document.pages = {first, second};
    return document;
}

// Pages of different sizes, a page without layers, Shift-JIS and over-long names.
MrvDocument Shapes() {
    MrvDocument document;
    document.palettes.push_back(Greys(0, 256));
    document.backColorNested = MrvBackColor{200, Color::Rgb(1, 2, 3)};
    MrvPage wide = Page("\x83\x79\x81\x5B\x83\x57", 100, 50, 1, 256);  // "page" in Shift-JIS
    MrvPage tall = Page("tall", 40, 80, 3, 256);
    // 300 bytes is more than a one-byte length can count. The name is changed before the pages are
    // copied into the document below.
    tall.layers[0].name = std::string(300, 'n');
    document.pages = {wide, Page("empty", 8, 8, 0, 1), tall};
    return document;
}

// Every chunk of the vocabulary at least once, so that mutations start from all of them.
ChunkList EveryChunk() {
    // The pixel body is 6 bytes because the page holding this layer is 3 by 2 at depth 8; another
    // length would not be taken as pixels.
    const ChunkList layerList = ChunkList()
                                    .String(layer::kName, "layer")
                                    .I32(layer::kId, 5)
                                    .Bool(layer::kItemFlag, true)
                                    .Bool(layer::kVisible, false)
                                    .Chunk(layer::kPixels, ByteWriter().Fill(6, 1))
                                    .Bool(layer::kLayerFlag, true)
                                    .I32(layer::kFrameValue, 400)
                                    .Bool(layer::kFrameFlag, false)
                                    .U8(layer::kFrameMode, 3)
                                    .Bool(layer::kLayerFrameFlag, true);
    const ChunkList pageList = ChunkList()
                                   .String(page::kName, "page")
                                   .I32(page::kId, 3)
                                   .Bool(page::kItemFlag, true)
                                   .U16(page::kWidth, 3)
                                   .U16(page::kHeight, 2)
                                   .I32(page::kPaletteId, 4)
                                   .I32(page::kPaletteIndex, 0)
                                   .U8(page::kPageOption, 1)
                                   .List(page::kLayer, layerList)
                                   .I32(page::kLayerIndex, 0)
                                   .I32(page::kFrameValue, 300)
                                   .Bool(page::kFrameFlag, true)
                                   .U8(page::kFrameMode, 1)
                                   .Chunk(page::kFirstValue, ByteWriter().I32(7).Bool(true))
                                   .Chunk(page::kSecondValue, ByteWriter().I32(8).Bool(false))
                                   .Bool(page::kPageFrameFlag, false);
    // Two entries of three bytes make the 6-byte colour body, matching the document's colour count
    // of 2.
    const ChunkList paletteList = ChunkList()
                                      .I32(palette::kId, 4)
                                      .Bool(palette::kItemFlag, true)
                                      .Chunk(palette::kColors, ByteWriter().Fill(6, 0x40))
                                      .I32(palette::kFrameValue, 100)
                                      .Bool(palette::kFrameFlag, true)
                                      .U8(palette::kFrameMode, 0);
    const auto colorList = [](std::uint8_t index, const mrvwriter::Bytes& blueGreenRed) {
        return ChunkList().U8(color::kIndex, index).Chunk(color::kColor, blueGreenRed);
    };
    // The order matters to the loader. A page keeps the depth current when it starts, and a
    // palette met before a valid colour count fails the load. Of the plain back colour index 0x105
    // only the low byte, 5, counts; the nested back colour list comes later and sets the index to
    // 0.
    return ChunkList()
        .U8(doc::kColorDepth, 8)
        .U8(doc::kImageOption, 1)
        .Bool(doc::kPageFixedPalette, false)
        .I32(doc::kPageIndex, 0)
        .U16(doc::kColorCount, 2)
        .List(doc::kPalette, paletteList)
        .I32(doc::kPaletteIndex, 0)
        .I32(doc::kDrawColorIndex, 1)
        .I32(doc::kBackColorIndex, 0x105)
        .List(doc::kDrawColor, colorList(1, {1, 2, 3}))
        .List(doc::kBackColor, colorList(0, {4, 5, 6}))
        .List(doc::kFrameSystem, ChunkList().U8(frameSystem::kKind, 1))
        .List(doc::kPage, pageList);
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> SeedInputs() {
    // The braces around combined option bits pick MakeInput's byte overload: the bits OR together
    // to an int, which would convert equally well to bool and be ambiguous. The every-choice seed
    // leaves out kNameTaken, which only the folder conversion uses, and kUtf8Names, which has its
    // own seed.
    std::vector<std::pair<std::string, Bytes>> seeds = {
        {"depth_1", MakeInput(MrvFile(AtDepth(1, 2)).ToBytes(), false)},
        {"depth_4", MakeInput(MrvFile(AtDepth(4, 16)).ToBytes(), true)},
        {"depth_8", MakeInput(MrvFile(AtDepth(8, 256)).ToBytes(), false)},
        {"two_pages", MakeInput(MrvFile(TwoPages()).ToBytes(), false)},
        {"two_pages_transparent", MakeInput(MrvFile(TwoPages()).ToBytes(), true)},
        {"two_pages_every_choice",
         MakeInput(MrvFile(TwoPages()).ToBytes(),
                   std::uint8_t{kTransparent | kUnicodeNames | kPreview | kRle})},
        {"shapes_preview_rle",
         MakeInput(MrvFile(Shapes()).ToBytes(), std::uint8_t{kPreview | kRle})},
        {"page_fixed_palettes", MakeInput(MrvFile(PageFixedPalettes()).ToBytes(), false)},
        {"shapes", MakeInput(MrvFile(Shapes()).ToBytes(), true)},
        {"every_chunk", MakeInput(MrvFile(EveryChunk()).ToBytes(), false)},
        {"every_chunk_utf8_names",
         MakeInput(MrvFile(EveryChunk()).ToBytes(), std::uint8_t{kUnicodeNames | kUtf8Names})},
        {"no_pages", MakeInput(MrvFile(ChunkList()
                                           .U8(doc::kColorDepth, 8)
                                           .U16(doc::kColorCount, 1)
                                           .List(doc::kPalette, ChunkList()))
                                   .ToBytes(),
                               false)},
    };
    MrvFile stored(TwoPages());
    stored.level = 0;  // stored blocks: the payload's bytes stand in the file as they are
    // The loader ignores what follows the zlib stream. The mutator's recompressing path drops
    // these bytes, so only its raw mutations keep them.
    stored.trailing = {0xDE, 0xAD};
    seeds.emplace_back("stored_with_trailing_bytes", MakeInput(stored.ToBytes(), false));
    for (const CrashCase& crash : CrashCases()) {
        // A crash case's input already ends with its options byte, so MakeInput is not applied.
        // The prefix keeps these names apart from those above.
        seeds.emplace_back(std::string("crash_") + crash.name, crash.Input());
    }
    return seeds;
}

}  // namespace mrvfuzz
