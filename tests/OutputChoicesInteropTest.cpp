// The output choices read back by readers we did not write: psd-tools (default name encoding),
// ag-psd, ImageMagick and GIMP, for every combination of Unicode names, preview, RLE and the
// transparent background.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "ConvertSupport.h"
#include "PSDTestSupport.h"
#include "TestPaths.h"
#include "convert/DropBatch.h"
#include "mrvwriter/MrvWriter.h"

using clitest::RunCommand;
using psdtest::Hex;

namespace {

// Shift-JIS names and what they read as.
const std::string kPage1 =
    "\x83\x79\x81\x5B\x83\x57"
    "1";                                                      // ページ1
const std::string kTop = "\x83\x8C\x83\x43\x83\x84\x81\x5B";  // レイヤー
const std::string kHidden = "\x89\x42\x82\xB7";               // 隠す
const std::string kBottom = "\x94\x77\x8C\x69";               // 背景
const std::string kPage2 = "B\x83";                           // a lead byte cut off
const std::string kEmptyPage = "\x8B\xF3";                    // 空

std::string LongName() {  // 名 x 150: 300 bytes, the Pascal name cut inside a character
    std::string name;
    for (int i = 0; i < 150; ++i) name += "\x96\xBC";
    return name;
}

std::string LongNameUtf8() {
    std::string name;
    for (int i = 0; i < 150; ++i) name += "名";
    return name;
}

// Three pages: a 40 x 6 page whose top layer is mostly background colour over a hidden layer
// and a striped bottom layer; a smaller 20 x 8 page (the document is 40 x 8) with a long and an
// empty layer name; a page without layers. Index 1 is the background colour.
mrvwriter::MrvDocument ChoicesDocument() {
    using mrvwriter::Color;
    mrvwriter::MrvDocument document;
    document.palettes.push_back(
        {0,
         {Color::Rgb(0, 0, 0), Color::Rgb(0xC0, 0xC0, 0xC0), Color::Rgb(0xE0, 0x20, 0x20),
          Color::Rgb(0x20, 0xE0, 0x20), Color::Rgb(0x20, 0x20, 0xE0), Color::Rgb(0xF0, 0xF0, 0x10)},
         {}});
    document.backColorPlain = 1;

    mrvwriter::MrvPage page1;
    page1.name = kPage1;
    page1.width = 40;
    page1.height = 6;
    mrvwriter::Bytes top(40 * 6, 1), hidden(40 * 6, 5), bottom;
    for (int x = 10; x < 14; ++x) top[2 * 40 + x] = top[3 * 40 + x] = 2;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Runs, a background band and a noisy row that does not compress.
            bottom.push_back(static_cast<unsigned char>(y == 4   ? (x * 7 + 3) % 5
                                                        : x < 16 ? 3
                                                        : x < 24 ? 1
                                                                 : 4));
        }
    }
    page1.layers = {
        {kTop, true, top, {}}, {kHidden, false, hidden, {}}, {kBottom, true, bottom, {}}};

    mrvwriter::MrvPage page2;
    page2.name = kPage2;
    page2.width = 20;
    page2.height = 8;
    mrvwriter::Bytes column(20 * 8, 1);
    for (int y = 0; y < 8; ++y) column[y * 20 + 5] = 4;
    page2.layers = {{LongName(), true, column, {}}, {"", true, mrvwriter::Bytes(20 * 8, 0), {}}};

    mrvwriter::MrvPage empty;
    empty.name = kEmptyPage;
    empty.width = 1;
    empty.height = 1;
    document.pages = {page1, page2, empty};
    return document;
}

struct Combination {
    bool transparent, unicodeNames, preview, rle;
    std::string Name() const {
        return std::string("t") + (transparent ? "1" : "0") + "u" + (unicodeNames ? "1" : "0") +
               "p" + (preview ? "1" : "0") + "r" + (rle ? "1" : "0");
    }
};

std::vector<Combination> AllCombinations() {
    std::vector<Combination> all;
    for (int bits = 0; bits < 16; ++bits) {
        all.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0});
    }
    return all;
}

// A reader's output for several files, split at its "file PATH" lines.
std::map<std::string, std::string> ByFile(const std::string& dump) {
    std::map<std::string, std::string> files;
    std::istringstream lines(dump);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (line.rfind("file ", 0) == 0) {
            current = line.substr(5);
        } else {
            files[current] += line + "\n";
        }
    }
    return files;
}

// The names of a dump's layer lines, in order: what stands between the kind and " visible=" (a
// hex string for psd-tools) or " hidden=" (a JSON string for ag-psd, quotes dropped).
std::vector<std::string> Names(const std::string& dump) {
    std::vector<std::string> names;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        const std::size_t space = line.find(' ', start);
        const std::string kind = line.substr(start, space - start);
        if (kind != "group" && kind != "pixel" && kind != "layer") continue;
        std::size_t end = line.find(" visible=");
        if (end == std::string::npos) end = line.find(" hidden=");
        std::string name = line.substr(space + 1, end - space - 1);
        if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
        names.push_back(name);
    }
    return names;
}

std::string Field(const std::string& dump, const std::string& key) {
    const std::size_t at = dump.find(key + "=");
    if (at == std::string::npos) return "";
    const std::size_t start = at + key.size() + 1;
    return dump.substr(start, dump.find_first_of(" \n", start) - start);
}

// One document converted with every combination of the choices, and what psd-tools and
// ag-psd read from the outputs.
class ConvertedCombinations {
public:
    explicit ConvertedCombinations(const mrvwriter::MrvDocument& document)
        : dir_("mrv2psd-choices") {
        const mrvwriter::Bytes mrv = mrvwriter::MrvFile(document).ToBytes();
        for (const Combination& c : AllCombinations()) {
            dir_.Write(c.Name() + ".mrv", mrv);
            converttest::RecordingSink messages;
            convert::DropBatch batch(messages);
            convert::ConversionOptions options;
            options.transparent = c.transparent;
            options.unicodeNames = c.unicodeNames;
            options.preview = c.preview;
            options.rle = c.rle;
            const auto result = batch.OnDropFiles({dir_.Path(c.Name() + ".mrv").string()}, options);
            EXPECT_EQ(result.converted, 1) << c.Name();
            files_ += " '" + Psd(c) + "'";
        }
        psdTools_ = ByFile(RunCommand("/usr/bin/python3 " + testpaths::SourceDir() +
                                      "/tests/psd_choices.py" + files_));
        agPsd_ =
            ByFile(RunCommand("node " + testpaths::SourceDir() + "/tests/agpsd/dump.js" + files_));
    }

    std::string Psd(const Combination& c) const { return dir_.Path(c.Name() + ".psd").string(); }
    // Every output, quoted for the shell.
    const std::string& Files() const { return files_; }
    const std::string& PsdTools(const Combination& c) { return psdTools_[Psd(c)]; }
    const std::string& AgPsd(const Combination& c) { return agPsd_[Psd(c)]; }

private:
    testfiles::TempDir dir_;
    std::string files_;
    std::map<std::string, std::string> psdTools_, agPsd_;
};

Combination WithRle(Combination c, bool rle) {
    c.rle = rle;
    return c;
}

std::string MagickRgba(const std::string& path) {
    return RunCommand("/usr/bin/convert '" + path + "' -depth 8 rgba:- | sha256sum");
}

// Every reader reads an RLE file as the raw one, pixel for pixel; it is smaller unless the rows
// are too short to pack (its channels then raw as well).
void ExpectRleReadsAsRaw(ConvertedCombinations& outputs, bool smaller = true) {
    for (const Combination& c : AllCombinations()) {
        if (c.rle) continue;
        const Combination rle = WithRle(c, true);
        const std::string rawPath = outputs.Psd(c), rlePath = outputs.Psd(rle);
        EXPECT_EQ(outputs.PsdTools(c), outputs.PsdTools(rle)) << c.Name();
        EXPECT_EQ(outputs.AgPsd(c), outputs.AgPsd(rle)) << c.Name();
        const std::string frames = "/usr/bin/identify -format '%s %l %wx%h%X%Y %[compose]\\n' ";
        EXPECT_EQ(RunCommand(frames + "'" + rawPath + "'"),
                  RunCommand(frames + "'" + rlePath + "'"));
        EXPECT_EQ(MagickRgba(rawPath), MagickRgba(rlePath)) << c.Name();
        // The thumbnail, the same in both, weighs as much as a small document's channels.
        if (smaller && !c.preview) {
            EXPECT_GT(testfiles::ReadBytes(rawPath).size(),
                      testfiles::ReadBytes(rlePath).size() * 2);
        }
    }
}

// The merged image is black without the preview; with it, the composite of the layers
// computed by the psd-tools script, not black, and ImageMagick's first frame shows the same.
void ExpectPreviewIsTheComposite(ConvertedCombinations& outputs) {
    for (const Combination& c : AllCombinations()) {
        const std::string& psdTools = outputs.PsdTools(c);
        if (!c.preview) {
            EXPECT_EQ(Field(psdTools, "black"), "1") << c.Name();
            EXPECT_EQ(Field(psdTools, "thumbnail"), "none") << c.Name();
            continue;
        }
        EXPECT_EQ(Field(psdTools, "black"), "0") << c.Name();
        EXPECT_EQ(Field(psdTools, "composite-diff"), "0") << c.Name();
        // The thumbnail resource: the merged image, scaled to fit 160 pixels, through JPEG.
        EXPECT_NE(Field(psdTools, "thumbnail"), "none") << c.Name();
        EXPECT_LE(std::stoi(Field(psdTools, "thumbnail-diff")), 4) << c.Name();
        const std::string merged = RunCommand("/usr/bin/convert '" + outputs.Psd(c) +
                                              "[0]' -depth 8 rgb:- | sha256sum | cut -c1-16");
        EXPECT_EQ(merged, Field(psdTools, "merged rgb") + "\n") << c.Name();
    }
}

class OutputChoicesInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { outputs_ = new ConvertedCombinations(ChoicesDocument()); }
    static void TearDownTestSuite() { delete outputs_; }

    static ConvertedCombinations* outputs_;
};

ConvertedCombinations* OutputChoicesInterop::outputs_ = nullptr;

// Bottom-most first, as the file stores them; the dividers are not listed.
const std::vector<std::string> kDecodedNames = {"空",      "B\uFFFD", "",     LongNameUtf8(),
                                                "ページ1", "背景",    "隠す", "レイヤー"};

std::vector<std::string> Utf8Hex(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back(Hex(name));
    return out;
}

TEST_F(OutputChoicesInterop, UnicodeNamesReadInPsdToolsAndAgPsd) {
    for (const Combination& c : AllCombinations()) {
        const std::vector<std::string> psdTools = Names(outputs_->PsdTools(c));
        const std::vector<std::string> agPsd = Names(outputs_->AgPsd(c));
        if (c.unicodeNames) {
            EXPECT_EQ(psdTools, Utf8Hex(kDecodedNames)) << c.Name();
            EXPECT_EQ(agPsd, kDecodedNames) << c.Name();
        } else {
            // Without them, the readers guess a code page and get the Japanese names wrong.
            ASSERT_EQ(psdTools.size(), kDecodedNames.size()) << c.Name();
            EXPECT_NE(psdTools[4], Hex(kDecodedNames[4])) << c.Name();
        }
    }
}

TEST_F(OutputChoicesInterop, RleFilesReadAsTheRawOnesPixelForPixel) {
    ExpectRleReadsAsRaw(*outputs_);
}

TEST_F(OutputChoicesInterop, PreviewIsTheCompositeOfTheVisibleLayersOnWhite) {
    ExpectPreviewIsTheComposite(*outputs_);
    for (const Combination& c : AllCombinations()) {
        if (!c.preview) continue;
        // ag-psd's composite: the top-left pixel is the top layer's background colour, or
        // where that is transparent the bottom layer's green; the hidden yellow never shows.
        EXPECT_EQ(Field(outputs_->AgPsd(c), "first"), c.transparent ? "20e020ff" : "c0c0c0ff")
            << c.Name();
    }
}

// The lines of a GIMP dump that tell a thumbnail's size (tests/gimp_thumb.scm).
std::string ThumbnailLines(const std::string& dump) {
    std::istringstream lines(dump);
    std::string line, thumbnails;
    while (std::getline(lines, line)) {
        if (line.rfind("thumbnail ", 0) == 0) thumbnails += line + "\n";
    }
    return thumbnails;
}

// GIMP, run headless in batch mode (tests/gimp_dump.sh): the names it shows, the image it
// composes itself from the layers, and its File > Open preview (its thumbnail loader), which
// shows the thumbnail of every file with the preview, as psd-tools reads it. One GIMP start-up
// for all of it.
TEST_F(OutputChoicesInterop, GimpShowsTheUnicodeNamesComposesThePreviewAndPreviewsTheThumbnail) {
    std::string previewed;
    for (const Combination& c : AllCombinations()) {
        if (c.preview) previewed += " '" + outputs_->Psd(c) + "'";
    }
    const std::map<std::string, std::string> gimp =
        ByFile(RunCommand(testpaths::SourceDir() + "/tests/gimp_dump.sh" + outputs_->Files() +
                          " --thumbnails" + previewed));
    // Top-most first, as GIMP lists them, a group before its layers; GIMP calls a layer
    // without a name "Layer".
    const std::vector<std::string> decoded = {"ページ1", "レイヤー",     "隠す",  "背景",
                                              "B\uFFFD", LongNameUtf8(), "Layer", "空"};
    // Without them GIMP takes the names as UTF-8: the valid start of a name stays, and a
    // repeated name gets a number.
    const std::string invalid = "(invalid UTF-8 string)";
    const std::vector<std::string> garbled = {invalid + " #5", invalid + " #4", invalid + " #3",
                                              invalid + " #2", "B " + invalid,  invalid + " #1",
                                              "Layer",         invalid};
    for (const Combination& c : AllCombinations()) {
        const std::string psd = outputs_->Psd(c);
        const std::vector<std::string> names = Names(gimp.at(psd));
        if (c.unicodeNames) {
            EXPECT_EQ(names, decoded) << c.Name();
        } else {
            EXPECT_EQ(names, garbled) << c.Name();
        }
        const auto rgb = [](const std::string& image) {
            return RunCommand("/usr/bin/convert '" + image + "' -depth 8 rgb:- | sha256sum");
        };
        if (c.rle) {
            EXPECT_EQ(rgb(psd + ".gimp.png"), rgb(outputs_->Psd(WithRle(c, false)) + ".gimp.png"))
                << c.Name();
        }
        // The preview is the picture GIMP composes from the same layers.
        if (c.preview) {
            EXPECT_EQ(rgb(psd + ".gimp.png"), rgb(psd + "[0]")) << c.Name();
        }
        EXPECT_EQ(ThumbnailLines(gimp.at(psd)), c.preview ? "thumbnail 40 8\n" : "") << c.Name();
        if (c.preview) {
            EXPECT_EQ(Field(outputs_->PsdTools(c), "thumbnail"), "40x8") << c.Name();
        }
    }
}

// The channels of a file's layers that hold pixels, by compression code: "0" raw, "1" RLE.
std::string PixelChannelCompressions(const std::string& path) {
    return RunCommand(
        "/usr/bin/python3 -c \"import sys\n"
        "from psd_tools.psd import PSD\n"
        "psd = PSD.read(open(sys.argv[1], 'rb'))\n"
        "data = psd.layer_and_mask_information.layer_info.channel_image_data\n"
        "print(*sorted({int(c.compression) for layer in data for c in layer if c.data}))\" '" +
        path + "'");
}

// A page larger than the thumbnail: 400 x 100 of colour blocks 50 wide, scaled to 160 x 40.
TEST(OutputThumbnail, ScaledToFitAndReadByGimpAndPsdTools) {
    using mrvwriter::Color;
    mrvwriter::MrvDocument document;
    document.palettes.push_back({0,
                                 {Color::Rgb(0, 0, 0), Color::Rgb(0xC0, 0xC0, 0xC0),
                                  Color::Rgb(0xE0, 0x20, 0x20), Color::Rgb(0x20, 0x20, 0xE0)},
                                 {}});
    mrvwriter::MrvPage page;
    page.name = kPage1;
    page.width = 400;
    page.height = 100;
    mrvwriter::Bytes blocks;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 400; ++x) {
            blocks.push_back(static_cast<unsigned char>((x / 50 + y / 50) % 4));
        }
    }
    page.layers = {{kTop, true, blocks, {}}};
    document.pages = {page};
    testfiles::TempDir dir("mrv2psd-thumbnail");
    dir.Write("blocks.mrv", mrvwriter::MrvFile(document).ToBytes());
    converttest::RecordingSink messages;
    convert::ConversionOptions options;  // the file for editors, as the front ends write it
    options.unicodeNames = options.preview = options.rle = true;
    convert::DropBatch batch(messages);
    ASSERT_EQ(batch.OnDropFiles({dir.Path("blocks.mrv").string()}, options).converted, 1);
    const std::string psd = dir.Path("blocks.psd").string();

    const std::string psdTools = RunCommand("/usr/bin/python3 " + testpaths::SourceDir() +
                                            "/tests/psd_choices.py '" + psd + "'");
    EXPECT_EQ(Field(psdTools, "thumbnail"), "160x40");
    EXPECT_LE(std::stoi(Field(psdTools, "thumbnail-diff")), 3);
    EXPECT_EQ(RunCommand(testpaths::SourceDir() + "/tests/gimp_thumb.sh '" + psd + "'"),
              "file " + psd + "\nthumbnail 160 40\n");
    // GIMP's thumbnail against the merged image scaled by ImageMagick: the root mean square
    // difference, as a fraction of full scale.
    const std::string rmse =
        RunCommand("/usr/bin/convert '" + psd + ".gimp-thumb.png' \\( '" + psd +
                   "[0]' -scale 160x40 \\) -metric RMSE -compare -format '%[distortion]' info:");
    EXPECT_LT(std::stod(rmse), 0.03) << rmse;
}

TEST_F(OutputChoicesInterop, TransparentBackgroundUnderThePreviewIsWhite) {
    struct Spot {
        int x, y;
        const char* opaque;       // without -t
        const char* transparent;  // with -t
    };
    // (21, 0): background colour in both visible layers of page 1, outside page 2.
    // (30, 7): below page 1 and right of page 2: no layer covers it.
    // (5, 7): page 2's blue column over its black bottom layer.
    const Spot spots[] = {{21, 0, " c0 c0 c0\n", " ff ff ff\n"},
                          {30, 7, " ff ff ff\n", " ff ff ff\n"},
                          {5, 7, " 20 20 e0\n", " 20 20 e0\n"}};
    for (const bool transparent : {false, true}) {
        const Combination c{transparent, false, true, false};
        for (const Spot& spot : spots) {
            const std::string pixel =
                RunCommand("/usr/bin/convert '" + outputs_->Psd(c) + "[0]' -crop 1x1+" +
                           std::to_string(spot.x) + "+" + std::to_string(spot.y) +
                           " -depth 8 rgb:- | od -An -tx1");
            EXPECT_EQ(pixel, transparent ? spot.transparent : spot.opaque)
                << c.Name() << " at " << spot.x << "," << spot.y;
        }
    }
}

// The smallest and the widest page the format holds, with every combination of the choices:
// one page named ページ1 under a hidden layer 隠す of one colour (it must not hide the rest in the
// preview), whose layer レイヤー is the background colour with a few runs of colour, over a
// bottom layer 背景 of one colour.
mrvwriter::MrvDocument EdgePage(std::uint16_t width, std::uint16_t height) {
    using mrvwriter::Color;
    mrvwriter::MrvDocument document;
    document.palettes.push_back({0,
                                 {Color::Rgb(0, 0, 0), Color::Rgb(0xC0, 0xC0, 0xC0),
                                  Color::Rgb(0xE0, 0x20, 0x20), Color::Rgb(0x20, 0x20, 0xE0)},
                                 {}});
    document.backColorPlain = 1;
    mrvwriter::MrvPage page;
    page.name = kPage1;
    page.width = width;
    page.height = height;
    mrvwriter::Bytes top(std::size_t{width} * height, 1);
    for (std::size_t i = 0; i < top.size(); ++i) {
        if (i % 1000 > 990) top[i] = static_cast<unsigned char>(i % 3 + 1);
    }
    page.layers = {{kHidden, false, mrvwriter::Bytes(std::size_t{width} * height, 2), {}},
                   {kTop, true, top, {}},
                   {kBottom, true, mrvwriter::Bytes(std::size_t{width} * height, 3), {}}};
    document.pages = {page};
    return document;
}

void ExpectEveryChoiceReadsBack(const mrvwriter::MrvDocument& document, bool rleSmaller) {
    ConvertedCombinations outputs(document);
    ExpectRleReadsAsRaw(outputs, rleSmaller);
    ExpectPreviewIsTheComposite(outputs);
    for (const Combination& c : AllCombinations()) {
        if (!c.unicodeNames) continue;
        const std::vector<std::string> names = {"ページ1", "背景", "レイヤー", "隠す"};
        EXPECT_EQ(Names(outputs.PsdTools(c)), Utf8Hex(names)) << c.Name();
        EXPECT_EQ(Names(outputs.AgPsd(c)), names) << c.Name();
    }
}

TEST(OutputChoicesEdgePages, OnePixel) {
    ExpectEveryChoiceReadsBack(EdgePage(1, 1), false);
}

// Debian's ImageMagick refuses images over 16K pixels a side (its policy.xml); while one lives,
// ImageMagick reads a policy of its own that has room for the 30000 pixels the format allows.
class RoomyMagickPolicy {
public:
    RoomyMagickPolicy() : dir_("mrv2psd-magick") {
        const std::string policy =
            "<policymap>\n"
            "  <policy domain=\"resource\" name=\"width\" value=\"32KP\"/>\n"
            "  <policy domain=\"resource\" name=\"height\" value=\"32KP\"/>\n"
            "</policymap>\n";
        dir_.Write("policy.xml", mrvwriter::Bytes(policy.begin(), policy.end()));
        ::setenv("MAGICK_CONFIGURE_PATH", dir_.path().c_str(), 1);
    }
    ~RoomyMagickPolicy() { ::unsetenv("MAGICK_CONFIGURE_PATH"); }
    RoomyMagickPolicy(const RoomyMagickPolicy&) = delete;
    RoomyMagickPolicy& operator=(const RoomyMagickPolicy&) = delete;

private:
    testfiles::TempDir dir_;
};

TEST(OutputChoicesEdgePages, ThirtyThousandPixelsWide) {
    const RoomyMagickPolicy policy;
    ExpectEveryChoiceReadsBack(EdgePage(30000, 3), true);
}

// A page of one pixel beside a wide one: with RLE, the tiny page's channels are raw (packed they
// would grow) and the wide page's packed, each channel with its own compression code. Every
// reader, GIMP too, reads the file as the raw one.
TEST(OutputChoicesEdgePages, TinyAndWidePagesMixRawAndPackedChannels) {
    mrvwriter::MrvDocument document = EdgePage(64, 4);
    mrvwriter::MrvPage tiny = document.pages[0];
    tiny.width = tiny.height = 1;
    for (mrvwriter::MrvLayer& layer : tiny.layers) layer.pixels.resize(1);
    document.pages.push_back(tiny);
    ConvertedCombinations outputs(document);
    ExpectRleReadsAsRaw(outputs, false);
    const std::map<std::string, std::string> gimp =
        ByFile(RunCommand(testpaths::SourceDir() + "/tests/gimp_dump.sh" + outputs.Files()));
    const auto rgb = [](const std::string& image) {
        return RunCommand("/usr/bin/convert '" + image + "' -depth 8 rgb:- | sha256sum");
    };
    for (const Combination& c : AllCombinations()) {
        EXPECT_EQ(PixelChannelCompressions(outputs.Psd(c)), c.rle ? "0 1\n" : "0\n") << c.Name();
        if (!c.rle) continue;
        const std::string raw = outputs.Psd(WithRle(c, false));
        EXPECT_EQ(gimp.at(outputs.Psd(c)), gimp.at(raw)) << c.Name();
        EXPECT_EQ(rgb(outputs.Psd(c) + ".gimp.png"), rgb(raw + ".gimp.png")) << c.Name();
    }
}

}  // namespace

#endif  // _WIN32
