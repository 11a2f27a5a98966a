// The page's converter (app/web) without its WebAssembly face: the payload the browser would
// inflate is handed over here as the worker hands it, and every outcome must be the desktop's
// for the same file: the same bytes, the same message.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"
#include "app/web/WebConverter.h"
#include "app/web/WebFileSink.h"
#include "base/MemoryBudget.h"
#include "convert/DropBatch.h"
#include "convert/IMessageSink.h"
#include "convert/JapaneseReason.h"
#include "convert/Messages.h"
#include "mrvwriter/MrvWriter.h"

namespace {

using mrvwriter::Bytes;
using mrvwriter::Color;
using mrvwriter::MrvDocument;
using mrvwriter::MrvFile;

constexpr std::uint64_t kBudget = std::uint64_t{64} << 20;

MrvDocument Document(std::int32_t width, std::int32_t height) {
    MrvDocument doc;
    doc.backColorPlain = 1;
    doc.palettes.push_back({7, {Color::Rgb(10, 20, 30), Color::Rgb(200, 100, 0)}, {}});
    mrvwriter::MrvPage page;
    page.name = "page";
    page.width = width;
    page.height = height;
    page.paletteId = 7;
    Bytes pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i % 3);
    page.layers.push_back({"layer", true, pixels, {}});
    doc.pages.push_back(page);
    return doc;
}

// What the desktop writes beside the file, or the message it shows.
struct DesktopResult {
    Bytes psd;
    std::string message;
    std::vector<std::pair<std::string, Bytes>> swatches;  // the swatch files there, by name
    std::string detail;                                   // the message's reason, as written
};

class Recorder final : public convert::IMessageSink {
public:
    void ShowMessage(const std::string& text, Kind kind, const std::string&,
                     const std::string& reason) override {
        if (kind != Kind::Error) return;
        error = text;
        detail = reason;
    }
    std::string error;
    std::string detail;
};

// With the page's budget: the machine's might let the desktop spend seconds on a 4 GiB payload
// that the page refuses at once, with the same message.
DesktopResult Desktop(const Bytes& file, bool transparent,
                      const convert::ConversionOptions& choices = {}) {
    const base::MemoryBudget::LimitOverride budget(kBudget);
    testfiles::TempDir dir;
    const std::string path = dir.Write("doc.mrv", file).string();
    Recorder recorder;
    convert::DropBatch batch(recorder, convert::PathCodePage::Utf8);
    convert::ConversionOptions options = choices;
    options.transparent = transparent;
    batch.OnDropFiles({path}, options);
    if (!recorder.error.empty()) return {{}, recorder.error, {}, recorder.detail};
    DesktopResult result{testfiles::ReadBytes(dir.Path("doc.psd")), std::string(), {}, {}};
    for (const char* name : {"doc.aco", "doc.gpl"}) {
        if (std::filesystem::exists(dir.Path(name))) {
            result.swatches.emplace_back(name, testfiles::ReadBytes(dir.Path(name)));
        }
    }
    return result;
}

// The worker's steps: the room the header asks for, the payload into it (`delivered` bytes of
// `payload`, or the browser's refusal when negative), then the conversion.
bool ConvertAsThePage(app::web::WebConverter& converter, const std::string& name, const Bytes& file,
                      const Bytes& payload, double delivered, bool transparent,
                      const convert::ConversionOptions& choices = {},
                      app::web::WebOutputFile* outputFile = nullptr) {
    const std::uint32_t room = converter.PayloadRoom(file.data(), file.size());
    if (room > 0 && delivered >= 0) {
        unsigned char* buffer = converter.PayloadBuffer(room);
        EXPECT_NE(buffer, nullptr);
        std::memcpy(
            buffer, payload.data(),
            std::min<std::size_t>({room, payload.size(), static_cast<std::size_t>(delivered)}));
    }
    convert::ConversionOptions options = choices;
    options.transparent = transparent;
    return converter.Convert(name, file.data(), file.size(), room > 0 ? delivered : -1, options,
                             outputFile);
}

convert::ConversionOptions Choices(bool unicodeNames, bool preview, bool rle,
                                   bool swatches = false) {
    convert::ConversionOptions choices;
    choices.unicodeNames = unicodeNames;
    choices.preview = preview;
    choices.rle = rle;
    choices.swatches = swatches;
    return choices;
}

// The swatch files the page offers, by name, as the desktop's are listed.
std::vector<std::pair<std::string, Bytes>> Offered(const app::web::WebConverter& converter) {
    std::vector<std::pair<std::string, Bytes>> offered;
    for (const auto& file : converter.Last().companions) {
        offered.emplace_back(file.name, Bytes(file.bytes.begin(), file.bytes.end()));
    }
    return offered;
}

TEST(WebConverter, ConvertsToTheDesktopsBytesAndNamesWithinADrop) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    app::web::WebConverter converter([&](std::uint64_t done, std::uint64_t total) {
        progress.emplace_back(done, total);
        EXPECT_LE(done, total);
    });
    MrvDocument doc = Document(3, 2);
    doc.pageFixedPalette = true;
    doc.pages[0].name = "\x83\x79\x81\x5B\x83\x57";  // ページ in code page 932
    doc.pages[0].layers.push_back({"\x89\x65\x81\x60", true, Bytes(6, 1), {}});  // 影～
    const MrvFile mrv(doc);
    const Bytes file = mrv.ToBytes();
    for (const bool transparent : {false, true}) {
        for (const convert::ConversionOptions& choices :
             {Choices(false, false, false), Choices(true, false, false),
              Choices(false, true, false), Choices(false, false, true), Choices(true, true, true),
              Choices(false, false, false, true), Choices(true, true, true, true)}) {
            SCOPED_TRACE(testing::Message()
                         << "transparent " << transparent << ", unicode names "
                         << choices.unicodeNames << ", preview " << choices.preview << ", rle "
                         << choices.rle << ", swatches " << choices.swatches);
            converter.BeginDrop(kBudget);
            const DesktopResult desktop = Desktop(file, transparent, choices);
            ASSERT_TRUE(desktop.message.empty()) << desktop.message;
            progress.clear();
            ASSERT_TRUE(ConvertAsThePage(converter, "doc.mrv", file, mrv.payload,
                                         static_cast<double>(mrv.payload.size()), transparent,
                                         choices))
                << converter.Last().message;
            EXPECT_EQ(converter.Last().output, desktop.psd);
            EXPECT_EQ(converter.Last().outputName, "doc.psd");
            // The swatch files as the desktop writes them beside the file, or none.
            EXPECT_EQ(desktop.swatches.size(), choices.swatches ? 2u : 0u);
            EXPECT_EQ(Offered(converter), desktop.swatches);
            EXPECT_EQ(converter.Last().notice, convert::kPageFixedPalette);
            EXPECT_EQ(converter.Last().preview.Width(), choices.preview ? 3 : 0);
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(progress.front().first, 0u);
            EXPECT_EQ(progress.back(), std::make_pair(std::uint64_t{12}, std::uint64_t{12}));
            // A second file of the same name in the same drop must not meet the first in the
            // downloads or the archive.
            ASSERT_TRUE(ConvertAsThePage(converter, "doc.mrv", file, mrv.payload,
                                         static_cast<double>(mrv.payload.size()), transparent,
                                         choices));
            EXPECT_EQ(converter.Last().outputName, "doc (0).psd");
            for (const auto& [name, bytes] : Offered(converter)) {
                EXPECT_EQ(name.substr(0, 8), "doc (0).") << name;
            }
        }
    }
}

// The page's picture must be the merged image the file carries (a raw file ends with it:
// red, green and blue planes), every step-th pixel of it once the document outgrows a canvas.
TEST(WebConverter, ThePreviewIsTheFilesMergedImage) {
    struct Case {
        std::int32_t width, height, step;
    };
    for (const Case c : {Case{3, 2, 1}, Case{1024, 5, 1}, Case{1025, 5, 2}, Case{7, 3100, 4}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        MrvDocument doc = Document(c.width, c.height);
        Bytes pixels = doc.pages[0].layers[0].pixels;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>((i * 7 / 5) % 2);
        doc.pages[0].layers.push_back({"top", true, pixels, {}});
        const MrvFile mrv(doc);
        const Bytes file = mrv.ToBytes();
        const convert::ConversionOptions choices = Choices(false, true, false);
        const DesktopResult desktop = Desktop(file, false, choices);
        app::web::WebConverter converter(nullptr);
        converter.BeginDrop(kBudget);
        ASSERT_TRUE(ConvertAsThePage(converter, "doc.mrv", file, mrv.payload,
                                     static_cast<double>(mrv.payload.size()), false, choices));
        const app::web::WebPreview& preview = converter.Last().preview;
        ASSERT_EQ(preview.Width(), (c.width + c.step - 1) / c.step);
        ASSERT_EQ(preview.Height(), (c.height + c.step - 1) / c.step);
        const std::size_t plane = static_cast<std::size_t>(c.width) * c.height;
        const unsigned char* merged = desktop.psd.data() + desktop.psd.size() - 3 * plane;
        bool sawColours = false;
        for (std::int32_t y = 0; y < preview.Height(); ++y) {
            for (std::int32_t x = 0; x < preview.Width(); ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * c.step * c.width + x * c.step;
                const unsigned char* rgba =
                    &preview.Rgba()[4 * (static_cast<std::size_t>(y) * preview.Width() + x)];
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    ASSERT_EQ(rgba[channel], merged[channel * plane + at]) << x << ", " << y;
                }
                ASSERT_EQ(rgba[3], 255);
                sawColours = sawColours || rgba[0] == 200;
            }
        }
        EXPECT_TRUE(sawColours);
    }
}

struct RefusalCase {
    const char* name;
    Bytes file;
    Bytes payload;
    double delivered;
    // The desktop's message for a file that inflates to other than its declared size, which
    // a valid file stands in for here: the browser's count is what is wrong. Null: the
    // desktop's own result for the file.
    const char* expected = nullptr;
};

TEST(WebConverter, RefusesWithTheDesktopsMessage) {
    const MrvFile valid(Document(4, 4));
    const double size = static_cast<double>(valid.payload.size());
    MrvFile badSignature = valid;
    badSignature.signature = "MORVB";
    MrvFile emptyPayload = valid;
    emptyPayload.payloadSize = 0;
    MrvFile huge = valid;
    huge.payloadSize = 0xFFFFFFFFu;
    const Bytes validBytes = valid.ToBytes();
    MrvDocument fullColor = Document(2, 2);
    fullColor.colorDepth = 24;
    const std::vector<RefusalCase> cases = {
        {"one_byte_short", validBytes, valid.payload, size - 1, convert::kLoadFailed},
        {"one_byte_over", validBytes, valid.payload, size + 1, convert::kLoadFailed},
        {"damaged_stream", validBytes, valid.payload, -1, convert::kLoadFailed},
        {"bad_signature", badSignature.ToBytes(), valid.payload, size},
        {"empty_payload", emptyPayload.ToBytes(), {}, 0},
        {"past_the_budget", huge.ToBytes(), valid.payload, size},
        {"header_cut_short", Bytes(validBytes.begin(), validBytes.begin() + 7), {}, 0},
        {"full_colour", MrvFile(fullColor).ToBytes(), MrvFile(fullColor).payload,
         static_cast<double>(MrvFile(fullColor).payload.size())},
    };
    app::web::WebConverter converter(nullptr);
    converter.BeginDrop(kBudget);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopResult desktop = c.expected ? DesktopResult() : Desktop(c.file, false);
        const std::string expected = c.expected ? c.expected : desktop.message;
        ASSERT_FALSE(expected.empty());
        EXPECT_FALSE(ConvertAsThePage(converter, "doc.mrv", c.file, c.payload, c.delivered, false));
        EXPECT_EQ(converter.Last().message, expected);
        // The page's messages are Japanese: so is the reason beside them.
        if (!c.expected) {
            ASSERT_FALSE(desktop.detail.empty());
            EXPECT_EQ(converter.Last().detail, convert::JapaneseReason(desktop.detail));
        }
        EXPECT_TRUE(converter.Last().output.empty());
        // None is for want of memory: a 4 GiB payload from a few bytes is a damaged header.
        EXPECT_EQ(converter.Last().shortage, app::web::WebConverter::Shortage::None);
    }
}

TEST(WebConverter, ASmallBudgetRefusesBeforeAllocating) {
    // A 600 x 600 page: its payload and pixel store fit in 2 MiB, its output does not.
    const MrvFile file(Document(600, 600));
    app::web::WebConverter converter(nullptr);
    converter.BeginDrop(std::uint64_t{2} << 20);
    EXPECT_FALSE(ConvertAsThePage(converter, "doc.mrv", file.ToBytes(), file.payload,
                                  static_cast<double>(file.payload.size()), false));
    // A limit of the tab, said as such, not as an unexpected error.
    EXPECT_STREQ(converter.Last().message.c_str(), app::web::kOutputTooLarge);
    EXPECT_EQ(converter.Last().shortage, app::web::WebConverter::Shortage::Output);
    // The pixels past the budget, the payload within it: the document's own want.
    converter.BeginDrop(file.payload.size() + 4096);
    EXPECT_FALSE(ConvertAsThePage(converter, "doc.mrv", file.ToBytes(), file.payload,
                                  static_cast<double>(file.payload.size()), false));
    EXPECT_STREQ(converter.Last().message.c_str(), convert::kLoadFailed);
    EXPECT_EQ(converter.Last().shortage, app::web::WebConverter::Shortage::Document);
    // The payload alone past the budget: no room is made, and the load fails.
    converter.BeginDrop(file.payload.size() / 2);
    const Bytes bytes = file.ToBytes();
    EXPECT_EQ(converter.PayloadRoom(bytes.data(), bytes.size()), 0u);
    EXPECT_FALSE(ConvertAsThePage(converter, "doc.mrv", bytes, file.payload,
                                  static_cast<double>(file.payload.size()), false));
    EXPECT_STREQ(converter.Last().message.c_str(), convert::kLoadFailed);
    EXPECT_EQ(converter.Last().shortage, app::web::WebConverter::Shortage::Document);
}

// The browser's file as the worker opens it, here in memory.
class OutputFile final : public app::web::WebOutputFile {
public:
    void Write(const void* data, std::size_t size, std::uint64_t position) override {
        if (bytes.size() < position + size) bytes.resize(position + size);
        std::memcpy(bytes.data() + position, data, size);
    }

    Bytes bytes;
};

// The sink gathers the writer's pieces into few writes of the file, and the file still gets
// every piece where it was put: in order, after going back for a length and forth again, one
// larger than what is gathered, and the last ones once it finishes.
TEST(WebFileSink, GathersPiecesAndKeepsTheirPlaces) {
    class CountingFile final : public app::web::WebOutputFile {
    public:
        void Write(const void* data, std::size_t size, std::uint64_t position) override {
            file.Write(data, size, position);
            ++writes;
        }
        OutputFile file;
        int writes = 0;
    } counting;
    Bytes expected;
    app::web::WebFileSink sink(counting);
    const auto put = [&](std::size_t size, std::uint8_t value) {
        const std::uint64_t at = sink.Tell();
        const Bytes piece(size, value);
        sink.Write(piece.data(), piece.size());
        if (expected.size() < at + size) expected.resize(at + size);
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(at), size, value);
    };
    for (int row = 0; row < 1000; ++row) put(7, static_cast<std::uint8_t>(row));
    const std::uint64_t end = sink.Tell();
    sink.Seek(4);
    put(4, 0xAA);  // a length, going back
    sink.Seek(end);
    put(app::web::WebFileSink::kGatherBytes + 3, 0x55);
    put(2, 0x11);
    sink.Finish();
    EXPECT_EQ(counting.file.bytes, expected);
    EXPECT_EQ(sink.Length(), expected.size());
    EXPECT_LE(counting.writes, 5);
}

TEST(WebConverter, WritesAnOutputLargerThanTheBudgetIntoAFile) {
    // The 600 x 600 page whose output does not fit 2 MiB of memory (above): written into a
    // file, raw and packed (whose lengths are written after the rows, going back), it is the
    // desktop's file.
    const MrvFile mrv(Document(600, 600));
    const Bytes file = mrv.ToBytes();
    app::web::WebConverter converter(nullptr);
    for (const bool rle : {false, true}) {
        SCOPED_TRACE(testing::Message() << "rle " << rle);
        const convert::ConversionOptions choices = Choices(false, false, rle);
        converter.BeginDrop(std::uint64_t{2} << 20);
        OutputFile output;
        ASSERT_TRUE(ConvertAsThePage(converter, "doc.mrv", file, mrv.payload,
                                     static_cast<double>(mrv.payload.size()), false, choices,
                                     &output))
            << converter.Last().message;
        EXPECT_EQ(output.bytes, Desktop(file, false, choices).psd);
        EXPECT_EQ(converter.Last().fileLength, output.bytes.size());
        EXPECT_TRUE(converter.Last().output.empty());
    }
}

}  // namespace
