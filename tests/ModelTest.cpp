// The document model's chunk vocabularies: defaults, every field, the order rules, and the
// ownership of pages, layers and palettes.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MrvTestSupport.h"
#include "model/Data.h"
#include "model/DrawBackColor.h"
#include "model/FrameCoordinateSystem.h"
#include "model/Items.h"
#include "model/PixelBuffer.h"
#include "mrvwriter/MrvWriter.h"

namespace {

using morva::Data;
using morva::Layer;
using morva::Page;
using morva::Palette;
using mrvwriter::Bytes;
using mrvwriter::ByteWriter;
using mrvwriter::ChunkList;
using Result = Data::ReadResults;
using namespace mrvwriter::chunks;

// An id that no list of the format uses.
constexpr Id kUnusedId = 1004;

// A chunk list and what the document must look like after loading it.
struct ModelCase {
    // Shown by SCOPED_TRACE when a check fails, so it is the only clue to which row of a table
    // broke.
    const char* name;
    // The chunks of the document's own list, except in the layer test, where the rows hold a
    // layer's chunks and are wrapped before they run.
    ChunkList payload;
    // Called only after the load gave the expected result, so it may reach straight for pages,
    // layers and palettes that the payload creates.
    std::function<void(const Data&)> check;
};

// Loads each payload into a Data of its own, so a default seen in one case cannot be a leftover of
// an earlier one.
void RunCases(const std::vector<ModelCase>& cases, Result expected = Result::Success) {
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Data data;
        // ASSERT returns from this function, not just from the loop body. The first unexpected
        // result therefore skips its check, which might index pages that were not loaded, and also
        // all later cases in the table.
        ASSERT_EQ(mrvwriter::LoadPayload(data, c.payload), expected);
        c.check(data);
    }
}

// A document with one page of the given size at depth 8 whose chunks are `pageChunks`.
ChunkList OnePage(const ChunkList& pageChunks, std::uint8_t depth = 8) {
    // The depth goes before the page because a page copies the depth that is current when it
    // starts. Swapped, the page would have depth 0 and any layer in it would be refused.
    return ChunkList().U8(doc::kColorDepth, depth).List(doc::kPage, pageChunks);
}

// Callers append their layers to this list, which keeps both sizes ahead of them. A layer that
// comes before the width or the height makes the load fail.
ChunkList SizedPage(std::uint16_t width, std::uint16_t height) {
    return ChunkList().U16(page::kWidth, width).U16(page::kHeight, height);
}

// A document with one 3x2 page at depth 8 holding one layer with `layerChunks`.
ChunkList OneLayer(const ChunkList& layerChunks) {
    // At depth 8 a pixel takes one byte, so the layer's store is 3 * 2 * 1 = 6 bytes. The pixel
    // cases depend on that number: 6 bytes are taken, 5 or 7 are ignored.
    return OnePage(SizedPage(3, 2).List(page::kLayer, layerChunks));
}

// Picks the first layer of the first page without checking that there is just one; that holds
// because the payload comes from OneLayer.
const Layer& OnlyLayer(const Data& data) {
    return *data.pages.at(0)->layers.at(0);
}

TEST(DataChunks, EachChunkSetsItsField) {
    // Where the default is 0 or false, the rows store something else, or set the field first and
    // then clear it, so a chunk that was skipped cannot pass unnoticed.
    const std::vector<ModelCase> cases = {
        {"no pages or palettes", ChunkList().U8(doc::kColorDepth, 8),
         [](const Data& d) {
             EXPECT_EQ(d.colorDepth, 8);
             EXPECT_EQ(d.pages.size(), 0u);
             EXPECT_EQ(d.palettes.size(), 0u);
         }},
        {"imageOption", ChunkList().U8(doc::kImageOption, 200),
         [](const Data& d) { EXPECT_EQ(d.imageOption, 200); }},
        {"pageFixedPalette from byte 2", ChunkList().U8(doc::kPageFixedPalette, 2),
         [](const Data& d) { EXPECT_TRUE(d.pageFixedPalette); }},
        {"pageFixedPalette from byte 0",
         ChunkList().U8(doc::kPageFixedPalette, 1).U8(doc::kPageFixedPalette, 0),
         [](const Data& d) { EXPECT_FALSE(d.pageFixedPalette); }},
        {"pageIndex", ChunkList().I32(doc::kPageIndex, -5),
         [](const Data& d) { EXPECT_EQ(d.pageIndex, -5); }},
        {"colorCount widened without sign", ChunkList().U16(doc::kColorCount, 65535),
         [](const Data& d) { EXPECT_EQ(d.colorCount, 65535); }},
        {"paletteIndex", ChunkList().I32(doc::kPaletteIndex, -1),
         [](const Data& d) { EXPECT_EQ(d.paletteIndex, -1); }},
        {"last value wins", ChunkList().U8(doc::kColorDepth, 4).U8(doc::kColorDepth, 24),
         [](const Data& d) { EXPECT_EQ(d.colorDepth, 24); }},
        {"2004 declared 8 takes 4 and goes on after 8",
         ChunkList()
             .ChunkWithSize(doc::kPageIndex, 8, ByteWriter().I32(9).I32(77).bytes())
             .U8(doc::kColorDepth, 4),
         [](const Data& d) {
             // The chunk declares 8 bytes holding 9 and 77. The field takes the first four, and
             // the 77 must be skipped.
             EXPECT_EQ(d.pageIndex, 9);
             // Holds only if reading resumed at the declared end of the chunk; resuming after the
             // four bytes used would take the 77 for a header.
             EXPECT_EQ(d.colorDepth, 4);
         }},
        {"3004 declared 2 borrows the next header and steps back",
         ChunkList().ChunkWithSize(doc::kPaletteIndex, 2, {1, 0}).U8(doc::kColorDepth, 4),
         [](const Data& d) {
             // Only the bytes 1 and 0 belong to the chunk, but four are read. The other two are E8
             // and 03, the low-byte-first id 1000 (0x03E8) that opens the next header, giving 1 +
             // 1000 * 65536 = 65536001.
             EXPECT_EQ(d.paletteIndex, 1 + (0xE8 << 16) + (0x03 << 24));
             // The reader goes back to the declared end after borrowing those two bytes, so the
             // next header is read whole and its value still arrives.
             EXPECT_EQ(d.colorDepth, 4);
         }},
        {"1001, 2000 and 3000 ignored",
         ChunkList()
             .I32(page::kId, 7)
             .I32(layer::kFrameValue, 7)
             .I32(page::kFrameValue, 7)
             .U8(doc::kColorDepth, 1),
         [](const Data& d) {
             // Placed after the ignored chunks, so it also proves that the reader passed over
             // their contents and went on with the list.
             EXPECT_EQ(d.colorDepth, 1);
             // The ignored chunks all carried 7, so a value that strayed into one of these fields
             // would show up as something other than 0.
             EXPECT_EQ(d.pageIndex, 0);
             EXPECT_EQ(d.paletteIndex, 0);
             EXPECT_EQ(d.colorCount, 0);
         }},
        {"frame coordinate system",
         ChunkList().List(doc::kFrameSystem, ChunkList().U8(frameSystem::kKind, 3)),
         [](const Data& d) { EXPECT_EQ(d.frameCoordinateSystem.kind, 3); }},
        {"frame coordinate system ignores 1001",
         ChunkList().List(doc::kFrameSystem, ChunkList().U8(color::kColor, 3)),
         [](const Data& d) { EXPECT_EQ(d.frameCoordinateSystem.kind, 0); }},
    };
    RunCases(cases);
}

TEST(DataChunks, ColourIndicesTakeTheLaterOfBothForms) {
    // Shared by the rows below: index 9 and a colour stored as blue 10, green 20, red 30. The
    // three differ so that swapped channels are noticed.
    const ChunkList nested =
        ChunkList().U8(color::kIndex, 9).Chunk(color::kColor, Bytes{10, 20, 30});
    const std::vector<ModelCase> cases = {
        {"3006 keeps the low byte only", ChunkList().I32(doc::kBackColorIndex, 261),
         [](const Data& d) {
             // 261 is 256 + 5, so its low byte is 5. The value is cut down, not clamped to 255 and
             // not refused.
             EXPECT_EQ(d.backColor.index, 5);
             // The index form carries no colour, so the colour stays at its default.
             EXPECT_EQ(d.backColor.color.blue, 0);
         }},
        {"3005 for the draw colour", ChunkList().I32(doc::kDrawColorIndex, -1),
         [](const Data& d) {
             // All bits of -1 are set, so its low byte is 255.
             EXPECT_EQ(d.drawColor.index, 255);
             // The draw and back colours use separate chunk ids; this catches a value that lands
             // in the wrong one of the two.
             EXPECT_EQ(d.backColor.index, 0);
         }},
        {"3008 after 3006 replaces the index",
         ChunkList().I32(doc::kBackColorIndex, 4).List(doc::kBackColor, nested),
         [](const Data& d) {
             // Neither form has priority over the other. The nested list comes second here, so its
             // 9 replaces the 4.
             EXPECT_EQ(d.backColor.index, 9);
             EXPECT_EQ(d.backColor.color.blue, 10);
             EXPECT_EQ(d.backColor.color.green, 20);
             EXPECT_EQ(d.backColor.color.red, 30);
         }},
        {"3006 after 3008 replaces only the index",
         ChunkList().List(doc::kBackColor, nested).I32(doc::kBackColorIndex, 4),
         [](const Data& d) {
             // Same two chunks in the opposite order: now the plain index is the later one and
             // wins, while the colour from the nested list survives.
             EXPECT_EQ(d.backColor.index, 4);
             EXPECT_EQ(d.backColor.color.red, 30);
         }},
        {"3008 with only a colour keeps the index",
         ChunkList()
             .I32(doc::kBackColorIndex, 6)
             .List(doc::kBackColor, ChunkList().Chunk(color::kColor, Bytes{1, 2, 3})),
         [](const Data& d) {
             // Reading the nested list does not reset the object first. With no index chunk inside
             // it, the earlier 6 stays.
             EXPECT_EQ(d.backColor.index, 6);
             EXPECT_EQ(d.backColor.color.red, 3);
         }},
        {"3007 for the draw colour", ChunkList().List(doc::kDrawColor, nested),
         [](const Data& d) {
             EXPECT_EQ(d.drawColor.index, 9);
             EXPECT_EQ(d.drawColor.color.green, 20);
             // The nested index 9 went to the draw colour alone.
             EXPECT_EQ(d.backColor.index, 0);
         }},
    };
    RunCases(cases);
}

TEST(DrawBackColor, SubChunksSetIndexAndColourIndependently) {
    morva::DrawBackColor color;
    // Starts from a value that is not the default, so that a reader which resets the index would
    // be caught.
    color.index = 42;
    // The second chunk has an id that this type does not use. Its 7 must not end up in the index,
    // which is expected to stay 42.
    mrvwriter::ReadList(
        color, ChunkList().Chunk(color::kColor, Bytes{10, 20, 30}).U8(palette::kItemFlag, 7));
    EXPECT_EQ(color.index, 42);
    EXPECT_EQ(color.color.blue, 10);
    EXPECT_EQ(color.color.green, 20);
    EXPECT_EQ(color.color.red, 30);
    // Reads a second list into the same object on purpose: the index changes to 200 while the red
    // of the first list remains.
    mrvwriter::ReadList(color, ChunkList().U8(color::kIndex, 200));
    EXPECT_EQ(color.index, 200);
    EXPECT_EQ(color.color.red, 30);
}

TEST(PaletteChunks, TheColourCountMustLieBetween1And256WhenAPaletteArrives) {
    // Local to this test because the result differs from row to row, whereas RunCases expects one
    // result for a whole table.
    struct Case {
        const char* name;
        ChunkList countChunks;
        Result expected;
    };
    // Tests both ends of the range from each side: 0 and 1, then 256 and 257. With no count chunk
    // at all the count is still 0, so the palette is refused as well.
    const std::vector<Case> cases = {
        {"no 3001", ChunkList(), Result::Failed},
        {"0", ChunkList().U16(doc::kColorCount, 0), Result::Failed},
        {"1", ChunkList().U16(doc::kColorCount, 1), Result::Success},
        {"256", ChunkList().U16(doc::kColorCount, 256), Result::Success},
        {"257", ChunkList().U16(doc::kColorCount, 257), Result::Failed},
        {"65535", ChunkList().U16(doc::kColorCount, 65535), Result::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data data;
        // EXPECT instead of ASSERT, because the checks after it apply to refused palettes too.
        EXPECT_EQ(mrvwriter::LoadPayload(
                      data, ChunkList()
                                .Append(c.countChunks)
                                .List(doc::kPalette, ChunkList().I32(palette::kId, 3))),
                  c.expected);
        // The palette is in the document either way; a refused one never read its chunks.
        ASSERT_EQ(data.palettes.size(), 1u);
        // The palette carries id 3, so an id of 0 shows that the load stopped before the palette's
        // own chunks were read.
        EXPECT_EQ(data.palettes.at(0)->id, c.expected == Result::Success ? 3 : 0);
        // An accepted palette gets its entries from the document's count even though this one has
        // no colour chunk; a refused one has none.
        EXPECT_EQ(data.palettes.at(0)->colors.size(),
                  c.expected == Result::Success ? static_cast<std::size_t>(data.colorCount) : 0u);
    }
}

TEST(PaletteChunks, EachChunkSetsItsField) {
    // Three bytes for each of 256 colours makes 768. Byte i holds i % 256, so the expected value
    // of any channel can be worked out from its offset.
    Bytes fullColors;
    for (int i = 0; i < 768; ++i) fullColors.push_back(static_cast<unsigned char>(i % 256));
    // Writes the count before the palette, since a palette is checked against the count and sized
    // from it at the moment it arrives.
    auto withCount = [](std::uint16_t count, const ChunkList& palette) {
        return ChunkList().U16(doc::kColorCount, count).List(doc::kPalette, palette);
    };
    // The return type is spelled out because a lambda without it would return the Palette by value
    // instead of a reference to the one in the document.
    auto firstPalette = [](const Data& d) -> const Palette& { return *d.palettes.at(0); };
    // A colour chunk must hold exactly three bytes per entry. With 256 entries, 765 or 771 bytes
    // are dropped whole and the load still succeeds. Had any been copied, colors[1].blue would be
    // 3, the value of byte 3, rather than 0.
    const std::vector<ModelCase> cases = {
        {"colours in blue, green, red order",
         withCount(2, ChunkList().Chunk(palette::kColors, Bytes{255, 0, 0, 0, 0, 255})),
         [&](const Data& d) {
             const auto& colors = firstPalette(d).colors;
             // The bytes 255, 0, 0 make the first entry pure blue, because blue is stored first
             // and red last.
             EXPECT_EQ(colors[0].blue, 255);
             EXPECT_EQ(colors[0].red, 0);
             EXPECT_EQ(colors[1].blue, 0);
             EXPECT_EQ(colors[1].red, 255);
         }},
        {"256 colours from 768 bytes",
         withCount(256, ChunkList().Chunk(palette::kColors, fullColors)),
         [&](const Data& d) {
             const auto& colors = firstPalette(d).colors;
             // Stops here if the size is wrong, since the next lines index entry 255 without a
             // bounds check.
             ASSERT_EQ(colors.size(), 256u);
             // Entry 255 starts at byte 255 * 3 = 765, so blue is 765 % 256 = 253 and red, two
             // bytes later, is 255.
             EXPECT_EQ(colors[255].blue, 765 % 256);
             EXPECT_EQ(colors[255].red, 767 % 256);
         }},
        {"765 bytes for 256 colours are ignored",
         withCount(256, ChunkList().Chunk(palette::kColors,
                                          Bytes(fullColors.begin(), fullColors.end() - 3))),
         [&](const Data& d) { EXPECT_EQ(firstPalette(d).colors[1].blue, 0); }},
        {"771 bytes for 256 colours are ignored",
         withCount(256, ChunkList().Chunk(palette::kColors,
                                          ByteWriter().Raw(fullColors).Fill(3, 9).bytes())),
         [&](const Data& d) { EXPECT_EQ(firstPalette(d).colors[1].blue, 0); }},
        {"a second colour chunk replaces all",
         withCount(1, ChunkList()
                          .Chunk(palette::kColors, Bytes{1, 2, 3})
                          .Chunk(palette::kColors, Bytes{4, 5, 6})),
         [&](const Data& d) { EXPECT_EQ(firstPalette(d).colors[0].red, 6); }},
        {"id, item flag and frame",
         withCount(1, ChunkList()
                          .I32(palette::kId, -8)
                          .U8(palette::kItemFlag, 3)
                          .I32(palette::kFrameValue, 12)
                          .U8(palette::kFrameFlag, 0)
                          .U8(palette::kFrameMode, 9)
                          .U8(layer::kName, 1)),
         [&](const Data& d) {
             const Palette& p = firstPalette(d);
             EXPECT_EQ(p.GetId(), -8);
             // The stored byte is 3: any value but 0 counts as set, not only 1.
             EXPECT_TRUE(p.itemFlag);
             EXPECT_EQ(p.frame.frameValue, 12);
             EXPECT_FALSE(p.frame.frameFlag);
             EXPECT_EQ(p.frame.frameMode, 9);
         }},
        {"a later 3001 sizes only later palettes",
         ChunkList()
             .Append(withCount(2, ChunkList()))
             .Append(withCount(5, ChunkList()))
             .List(doc::kPalette, ChunkList()),
         [](const Data& d) {
             ASSERT_EQ(d.palettes.size(), 3u);
             // The count of 5 came after this palette, which keeps the 2 entries it was created
             // with.
             EXPECT_EQ(d.palettes.at(0)->colors.size(), 2u);
             EXPECT_EQ(d.palettes.at(1)->colors.size(), 5u);
             // No count chunk stands directly before the third palette; the 5 remains in force
             // until another one replaces it.
             EXPECT_EQ(d.palettes.at(2)->colors.size(), 5u);
         }},
    };
    RunCases(cases);
}

TEST(PageChunks, EachChunkSetsItsField) {
    const std::vector<ModelCase> cases = {
        {"name ends at its first NUL",
         OnePage(ChunkList().Chunk(page::kName, Bytes{'a', 'b', 'c', 0, 'd', 'e'})),
         [](const Data& d) { EXPECT_EQ(d.pages.at(0)->name, "abc"); }},
        {"empty name", OnePage(ChunkList().String(page::kName, "x").Empty(page::kName)),
         [](const Data& d) { EXPECT_EQ(d.pages.at(0)->name, ""); }},
        {"name bytes kept as stored",
         OnePage(ChunkList().String(page::kName, "\x83\x79\x81\x5B\x83\x57")),
         [](const Data& d) { EXPECT_EQ(d.pages.at(0)->name, "\x83\x79\x81\x5B\x83\x57"); }},
        {"size 0xFFFFFFFF name has a 16-bit length and ends the page's list",
         ChunkList()
             .U8(doc::kColorDepth, 8)
             .List(doc::kPage, ChunkList()
                                   .I32(page::kId, 4)
                                   .ChunkWithSize(page::kName, 0xFFFFFFFFu,
                                                  ByteWriter().U16(3).Text("xyz").bytes()))
             .U8(doc::kImageOption, 5),
         [](const Data& d) {
             // The first two bytes after the header are the length 3, and the three that follow
             // are the text.
             EXPECT_EQ(d.pages.at(0)->name, "xyz");
             // The id has to stand before the name in this payload, because nothing after such a
             // name is read as part of the page.
             EXPECT_EQ(d.pages.at(0)->id, 4);
             // Only the page's list ends at that name. The document's list goes on, so the chunk
             // after the page is still read.
             EXPECT_EQ(d.imageOption, 5);
         }},
        {"id, item flag, size, palette",
         OnePage(ChunkList()
                     .I32(page::kId, -3)
                     .U8(page::kItemFlag, 5)
                     .U16(page::kWidth, 65535)
                     .U16(page::kHeight, 40000)
                     .I32(page::kPaletteId, 11)
                     .I32(page::kPaletteIndex, -2)),
         [](const Data& d) {
             const Page& p = *d.pages.at(0);
             EXPECT_EQ(p.GetId(), -3);
             EXPECT_TRUE(p.itemFlag);
             // Both sizes lie above 32767, so they would turn negative if the 16-bit values were
             // widened as signed numbers.
             EXPECT_EQ(p.width, 65535);
             EXPECT_EQ(p.height, 40000);
             EXPECT_EQ(p.paletteId, 11);
             EXPECT_EQ(p.paletteIndex, -2);
         }},
        {"page option and layer index",
         OnePage(ChunkList().U8(page::kPageOption, 200).I32(page::kLayerIndex, 6)),
         [](const Data& d) {
             // A value above 127 shows that the byte is read without a sign.
             EXPECT_EQ(d.pages.at(0)->pageOption, 200);
             EXPECT_EQ(d.pages.at(0)->layerIndex, 6);
         }},
        {"frame",
         OnePage(ChunkList()
                     .I32(page::kFrameValue, 250)
                     .U8(page::kFrameFlag, 0)
                     .U8(page::kFrameMode, 9)
                     .Chunk(page::kFirstValue, ByteWriter().I32(7).U8(1))
                     .Chunk(page::kSecondValue, ByteWriter().I32(-9).U8(4))
                     .U8(page::kPageFrameFlag, 0)),
         [](const Data& d) {
             const auto& f = d.pages.at(0)->frame;
             EXPECT_EQ(f.frameValue, 250);
             EXPECT_FALSE(f.frameFlag);
             EXPECT_EQ(f.frameMode, 9);
             // This chunk packs two fields, a 32-bit value followed by one flag byte, so the value
             // and its flag are set together.
             EXPECT_EQ(f.firstValue, 7);
             EXPECT_TRUE(f.firstValueSet);
             EXPECT_EQ(f.secondValue, -9);
             // The flag byte is 4 here and 1 in the first chunk; both read as true.
             EXPECT_TRUE(f.secondValueSet);
             EXPECT_FALSE(f.pageFrameFlag);
         }},
        {"no frame chunks keep the defaults; 1003 and 1004 ignored",
         OnePage(ChunkList().I32(doc::kImageOption, 1).I32(kUnusedId, 1)),
         [](const Data& d) {
             const auto& f = d.pages.at(0)->frame;
             // Several defaults differ from zero, so a frame that was merely cleared would fail
             // here.
             EXPECT_EQ(f.frameValue, 500);
             EXPECT_TRUE(f.frameFlag);
             EXPECT_EQ(f.frameMode, 2);
             EXPECT_FALSE(f.firstValueSet);
             EXPECT_FALSE(f.secondValueSet);
             EXPECT_TRUE(f.pageFrameFlag);
         }},
        {"a page without layers loads at 0 by 0", OnePage(ChunkList()),
         [](const Data& d) {
             ASSERT_EQ(d.pages.size(), 1u);
             // A size of 0 is accepted as long as no layer needs a pixel store; the same page with
             // a layer would be refused.
             EXPECT_EQ(d.pages.at(0)->width, 0);
             EXPECT_EQ(d.pages.at(0)->layers.size(), 0u);
         }},
    };
    RunCases(cases);
}

TEST(PageChunks, PagesTakeTheDepthCurrentWhenTheyStart) {
    // The first page comes before any depth chunk and so gets depth 0. That loads because the
    // depth is checked only when a layer is sized, and none of these pages has one.
    const ChunkList payload = ChunkList()
                                  .List(doc::kPage, ChunkList().String(page::kName, "before"))
                                  .U8(doc::kColorDepth, 4)
                                  .List(doc::kPage, ChunkList().String(page::kName, "first"))
                                  .List(doc::kPage, ChunkList().String(page::kName, "second"))
                                  .U8(doc::kColorDepth, 24)
                                  .List(doc::kPage, ChunkList().String(page::kName, "third"));
    Data data;
    ASSERT_EQ(mrvwriter::LoadPayload(data, payload), Result::Success);
    // Guards the at(i) calls in the loop, which rely on one page per expected row.
    ASSERT_EQ(data.pages.size(), 4u);
    const std::vector<std::pair<std::string, int>> expected = {
        {"before", 0}, {"first", 4}, {"second", 4}, {"third", 24}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(data.pages.at(i)->name, expected[i].first);
        // Changing the depth later does not reach back: the two middle pages keep 4 after the
        // document has moved on to 24.
        EXPECT_EQ(data.pages.at(i)->colorDepth, expected[i].second);
    }
}

TEST(PageChunks, LayersAreSizedFromThePageAsItStandsAtEachLayer) {
    // The width changes between the second and third layer, so one page ends up with layers of two
    // different widths.
    const ChunkList page = SizedPage(4, 3)
                               .List(page::kLayer, ChunkList().String(layer::kName, "top"))
                               .List(page::kLayer, ChunkList().String(layer::kName, "middle"))
                               .U16(page::kWidth, 2)
                               .List(page::kLayer, ChunkList().String(layer::kName, "bottom"));
    Data data;
    ASSERT_EQ(mrvwriter::LoadPayload(data, OnePage(page)), Result::Success);
    const auto& layers = data.pages.at(0)->layers;
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers.at(0)->name, "top");
    // 4 * 3 pixels at one byte each.
    EXPECT_EQ(layers.at(0)->pixels.Size(), 12u);
    EXPECT_EQ(layers.at(1)->name, "middle");
    // The width chunk that follows this layer leaves its store as it was.
    EXPECT_EQ(layers.at(1)->pixels.width, 4);
    EXPECT_EQ(layers.at(2)->pixels.width, 2);
    EXPECT_EQ(layers.at(2)->pixels.height, 3);
    // The new width of 2 with the unchanged height of 3 gives 6 bytes.
    EXPECT_EQ(layers.at(2)->pixels.Size(), 6u);
}

TEST(PageChunks, APageJoinsTheDocumentOnlyWhenAllItsChunksWereRead) {
    struct Case {
        const char* name;
        ChunkList secondPage;
        std::uint8_t depth;
        Result expected;
    };
    // Two kinds of failure are told apart. Sizes or depths that cannot be used give Failed, while
    // a layer that declares 100 bytes when far fewer follow gives ReadError.
    const std::vector<Case> cases = {
        {"layer before the width",
         ChunkList().U16(page::kHeight, 2).List(page::kLayer, ChunkList()), 8, Result::Failed},
        {"layer before the height",
         ChunkList().U16(page::kWidth, 2).List(page::kLayer, ChunkList()), 8, Result::Failed},
        {"layer at depth 0", SizedPage(2, 2).List(page::kLayer, ChunkList()), 0, Result::Failed},
        {"layer at depth 2", SizedPage(2, 2).List(page::kLayer, ChunkList()), 2, Result::Failed},
        {"layer at depth 12", SizedPage(2, 2).List(page::kLayer, ChunkList()), 12, Result::Failed},
        {"layer at depth 32", SizedPage(2, 2).List(page::kLayer, ChunkList()), 32, Result::Failed},
        {"layer of 65535 by 65535", SizedPage(65535, 65535).List(page::kLayer, ChunkList()), 8,
         Result::Failed},
        {"layer cut short",
         SizedPage(2, 2).ChunkWithSize(page::kLayer, 100,
                                       ChunkList().U8(layer::kVisible, 0).bytes()),
         8, Result::ReadError},
        {"fine", SizedPage(2, 2).List(page::kLayer, ChunkList()), 8, Result::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first page has no layer, so it loads at every depth in the table, even 0. The second
        // page's name is added to a copy of the row's list, after the layer that is meant to fail.
        const ChunkList payload =
            ChunkList()
                .U8(doc::kColorDepth, c.depth)
                .List(doc::kPage, ChunkList().String(page::kName, "kept"))
                .List(doc::kPage, ChunkList(c.secondPage).String(page::kName, "second"));
        Data data;
        EXPECT_EQ(mrvwriter::LoadPayload(data, payload), c.expected);
        // A page is added after its last chunk, unlike a palette, which is added before its first.
        // A failed load therefore leaves the pages completed earlier and no half-read one.
        ASSERT_EQ(data.pages.size(), c.expected == Result::Success ? 2u : 1u);
        EXPECT_EQ(data.pages.at(0)->name, "kept");
    }
}

TEST(LayerChunks, EachChunkSetsItsField) {
    // One byte for each pixel of the 3x2 layer, all different, so that reordered or shifted pixels
    // would show. The lambdas refer to it, so it must outlive the run of the cases.
    const Bytes six = {1, 2, 3, 4, 5, 6};
    const std::vector<ModelCase> cases = {
        {"no chunks: visible, all index 0", ChunkList(),
         [](const Data& d) {
             EXPECT_TRUE(OnlyLayer(d).visible);
             // The store reads as six zero bytes although nothing has been allocated for them.
             EXPECT_EQ(mrvwriter::StoreBytes(OnlyLayer(d).pixels), Bytes(6, 0));
             EXPECT_EQ(OnlyLayer(d).pixels.bytesPerPixel, 1);
             EXPECT_EQ(OnlyLayer(d).pixels.stored, nullptr);  // zeros take no memory
         }},
        {"hidden by byte 0", ChunkList().U8(layer::kVisible, 0),
         [](const Data& d) { EXPECT_FALSE(OnlyLayer(d).visible); }},
        {"shown by byte 7", ChunkList().U8(layer::kVisible, 0).U8(layer::kVisible, 7),
         [](const Data& d) { EXPECT_TRUE(OnlyLayer(d).visible); }},
        {"pixels of the right size", ChunkList().Chunk(layer::kPixels, six),
         [&](const Data& d) { EXPECT_EQ(mrvwriter::StoreBytes(OnlyLayer(d).pixels), six); }},
        {"5 pixel bytes ignored", ChunkList().Chunk(layer::kPixels, Bytes(5, 9)),
         [](const Data& d) { EXPECT_EQ(mrvwriter::StoreBytes(OnlyLayer(d).pixels), Bytes(6, 0)); }},
        {"7 pixel bytes ignored", ChunkList().Chunk(layer::kPixels, Bytes(7, 9)),
         [](const Data& d) { EXPECT_EQ(mrvwriter::StoreBytes(OnlyLayer(d).pixels), Bytes(6, 0)); }},
        {"a second pixel chunk overwrites",
         ChunkList().Chunk(layer::kPixels, Bytes(6, 9)).Chunk(layer::kPixels, six),
         [&](const Data& d) { EXPECT_EQ(mrvwriter::StoreBytes(OnlyLayer(d).pixels), six); }},
        {"name, id, flags",
         ChunkList()
             .Chunk(layer::kName, Bytes{'n', 0, 'x'})
             .I32(layer::kId, 77)
             .U8(layer::kItemFlag, 1)
             .U8(layer::kLayerFlag, 2)
             .I32(doc::kImageOption, 5)
             .I32(kUnusedId, 5),
         [](const Data& d) {
             const Layer& l = OnlyLayer(d);
             // The stored bytes are n, NUL, x: the text ends at the NUL and the x is dropped.
             EXPECT_EQ(l.name, "n");
             EXPECT_EQ(l.GetId(), 77);
             EXPECT_TRUE(l.itemFlag);
             // Set from byte 2, so here too any byte other than 0 means true.
             EXPECT_TRUE(l.layerFlag);
         }},
        {"frame",
         ChunkList()
             .I32(layer::kFrameValue, -1)
             .U8(layer::kFrameFlag, 0)
             .U8(layer::kFrameMode, 9)
             .U8(layer::kLayerFrameFlag, 4),
         [](const Data& d) {
             const auto& f = OnlyLayer(d).frame;
             EXPECT_EQ(f.frameValue, -1);
             EXPECT_FALSE(f.frameFlag);
             EXPECT_EQ(f.frameMode, 9);
             EXPECT_TRUE(f.layerFrameFlag);
         }},
    };
    // The rows above hold only a layer's chunks. Each is put inside a page and a document here,
    // because RunCases loads whole documents.
    std::vector<ModelCase> wrapped;
    for (const ModelCase& c : cases) wrapped.push_back({c.name, OneLayer(c.payload), c.check});
    RunCases(wrapped);
}

TEST(AllocatePixels, SizesTheStoreFromDepthAndPageSize) {
    struct Case {
        // Signed, so that the table can also pass sizes below zero, which a 16-bit page chunk
        // could not deliver.
        std::int32_t width;
        std::int32_t height;
        int depth;
        bool ok;
        std::int32_t bytesPerPixel;  // when ok
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // Depths 1, 4 and 8 take one byte per pixel; 15, 16 and 24 take three. The byte count must fit
    // in 32 signed bits: 65535 * 32769 = 2147516415 is just above the limit of 2147483647, and
    // 65535 * 10923 * 3 is the same number. The row -3 by -2 has a positive product of 6, so the
    // sign of each side matters, and kMax * kMax * 3 would overflow even a signed 64-bit product.
    const std::vector<Case> cases = {
        {3, 2, 1, true, 1},          {3, 2, 4, true, 1},           {3, 2, 8, true, 1},
        {3, 2, 15, true, 3},         {3, 2, 16, true, 3},          {3, 2, 24, true, 3},
        {3, 2, 0, false, 0},         {3, 2, 2, false, 0},          {3, 2, 12, false, 0},
        {3, 2, 32, false, 0},        {0, 2, 8, false, 0},          {3, 0, 8, false, 0},
        {-3, -2, 8, false, 0},       {-3, 2, 8, false, 0},         {65535, 65535, 8, false, 0},
        {65535, 32769, 8, false, 0}, {65535, 10923, 24, false, 0}, {kMax, kMax, 24, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " depth " << c.depth);
        // A new buffer for each row, so the emptiness expected after a refusal cannot be confused
        // with the store of an earlier row.
        morva::PixelBuffer buffer;
        const Result result =
            mrvwriter::ResultOf([&] { morva::AllocatePixels(buffer, c.width, c.height, c.depth); });
        // Rows that must not allocate expect Failed, the same result a document load gives for a
        // layer of unusable size.
        ASSERT_EQ(result, c.ok ? Result::Success : Result::Failed);
        if (c.ok) {
            EXPECT_EQ(buffer.bytesPerPixel, c.bytesPerPixel);
            EXPECT_EQ(buffer.width, c.width);
            EXPECT_EQ(buffer.height, c.height);
            // The accepted rows are all 3x2, so this product is 6 or 18 and cannot overflow; every
            // byte must start at 0.
            EXPECT_EQ(mrvwriter::StoreBytes(buffer),
                      Bytes(static_cast<std::size_t>(c.width * c.height * c.bytesPerPixel), 0));
        } else {
            // A refused call must leave no pixels behind, whichever check turned it down.
            EXPECT_TRUE(mrvwriter::StoreBytes(buffer).empty());
        }
    }
}

}  // namespace
