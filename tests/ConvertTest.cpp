// The conversion of one document: layer plan, pixels, palette choice, the substitutes for
// damaged documents, and the two ways of producing the output writing the same bytes.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ConvertSupport.h"
#include "MrvTestSupport.h"
#include "convert/DocumentConverter.h"
#include "convert/PaletteChoice.h"
#include "model/Data.h"
#include "oracle/CPSDDocument.h"
#include "oracle/OracleConversion.h"
#include "oracle/PSDDocumentSource.h"
#include "psd/MemorySink.h"
#include "psd/PSDWriter.h"
#include "psd/PipelinedLayerSource.h"

namespace {

using mrvwriter::Color;
using mrvwriter::MrvDocument;
using mrvwriter::MrvFile;
using Bgra = std::array<unsigned char, 4>;
using Pixels = std::vector<Bgra>;
using namespace mrvwriter::chunks;

// In every expected colour the fourth byte is alpha. Where the expectations use them, kBlack,
// kColor1 and kWhite are what indices 0, 1 and 2 of the two-page document's palette become.
constexpr Bgra kBlack{0, 0, 0, 0xFF};
constexpr Bgra kColor1{0x10, 0x20, 0x30, 0xFF};
constexpr Bgra kWhite{0xFF, 0xFF, 0xFF, 0xFF};
// A cleared pixel has zero colour bytes as well as zero alpha, so a background pixel that kept
// 0x10, 0x20, 0x30 and lost just its alpha would not compare equal.
constexpr Bgra kClear{0, 0, 0, 0};

// Returns void because ASSERT_EQ needs that. A failed load ends this helper but not its caller,
// which goes on with whatever `data` holds by then.
void Load(morva::Data& data, const MrvDocument& document) {
    ASSERT_EQ(mrvwriter::LoadBytes(data, MrvFile(document).ToBytes()),
              morva::Data::ReadResults::Success);
}

// Regroups the flat byte buffer by fours so that a failure prints whole pixels. Pixel i starts at
// byte i * 4; the division drops bytes that do not fill a last pixel.
Pixels PixelsOf(const CPSDLayer& layer) {
    Pixels pixels(layer.pixels.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        for (std::size_t k = 0; k < 4; ++k) pixels[i][k] = layer.pixels[i * 4 + k];
    }
    return pixels;
}

// The document built in memory by the oracle.
struct Converted {
    morva::Data data;
    CPSDDocument document;

    // The order matters: the palette is chosen from the loaded data and points into it, which is
    // why `data` is kept beside the document built from it.
    Converted(const MrvDocument& source, bool transparent) {
        Load(data, source);
        const morva::Palette* palette = convert::ChoosePalette(data);
        // ASSERT_* cannot be used in a constructor, so a missing palette is thrown; the test then
        // fails here instead of dereferencing null below.
        if (palette == nullptr) throw std::runtime_error("no palette");
        oracle::BuildDocument(data, *palette, transparent, document);
    }
};

struct ExpectedLayer {
    psd::PSDLayerKind kind;
    const char* name;
    psd::PSDRect rect;
    bool visible;
};

// The list runs from the bottom of the stack upwards, so the pages and the layers in each page
// come in reverse: B before A, and A2 before A1. A group starts with its divider and ends with the
// folder that carries the page's name.
TEST(Conversion, LaysPagesOutAsGroupsBottomMostFirst) {
    Converted converted(converttest::TwoPageDocument(), false);
    const CPSDDocument& document = converted.document;
    // The output takes the widest and the highest page, each on its own.
    EXPECT_EQ(document.width, 3);
    // Page A is 3 x 2 and page B is 2 x 3, so the 3 x 3 output matches neither page.
    EXPECT_EQ(document.height, 3);

    const ExpectedLayer expected[] = {
        {psd::PSDLayerKind::SectionDivider, "</Layer group>", {0, 0, 0, 0}, true},
        {psd::PSDLayerKind::Normal, "B1", {0, 0, 2, 3}, true},
        {psd::PSDLayerKind::OpenFolder, "B", {0, 0, 0, 0}, true},
        {psd::PSDLayerKind::SectionDivider, "</Layer group>", {0, 0, 0, 0}, true},
        {psd::PSDLayerKind::Normal, "A2", {0, 0, 3, 2}, false},
        {psd::PSDLayerKind::Normal, "A1", {0, 0, 3, 2}, true},
        {psd::PSDLayerKind::OpenFolder, "A", {0, 0, 0, 0}, true},
    };
    // Has to be fatal: the loop and the fixed positions 5 and 1 below would otherwise read past
    // the end of a shorter list.
    ASSERT_EQ(document.layers.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const CPSDLayer& layer = *document.layers[i];
        EXPECT_EQ(layer.kind, expected[i].kind);
        EXPECT_EQ(layer.name, expected[i].name);
        EXPECT_EQ(layer.rect.left, expected[i].rect.left);
        EXPECT_EQ(layer.rect.top, expected[i].rect.top);
        EXPECT_EQ(layer.rect.right, expected[i].rect.right);
        EXPECT_EQ(layer.rect.bottom, expected[i].rect.bottom);
        EXPECT_EQ(layer.visible != 0, expected[i].visible);
    }
    // A1 holds the indices 0 1 2 in its first row and 2 1 0 in its second. The background index 1
    // keeps its colour here because transparency is off.
    EXPECT_EQ(PixelsOf(*document.layers[5]),
              (Pixels{kBlack, kColor1, kWhite, kWhite, kColor1, kBlack}));
    EXPECT_EQ(PixelsOf(*document.layers[1]),
              (Pixels{kWhite, kBlack, kBlack, kWhite, kColor1, kColor1}));
}

// Same document and layer positions as the test above, now with the background index 1 made
// transparent. A2 consists of that index alone, so all six of its pixels turn clear.
TEST(Conversion, TransparencyClearsTheBackgroundIndexInEveryLayer) {
    Converted converted(converttest::TwoPageDocument(), true);
    const auto& layers = converted.document.layers;
    EXPECT_EQ(PixelsOf(*layers[5]), (Pixels{kBlack, kClear, kWhite, kWhite, kClear, kBlack}));
    EXPECT_EQ(PixelsOf(*layers[4]), Pixels(6, kClear));
    EXPECT_EQ(PixelsOf(*layers[1]), (Pixels{kWhite, kBlack, kBlack, kWhite, kClear, kClear}));
}

TEST(Conversion, BackgroundIndexComesFromTheLaterOfItsTwoForms) {
    MrvDocument source = converttest::TwoPageDocument();
    // 0x102 & 0xFF is 2, so the white pixels of A1 turn clear and those of index 1 get their
    // colour back.
    source.backColorPlain = 0x102;  // only the low-order byte counts: index 2
    EXPECT_EQ(PixelsOf(*Converted(source, true).document.layers[5]),
              (Pixels{kBlack, kColor1, kClear, kClear, kColor1, kBlack}));
    // The plain form is still set to 0x102, so the file carries both and the nested index 0 wins.
    // Its colour 1, 2, 3 is not the black that index 0 has in the palette, yet those pixels are
    // cleared: the index decides, not the colour.
    source.backColorNested = mrvwriter::MrvBackColor{0, Color::Rgb(1, 2, 3)};  // written after
    EXPECT_EQ(PixelsOf(*Converted(source, true).document.layers[5]),
              (Pixels{kClear, kColor1, kWhite, kWhite, kColor1, kClear}));
}

// Damaged documents convert with stated substitutes instead of reading outside a buffer.
TEST(Conversion, SubstitutesForIndicesWithoutColourAndStoresSmallerThanThePage) {
    MrvDocument source;
    // Two colours, so indices 0 and 1 are the ones a pixel may use without a substitute.
    source.colorCount = 2;
    source.palettes.push_back({0, {Color::Rgb(1, 2, 3), Color{0x10, 0x20, 0x30}}, {}});
    mrvwriter::MrvPage page;
    page.name = "P";
    page.width = 2;
    page.height = 1;
    // Indices 2 and 255 have no colour: opaque black.
    page.layers.push_back({"small", true, {1, 255}, {}});
    // The page grows after its first layer: that layer's store stays 2x1.
    mrvwriter::MrvLayer late{"late", true, {1, 2, 1, 1, 1, 1}, {}};
    // The order in this list matters: the new width and height must stand before the late layer,
    // whose six indices fill a 3 x 2 page and not the 2 x 1 page the first layer was read under.
    page.extra = mrvwriter::ChunkList()
                     .U16(page::kWidth, 3)
                     .U16(page::kHeight, 2)
                     .List(page::kLayer, late.Chunks());
    source.pages.push_back(page);

    Converted converted(source, false);
    const auto& layers = converted.document.layers;
    ASSERT_EQ(layers.size(), 4u);  // divider, late, small, folder
    EXPECT_EQ(layers[1]->name, "late");
    // Index 2 at the second pixel is the first one past the two colours, and it turns black while
    // its neighbours keep colour 1.
    EXPECT_EQ(PixelsOf(*layers[1]), (Pixels{kColor1, kBlack, kColor1, kColor1, kColor1, kColor1}));
    EXPECT_EQ(layers[2]->name, "small");
    EXPECT_EQ(layers[2]->rect.right, 3);
    EXPECT_EQ(layers[2]->rect.bottom, 2);
    // The rect follows the grown page, but the store covers just the first two pixels of the first
    // row. The other four are clear even though transparency is off: they come from no stored
    // index, so no background rule applies to them.
    EXPECT_EQ(PixelsOf(*layers[2]), (Pixels{kColor1, kBlack, kClear, kClear, kClear, kClear}));
}

// The streaming producer and the in-memory document write the same file.
TEST(Conversion, StreamingAndInMemoryOutputsAreTheSameBytes) {
    MrvDocument wide = converttest::TwoPageDocument();
    wide.pages[0].width = 700;  // rows wider than the band size divides evenly
    wide.pages[0].height = 3000;
    for (auto& layer : wide.pages[0].layers) {
        layer.pixels.resize(700 * 3000);
        // The pattern gives 0, 2, 4, 1, 3 and repeats. The palette has three colours, so indices 3
        // and 4 also take both producers through the substitute for an index without colour.
        for (std::size_t i = 0; i < layer.pixels.size(); ++i) layer.pixels[i] = (i * 7) % 5;
    }
    for (const MrvDocument& source : {converttest::TwoPageDocument(), wide}) {
        for (bool transparent : {false, true}) {
            // Both outputs start from this one loaded document, so a difference between them can
            // come only from how the layers are produced.
            Converted converted(source, transparent);
            psd::MemorySink fromDocument;
            PSDDocumentSource documentSource(converted.document);
            psd::WritePSD(fromDocument, documentSource);

            psd::MemorySink streamed;
            // The dereference needs no check: Converted has already thrown if the same choice gave
            // no palette.
            convert::DocumentConverter converter(
                converted.data, *convert::ChoosePalette(converted.data), transparent);
            psd::WritePSD(streamed, converter);
            // EXPECT_TRUE on the comparison keeps a failure to one line; EXPECT_EQ would try to
            // print both outputs, which run to millions of bytes for the wide document.
            EXPECT_TRUE(streamed.Bytes() == fromDocument.Bytes()) << transparent;
        }
    }
}

// Layers made on several threads at once, each in scratch of its own, are the layers made one
// after the other, raw and packed, with the background transparent or not.
TEST(Conversion, LayersMadeOnSeveralThreadsAreTheSameBytes) {
    for (const bool transparent : {false, true}) {
        morva::Data data;
        Load(data, converttest::ManyLayerDocument());
        // One converter serves six writes, a direct one and two pipelined ones for each
        // compression, so it must give the same layers each time it is read.
        convert::DocumentConverter converter(data, *convert::ChoosePalette(data), transparent);
        for (const psd::PSDCompression compression :
             {psd::PSDCompression::Raw, psd::PSDCompression::Rle}) {
            psd::PSDWriteOptions options;
            options.compression = compression;
            psd::MemorySink direct;
            // The reference is written anew for each compression, since raw and packed output
            // differ.
            psd::WritePSD(direct, converter, options);
            for (const std::size_t producers : {2, 3}) {
                SCOPED_TRACE(testing::Message()
                             << "transparent " << transparent << " compression "
                             << static_cast<int>(compression) << " producers " << producers);
                psd::PipelinedLayerSource pipelined(converter, 4096, 2, producers);
                // If the source settled for fewer producers than asked, the bytes would still
                // match and the test would no longer show anything about that number of threads.
                ASSERT_EQ(pipelined.Producers(), producers);
                psd::MemorySink sink;
                psd::WritePSD(sink, pipelined, options);
                EXPECT_TRUE(sink.Bytes() == direct.Bytes());
            }
        }
    }
}

// The document's own depth alone does not decide: one page read under 24 bits is enough to make
// the whole document full colour.
TEST(Conversion, FullColourIsFoundInTheDocumentAndInEveryPage) {
    MrvDocument source = converttest::TwoPageDocument();
    {
        morva::Data data;
        Load(data, source);
        EXPECT_FALSE(data.IsFullColor());
    }
    // A page keeps the depth current when it started, even when a later chunk lowers it.
    mrvwriter::ChunkList payload;
    // Page B is read while the depth is 24. The complete document follows and sets the depth back
    // to 8, so the result must come from the page.
    payload.U8(doc::kColorDepth, 24)
        .List(doc::kPage, source.pages[1].Chunks())
        .Append(source.Chunks());
    morva::Data data;
    ASSERT_EQ(mrvwriter::LoadPayload(data, payload), morva::Data::ReadResults::Success);
    EXPECT_EQ(data.colorDepth, 8);
    EXPECT_TRUE(data.IsFullColor());
}

// One row of the table below: the palettes in the file, what the document and its page ask for,
// and what has to be chosen.
struct PaletteCase {
    const char* what;
    bool pageFixed;
    // Palette ids in list order. They may repeat, and `expected` counts positions in this list,
    // not ids.
    std::vector<std::int32_t> ids;
    std::int32_t documentIndex;
    bool withPage;
    std::int32_t pageId;
    // The position tried first for `pageId`; it may be stale, negative or past the end.
    std::int32_t pageHint;
    int expected;  // position in the palette list; -1 for none
    // The page's hint after ChoosePalette has run: the found position if a search was needed and
    // succeeded, otherwise the old value. Not looked at when there is no page.
    std::int32_t hintAfter;
};

// With the fixed flag and a page, the page's id is tried at the hint and then searched from the
// front; failing that, the document index decides, and an index out of range gives null. With ids
// 5, 3, 3, id 3 and hint 9, the search stops at position 1 and the hint becomes 1.
TEST(Conversion, ChoosesOnePaletteForTheWholeDocument) {
    // In the first row the page's id 1 would lead to position 0, but without the fixed flag the
    // document index 1 is taken.
    const PaletteCase cases[] = {
        {"document palette", false, {1, 2}, 1, true, 1, 0, 1, 0},
        {"page hint that matches", true, {1, 2}, 0, true, 2, 1, 1, 1},
        {"hint at another id: search", true, {1, 2, 2}, 0, true, 2, 0, 1, 1},
        {"search finds the first of equal ids", true, {5, 3, 3}, 0, true, 3, 9, 1, 1},
        {"negative hint: search", true, {5, 3}, 0, true, 3, -1, 1, 1},
        {"unknown id: document palette", true, {1, 2}, 0, true, 9, 1, 0, 1},
        {"fixed but no page: document palette", true, {1, 2}, 1, false, 0, 0, 1, 0},
        {"no palettes", false, {}, 0, true, 0, 0, -1, 0},
        {"document index past the end", false, {1, 2}, 2, true, 1, 0, -1, 0},
        {"negative document index", false, {1, 2}, -1, true, 1, 0, -1, 0},
        {"fixed, unknown id, no document palette", true, {1}, 3, true, 9, 0, -1, 0},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(c.what);
        MrvDocument source;
        source.colorCount = 1;
        source.pageFixedPalette = c.pageFixed;
        source.paletteIndex = c.documentIndex;
        for (std::int32_t id : c.ids) source.palettes.push_back({id, {Color::Rgb(9, 9, 9)}, {}});
        if (c.withPage) {
            mrvwriter::MrvPage page;
            page.paletteId = c.pageId;
            page.paletteIndex = c.pageHint;
            source.pages.push_back(page);
        }
        morva::Data data;
        Load(data, source);
        // Every page's own palette is found by the same rules, without writing anything back.
        const morva::Palette* pagePalette =
            c.withPage ? convert::ChoosePagePalette(data, *data.pages.at(0)) : nullptr;
        // Must run after ChoosePagePalette: this call stores the found position in the page's
        // hint, and the page lookup would then succeed by the hint without having to search.
        const morva::Palette* chosen = convert::ChoosePalette(data);
        if (c.withPage) {
            EXPECT_EQ(pagePalette, chosen);
        }
        if (c.expected < 0) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            // Compares addresses, because the palettes in this table all hold the same single
            // colour. This is what tells the first of two equal ids from the second.
            EXPECT_EQ(chosen, data.palettes.at(static_cast<std::size_t>(c.expected)).get());
        }
        if (c.withPage) {
            EXPECT_EQ(data.pages.at(0)->paletteIndex, c.hintAfter);
        }
    }
}

TEST(Conversion, OnlyTheFirstPagesAssignmentCounts) {
    MrvDocument source = converttest::TwoPageDocument();
    source.pageFixedPalette = true;
    // Three equal colours, none of them in the expected pixels, so any use of this palette on page
    // B would show at once.
    source.palettes.push_back(
        {8, {Color::Rgb(1, 1, 1), Color::Rgb(1, 1, 1), Color::Rgb(1, 1, 1)}, {}});
    source.pages[0].paletteId = 7;
    source.pages[1].paletteId = 8;
    source.pages[1].paletteIndex = 1;
    Converted converted(source, false);
    // Page B's layer is still coloured by palette 7.
    EXPECT_EQ(PixelsOf(*converted.document.layers[1]),
              (Pixels{kWhite, kBlack, kBlack, kWhite, kColor1, kColor1}));
}

}  // namespace
