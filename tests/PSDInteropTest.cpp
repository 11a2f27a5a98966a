// Reads files of our writer back with independent PSD readers: psd-tools (group tree, names,
// visibility, bounds, pixels) and ImageMagick (frames, labels, hidden layers).

#include <gtest/gtest.h>

// The readers are Linux programs; a Windows build of the tests leaves this check to Linux.
#ifndef _WIN32

#include <array>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "PSDTestSupport.h"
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

TEST(PSDInterop, PsdToolsReadsGroupsNamesVisibilityAndPixels) {
    testfiles::TempDir dir;
    const std::string path = File(dir, "grouped.psd");
    WriteGroupedDocument(path);
    const std::string dump =
        RunCommand("/usr/bin/python3 " MRV2PSD_SOURCE_DIR "/tests/psd_dump.py '" + path + "'");
    // psd-tools lists bottom-most first, as the file stores them.
    const std::string expected =
        "size 4 3\n"
        "group " +
        Hex(kGroupName) + " visible=1\n" + PixelLine("  ", kB1) + PixelLine("  ", kB2) + "group " +
        Hex(kPageName) + " visible=1\n" + PixelLine("  ", kSjis);
    EXPECT_EQ(dump, expected);
}

TEST(PSDInterop, ImageMagickListsMergedImageAndPixelLayers) {
    testfiles::TempDir dir;
    const std::string path = File(dir, "grouped.psd");
    WriteGroupedDocument(path);
    const std::string frames =
        RunCommand("/usr/bin/identify -format '%s %l %wx%h%X%Y %[compose]\\n' '" + path + "'");
    // Frame 0 is the merged image; group markers are not frames; a hidden layer composes
    // as None. Labels are the raw name bytes.
    EXPECT_EQ(frames,
              "0  4x3+0+0 Over\n"
              "1 B1 4x3+0+0 Over\n"
              "2 B2 2x2+1+1 None\n"
              "3 " +
                  kLayerName + " 3x1+0+2 Over\n");
}

}  // namespace

#endif  // _WIN32
