// Reads files of our writer back with independent PSD readers: psd-tools (group tree, names,
// visibility, bounds, pixels) and ImageMagick (frames, labels, hidden layers, alpha), both
// for a grouped document written from the layer model and for a converted document; ag-psd
// too for pages in palettes of their own. The
// readers run here only; the other tests compare bytes with files these readers have seen.

#include <gtest/gtest.h>

// The readers are Linux programs; a Windows build of the tests leaves this check to Linux.
#ifndef _WIN32

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "ConvertSupport.h"
#include "PSDTestSupport.h"
#include "TestPaths.h"
#include "convert/DropBatch.h"
#include "oracle/CPSDDocument.h"
#include "oracle/OracleConversion.h"
#include "psd/PSDWriter.h"

using clitest::RunCommand;
using psdtest::File;
using psdtest::Hex;

namespace {

using Pixel = std::array<unsigned char, 4>;  // blue, green, red, alpha

// Shift-JIS: "ページ1", "グループB", "レイヤー"
const std::string kPageName =
    "\x83\x79\x81\x5B\x83\x57"
    "1";
const std::string kGroupName =
    "\x83\x4F\x83\x8B\x81\x5B\x83\x76"
    "B";
const std::string kLayerName = "\x83\x8C\x83\x43\x83\x84\x81\x5B";

struct LayerPlan {
    std::string name;
    psd::PSDRect rect;
    bool visible;
    std::vector<Pixel> pixels;
};

std::vector<Pixel> Pixels(int count, unsigned char base) {
    std::vector<Pixel> pixels;
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<unsigned char>(base + i);
        // Every third pixel fully transparent, its colour kept.
        pixels.push_back({v, static_cast<unsigned char>(v + 0x40),
                          static_cast<unsigned char>(v + 0x80),
                          static_cast<unsigned char>(i % 3 == 1 ? 0 : 0xFF - i)});
    }
    return pixels;
}

// Two groups; the lower one holds a full-size layer and a smaller hidden one above it.
const LayerPlan kB1{"B1", {0, 0, 4, 3}, true, Pixels(12, 0x00)};
const LayerPlan kB2{"B2", {1, 1, 3, 3}, false, Pixels(4, 0x20)};
const LayerPlan kSjis{kLayerName, {0, 2, 3, 3}, true, Pixels(3, 0x30)};

void AddPixelLayer(CPSDDocument& document, const LayerPlan& plan) {
    auto layer = document.AddLayer(plan.rect, psd::PSDLayerKind::Normal, plan.visible, plan.name);
    for (std::size_t i = 0; i < plan.pixels.size(); ++i) {
        std::copy(plan.pixels[i].begin(), plan.pixels[i].end(), layer->pixels.begin() + i * 4);
    }
}

void WriteGroupedDocument(const std::string& path) {
    CPSDDocument document;
    document.width = 4;
    document.height = 3;
    document.AddLayer({}, psd::PSDLayerKind::SectionDivider, 1, "</Layer group>");
    AddPixelLayer(document, kB1);
    AddPixelLayer(document, kB2);
    document.AddLayer({}, psd::PSDLayerKind::OpenFolder, 1, kGroupName);
    document.AddLayer({}, psd::PSDLayerKind::SectionDivider, 1, "</Layer group>");
    AddPixelLayer(document, kSjis);
    document.AddLayer({}, psd::PSDLayerKind::OpenFolder, 1, kPageName);
    oracle::WritePSDFile(path, document);
}

std::string PixelLine(const std::string& indent, const LayerPlan& plan) {
    std::string line =
        indent + "pixel " + Hex(plan.name) + " visible=" + (plan.visible ? "1" : "0") +
        " bbox=" + std::to_string(plan.rect.left) + "," + std::to_string(plan.rect.top) + "," +
        std::to_string(plan.rect.right) + "," + std::to_string(plan.rect.bottom) + " pixels=";
    for (std::size_t i = 0; i < plan.pixels.size(); ++i) {
        const Pixel& p = plan.pixels[i];
        const unsigned char rgba[4] = {p[2], p[1], p[0], p[3]};
        line += (i ? "," : "") + Hex(rgba, 4);
    }
    return line + "\n";
}

// The two-page document of the converter's tests as psd-tools lists it, bottom-most first
// (names as hex bytes). A pixel layer keeps its page's size, even where the output is larger.
std::string ConvertedDump(bool transparent) {
    const std::string black = "000000ff", white = "ffffffff", c1 = "302010ff";
    const std::string bg = transparent ? "00000000" : c1;
    return "size 3 3\n"
           "group 42 visible=1\n"
           "  pixel 4231 visible=1 bbox=0,0,2,3 pixels=" +
           white + "," + black + "," + black + "," + white + "," + bg + "," + bg +
           "\n"
           "group 41 visible=1\n"
           "  pixel 4132 visible=0 bbox=0,0,3,2 pixels=" +
           bg + "," + bg + "," + bg + "," + bg + "," + bg + "," + bg +
           "\n"
           "  pixel 4131 visible=1 bbox=0,0,3,2 pixels=" +
           black + "," + bg + "," + white + "," + white + "," + bg + "," + black + "\n";
}

// Converts the two-page document as a drop does: pic.mrv into pic.psd, in `dir`.
void WriteConvertedDocument(const testfiles::TempDir& dir, bool transparent) {
    const std::string source = File(dir, "pic.mrv");
    mrvwriter::MrvFile(converttest::TwoPageDocument()).WriteTo(source);
    converttest::RecordingSink messages;
    convert::DropBatch batch(messages);
    convert::ConversionOptions options;
    options.transparent = transparent;
    ASSERT_TRUE(batch.ConvertFile(source, options));
}

// One file for the readers: how it is made and what each of them must see in it.
struct ReadCase {
    const char* what;
    std::function<void(const testfiles::TempDir& dir)> write;  // makes pic.psd in `dir`
    std::string psdTools;                                      // psd_dump.py's listing
    // ImageMagick's frames. Frame 0 is the merged image; group markers are not frames; a
    // hidden layer composes as None. Labels are the raw name bytes.
    std::string frames;
};

std::vector<ReadCase> ReadCases() {
    std::vector<ReadCase> cases;
    // psd-tools lists bottom-most first, as the file stores them.
    cases.push_back(
        {"grouped, written from the layer model",
         [](const testfiles::TempDir& dir) { WriteGroupedDocument(File(dir, "pic.psd")); },
         "size 4 3\n"
         "group " +
             Hex(kGroupName) + " visible=1\n" + PixelLine("  ", kB1) + PixelLine("  ", kB2) +
             "group " + Hex(kPageName) + " visible=1\n" + PixelLine("  ", kSjis),
         "0  4x3+0+0 Over\n"
         "1 B1 4x3+0+0 Over\n"
         "2 B2 2x2+1+1 None\n"
         "3 " +
             kLayerName + " 3x1+0+2 Over\n"});
    const std::string convertedFrames =
        "0  3x3+0+0 Over\n"
        "1 B1 2x3+0+0 Over\n"
        "2 A2 3x2+0+0 None\n"
        "3 A1 3x2+0+0 Over\n";
    for (const bool transparent : {false, true}) {
        cases.push_back({transparent ? "converted, transparent" : "converted",
                         [transparent](const testfiles::TempDir& dir) {
                             WriteConvertedDocument(dir, transparent);
                         },
                         ConvertedDump(transparent), convertedFrames});
    }
    return cases;
}

TEST(PSDInterop, PsdToolsAndImageMagickSeeTheGroupsNamesVisibilityAndPixels) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.what);
        testfiles::TempDir dir;
        c.write(dir);
        const std::string psd = clitest::Quote(File(dir, "pic.psd"));
        EXPECT_EQ(
            RunCommand("/usr/bin/python3 " + testpaths::SourceDir() + "/tests/psd_dump.py " + psd),
            c.psdTools);
        EXPECT_EQ(RunCommand("/usr/bin/identify -format '%s %l %wx%h%X%Y %[compose]\\n' " + psd),
                  c.frames);
    }
}

// A name longer than the record holds is cut after a whole character: psd-tools, reading the
// names as code page 932, refuses the whole file when one ends in half a character.
TEST(PSDInterop, PsdToolsReadsANameCutBeforeAHalfCharacter) {
    testfiles::TempDir dir;
    const std::string kept(254, 'n');
    mrvwriter::MrvDocument document = converttest::TwoPageDocument();
    document.pages[0].layers[0].name = kept + "\x83\x8C\x83\x8C";
    mrvwriter::MrvFile(document).WriteTo(File(dir, "pic.mrv"));
    converttest::RecordingSink messages;
    convert::DropBatch batch(messages);
    ASSERT_TRUE(batch.ConvertFile(File(dir, "pic.mrv"), convert::ConversionOptions()));
    const std::string dump =
        RunCommand("/usr/bin/python3 " + testpaths::SourceDir() + "/tests/psd_dump.py " +
                   clitest::Quote(File(dir, "pic.psd")));
    EXPECT_NE(dump.find("  pixel " + Hex(kept) + " visible=1"), std::string::npos) << dump;
}

TEST(PSDInterop, ImageMagickSeesTheTransparentBackground) {
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        testfiles::TempDir dir;
        WriteConvertedDocument(dir, transparent);
        // Layer A1: its second pixel has the background colour, its first is black.
        EXPECT_EQ(RunCommand("/usr/bin/convert " + clitest::Quote(File(dir, "pic.psd") + "[3]") +
                             " -format '%[fx:int(255*p{1,0}.a)] %[fx:int(255*p{0,0}.r)]' info:"),
                  std::string(transparent ? "0" : "255") + " 0");
    }
}

TEST(PSDInterop, BothReadersSeeEachPageInItsOwnPalette) {
    using mrvwriter::Color;
    // Three 2x1 pages "P1".."P3", each with one layer of indices 0 and 1, fixing the palettes
    // of ids 10, 20 and 30. Page 2's index hint points at id 30: its palette is found by id.
    mrvwriter::MrvDocument document;
    document.pageFixedPalette = true;
    document.palettes = {{10, {Color::Rgb(255, 0, 0), Color::Rgb(0, 255, 0)}, {}},
                         {20, {Color::Rgb(0, 0, 255), Color::Rgb(255, 255, 255)}, {}},
                         {30, {Color::Rgb(64, 64, 64), Color::Rgb(255, 255, 0)}, {}}};
    const struct {
        std::int32_t paletteId, paletteIndex;
        std::string rgba;  // the layer's two pixels as read
    } pages[] = {
        {10, 0, "ff0000ff00ff00ff"}, {20, 2, "0000ffffffffffff"}, {30, 2, "404040ffffff00ff"}};
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        mrvwriter::MrvPage page;
        page.name = "P" + std::to_string(i + 1);
        page.width = 2;
        page.paletteId = pages[i].paletteId;
        page.paletteIndex = pages[i].paletteIndex;
        page.layers.push_back({"L" + std::to_string(i + 1), true, {0, 1}, {}});
        document.pages.push_back(page);
    }
    testfiles::TempDir dir;
    mrvwriter::MrvFile(document).WriteTo(File(dir, "pic.mrv"));
    converttest::RecordingSink messages;
    convert::DropBatch batch(messages);
    convert::ConversionOptions options;
    options.pagePalettes = true;
    ASSERT_TRUE(batch.ConvertFile(File(dir, "pic.mrv"), options));
    EXPECT_TRUE(messages.messages.empty());

    // Bottom-most first: the last page first.
    std::string psdTools = "size 2 1\n";
    for (std::size_t i = std::size(pages); i-- > 0;) {
        const std::string rgba = pages[i].rgba;
        psdTools += "group " + Hex("P" + std::to_string(i + 1)) + " visible=1\n  pixel " +
                    Hex("L" + std::to_string(i + 1)) +
                    " visible=1 bbox=0,0,2,1 pixels=" + rgba.substr(0, 8) + "," + rgba.substr(8) +
                    "\n";
    }
    const std::string psd = clitest::Quote(File(dir, "pic.psd"));
    EXPECT_EQ(
        RunCommand("/usr/bin/python3 " + testpaths::SourceDir() + "/tests/psd_dump.py " + psd),
        psdTools);
    const std::string agPsd =
        RunCommand("node " + testpaths::SourceDir() + "/tests/agpsd/dump.js " + psd);
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        // ag-psd gives the start of the SHA-256 of the layer's RGBA bytes.
        const std::string sha = RunCommand(
            "/usr/bin/python3 -c \"import hashlib; print(hashlib.sha256(bytes.fromhex('" +
            pages[i].rgba + "')).hexdigest()[:16])\"");
        const std::string line = "  layer \"L" + std::to_string(i + 1) +
                                 "\" hidden=0 bbox=0,0,2,1 rgba=" + sha.substr(0, 16);
        EXPECT_NE(agPsd.find(line), std::string::npos) << line << "\n" << agPsd;
    }
}

}  // namespace

#endif  // _WIN32
