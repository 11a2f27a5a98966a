/*
 * Checks the PSD writer byte by byte. Small documents are written to memory and compared with
 * golden files, or picked apart at fixed offsets to check names, record lengths and padding. Layer
 * sources made up for the tests stand between the model and WritePSD: one adds Unicode names,
 * another invents headers and zero data so that format limits can be reached without the memory
 * they would need. The remaining tests cover failure: bad input has to be refused before the first
 * byte, and an error in the middle of a write has to reach the caller with nothing written after
 * it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "PSDTestSupport.h"
#include "TestPaths.h"
#include "base/SystemError.h"
#include "oracle/CPSDDocument.h"
#include "psd/DiscardSink.h"
#include "psd/IPSDLayerSource.h"
#include "psd/MemorySink.h"
#include "psd/PSDBigEndian.h"
#include "psd/PSDChannelEncoder.h"
#include "psd/PSDFormatError.h"
#include "psd/PSDLayout.h"
#include "psd/PSDLengthField.h"
#include "psd/PSDWriter.h"

using psdtest::Bytes;
using psdtest::Hex;
using psdtest::U16At;
using psdtest::U32At;

namespace {

// A 26-byte header and two empty blocks, each only a 4-byte length, come first: 26 + 4 + 4 = 34.
// The offsets hold as long as both blocks stay empty.
constexpr std::size_t kSectionAt = 34;    // L
constexpr std::size_t kLayerInfoAt = 38;  // N
// The layer count is the first thing N covers. It takes two bytes, so the records start at 44.
constexpr std::size_t kCountAt = 42;
constexpr std::size_t kFirstRecordAt = 44;
// 16 bytes of rectangle, 2 of channel count, 4 x 6 of channel ids and lengths and 12 of blend
// settings. The sum is right only for records with four channels.
constexpr std::size_t kRecordFixedBytes = 54;  // up to the extra data length E
const std::string kDivider = "</Layer group>";

// The group of one 2 x 1 layer: divider, "L", folder "P".
CPSDDocument GroupDocument() {
    // Layers are added bottom-most first, so the divider that closes the group comes before its
    // content and the folder that carries its name comes last.
    CPSDDocument document;
    document.width = 2;
    document.height = 1;
    document.AddLayer({0, 0, 0, 0}, psd::PSDLayerKind::SectionDivider, 1, kDivider);
    auto layer = document.AddLayer({0, 0, 2, 1}, psd::PSDLayerKind::Normal, 1, "L");
    layer->pixels = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80};
    document.AddLayer({0, 0, 0, 0}, psd::PSDLayerKind::OpenFolder, 1, "P");
    return document;
}

// A hidden 3 x 2 layer, a 1 x 1 layer off the corner with an empty name, and an empty layer
// whose 300-byte name is cut to 255.
CPSDDocument NamesDocument() {
    CPSDDocument document;
    document.width = 3;
    document.height = 2;
    auto abc = document.AddLayer({0, 0, 3, 2}, psd::PSDLayerKind::Normal, 0, "abc");
    // Each plane gets its own pattern, so swapped planes would show: pixel 4 is blue 0x04, green
    // 0x14, red 0x24, alpha 0, and pixel 5 has alpha 0xFF.
    for (unsigned char i = 0; i < 6; ++i) {
        const unsigned char pixel[4] = {i, static_cast<unsigned char>(0x10 + i),
                                        static_cast<unsigned char>(0x20 + i),
                                        static_cast<unsigned char>(i % 2 ? 0xFF : 0)};
        std::copy(pixel, pixel + 4, abc->pixels.begin() + i * 4);
    }
    // The list replaces the zeroed buffer and must have exactly 4 bytes, as BuildChannels refuses
    // pixels that do not fill the 1 x 1 rectangle.
    document.AddLayer({1, 1, 2, 2}, psd::PSDLayerKind::Normal, 1, "")->pixels = {0xAA, 0xBB, 0xCC,
                                                                                 0xDD};
    std::string longName;
    // The running alphabet makes the place of the cut visible: the last byte kept, number 254
    // counted from 0, is 'U' (254 % 26 = 20).
    for (int i = 0; i < 300; ++i) longName += static_cast<char>('A' + i % 26);
    document.AddLayer({0, 0, 0, 0}, psd::PSDLayerKind::Normal, 1, longName);
    return document;
}

// `build` makes a new document for each case, because writing one builds channels on its layers.
struct Golden {
    const char* file;
    std::function<CPSDDocument()> build;
};

// Compares whole files, as hex so that a mismatch can be read in the failure message. The empty
// document also shows that a file without layers is still complete.
TEST(PSDWriterGolden, MatchesFilesLaidOutByHand) {
    const Golden goldens[] = {
        {"empty.psd", [] { return CPSDDocument(); }},
        {"group-2x1.psd", [] { return GroupDocument(); }},
        {"names-hidden-3x2.psd", NamesDocument},
    };
    for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.file);
        CPSDDocument document = golden.build();
        const Bytes written = psdtest::WriteToMemory(document);
        const Bytes expected =
            testfiles::ReadBytes(testpaths::SourceDir() + "/tests/golden/" + golden.file);
        EXPECT_EQ(Hex(written), Hex(expected));
        // What the page reserves for a raw file before writing it.
        PSDDocumentSource source(document);
        // The length is worked out from the source alone, without writing, and must agree with the
        // file to the byte.
        EXPECT_EQ(psd::RawFileLength(source), expected.size());
        // AddLayer leaves the channels empty, so the four per layer come from reading the document
        // through PSDDocumentSource, which works on the document's own layers.
        for (const auto& layer : document.layers) {
            EXPECT_EQ(layer->channels.size(), 4u);
        }
    }
}

// A 130 x 2 layer "runs" whose rows pack into a run of 128 and one of 2, a literal and a run,
// literals of 128 and 2, and plain runs; and a 1 x 1 layer "dot" at (5, 1).
CPSDDocument RleDocument() {
    CPSDDocument document;
    document.width = 130;
    document.height = 2;
    auto runs = document.AddLayer({0, 0, 130, 2}, psd::PSDLayerKind::Normal, 1, "runs");
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 130; ++x) {
            unsigned char* pixel =
                runs->pixels.data() + (y * 130 + x) * 4;  // blue, green, red, alpha
            // Red packs as runs of 128 and 2 in row 0, because one PackBits run covers at most 128
            // bytes. In row 1 it is the literal 1, 2, 3 and then a run of 127.
            pixel[2] = y == 0 ? 0x11 : x < 3 ? static_cast<unsigned char>(x + 1) : 0x44;
            pixel[1] = 0;
            // In row 0 blue counts from 0 to 129 without a repeat, which forces literals of 128
            // and 2; row 1 is a plain run.
            pixel[0] = y == 0 ? static_cast<unsigned char>(x) : 0x22;
            pixel[3] = 0xFF;
        }
    }
    document.AddLayer({5, 1, 6, 2}, psd::PSDLayerKind::Normal, 1, "dot")->pixels = {0x77, 0x88,
                                                                                    0x99, 0xFF};
    return document;
}

// The layers of a CPSDDocument, each with a Unicode name.
class UnicodeNamedSource final : public psd::IPSDLayerSource {
public:
    // `names` runs parallel to the document's layers, markers included, so it needs one entry per
    // layer, bottom-most first.
    UnicodeNamedSource(CPSDDocument& document, std::vector<std::u16string> names)
        : inner_(document), names_(std::move(names)) {}
    std::int32_t Width() const override { return inner_.Width(); }
    std::int32_t Height() const override { return inner_.Height(); }
    std::size_t LayerCount() const override { return inner_.LayerCount(); }
    LayerHeader Header(std::size_t index) const override {
        LayerHeader header = inner_.Header(index);
        // The header only points at the name, so it is valid no longer than this source. A missing
        // entry throws from at() instead of pointing past the list.
        header.unicodeName = &names_.at(index);
        return header;
    }
    void WriteChannelData(std::size_t index, psd::IPSDSink& sink) override {
        inner_.WriteChannelData(index, sink);
    }
    std::vector<std::uint64_t> WriteEncodedChannels(std::size_t index,
                                                    psd::PSDCompression compression,
                                                    psd::IPSDSink& sink) override {
        return inner_.WriteEncodedChannels(index, compression, sink);
    }

private:
    PSDDocumentSource inner_;
    std::vector<std::u16string> names_;
};

// A group "P" of three 1 x 1 layers: "𠮷野家" (Pascal name: the code-page bytes of "?野家"),
// a hidden "A" and an empty name.
CPSDDocument UnicodeNamesDocument() {
    CPSDDocument document;
    document.width = 1;
    document.height = 1;
    document.AddLayer({}, psd::PSDLayerKind::SectionDivider, 1, kDivider);
    // The colour bytes are blue first, so this pixel is red 0x10, green 0x20, blue 0x30.
    document.AddLayer({0, 0, 1, 1}, psd::PSDLayerKind::Normal, 1, "?\x96\xEC\x89\xC6")->pixels = {
        0x30, 0x20, 0x10, 0xFF};
    document.AddLayer({0, 0, 1, 1}, psd::PSDLayerKind::Normal, 0, "A")->pixels = {0x60, 0x50, 0x40,
                                                                                  0x80};
    document.AddLayer({0, 0, 1, 1}, psd::PSDLayerKind::Normal, 1, "")->pixels = {0x90, 0x80, 0x70,
                                                                                 0};
    document.AddLayer({}, psd::PSDLayerKind::OpenFolder, 1, "P");
    return document;
}

// Covers the two parts of the format that the other golden files leave out: packed channels, and
// the Unicode name stored next to the Pascal one.
TEST(PSDWriterGolden, RleAndUnicodeNamesMatchFilesLaidOutByHand) {
    const auto golden = [](const char* file) {
        return Hex(testfiles::ReadBytes(testpaths::SourceDir() + "/tests/golden/" + file));
    };
    {
        CPSDDocument document = RleDocument();
        PSDDocumentSource source(document);
        psd::MemorySink sink;
        psd::PSDWriteOptions options;
        options.compression = psd::PSDCompression::Rle;
        // RawFileLength is not compared here: it describes a raw file, while a packed one depends
        // on the pixels.
        psd::WritePSD(sink, source, options);
        EXPECT_EQ(Hex(sink.Bytes()), golden("rle-130x2.psd"));
    }
    {
        CPSDDocument document = UnicodeNamesDocument();
        // Five names for five layers. The first character of the second name lies outside the
        // basic plane and takes two UTF-16 units, so that name has three characters but four
        // units. The empty name is kept as a case of its own.
        UnicodeNamedSource source(document,
                                  {u"</Layer group>", u"\U00020BB7野家", u"A", u"", u"P"});
        psd::MemorySink sink;
        psd::WritePSD(sink, source);
        EXPECT_EQ(Hex(sink.Bytes()), golden("luni-names.psd"));
        // The computed length has to include the Unicode names, or it would come out shorter than
        // the file.
        EXPECT_EQ(psd::RawFileLength(source), sink.Bytes().size());
    }
}

// Walks the layer records and returns their lengths.
std::vector<std::size_t> RecordLengths(const Bytes& file) {
    std::vector<std::size_t> lengths;
    std::size_t at = kFirstRecordAt;
    for (std::uint16_t i = 0; i < U16At(file, kCountAt); ++i) {
        const std::size_t length = kRecordFixedBytes + 4 + U32At(file, at + kRecordFixedBytes);
        lengths.push_back(length);
        at += length;
    }
    return lengths;
}

// One name and what the first record must hold for it. E covers 8 bytes before the name, the
// padded name and, for a divider or folder, a 16-byte block after it.
struct NameCase {
    const char* what;
    std::string name;
    psd::PSDLayerKind kind;
    std::string field;    // the Pascal string and its padding, hex
    std::uint32_t extra;  // E
};

class PSDWriterNames : public ::testing::TestWithParam<NameCase> {};

// The Pascal string is a length byte, the name and zeros up to a multiple of 4, with the length
// byte counted: "abcd" takes 1 + 4 + 3 = 8 bytes, so E is 8 + 8 = 16.
TEST_P(PSDWriterNames, PascalStringPaddedToFour) {
    const NameCase& c = GetParam();
    CPSDDocument document;
    document.AddLayer({0, 0, 0, 0}, c.kind, 1, c.name);
    const Bytes file = psdtest::WriteToMemory(document);
    // The 4 bytes are E itself; the 8 are the two empty lengths that stand before the name, which
    // puts it at 110.
    const std::size_t nameAt = kFirstRecordAt + kRecordFixedBytes + 4 + 8;
    EXPECT_EQ(U32At(file, kFirstRecordAt + kRecordFixedBytes), c.extra);
    // `field` is hex, two digits to a byte, hence the half of its size.
    EXPECT_EQ(Hex(Bytes(file.begin() + nameAt, file.begin() + nameAt + c.field.size() / 2)),
              c.field);
    // The record ends where the channel data of its four empty channels begins.
    const std::size_t dataAt = kFirstRecordAt + kRecordFixedBytes + 4 + c.extra;
    // Reading zeros at this place shows that E agrees with the real end of the record: an empty
    // channel is only its two-byte raw mark, and four of them make 8 bytes.
    EXPECT_EQ(Hex(Bytes(file.begin() + dataAt, file.begin() + dataAt + 8)), "0000000000000000");
}

std::string Repeat(const std::string& text, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += text;
    return s;
}

// Neighbouring letters differ, so a name cut or shifted by one byte does not compare equal.
std::string Letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// The cuts depend on where characters begin. With 150 two-byte characters, byte 255 would be a
// first byte, so 254 bytes stay. With an "a" in front, 1 + 2 x 127 = 255 bytes end on a whole
// character and all stay, although the last byte, 0x83, could also be a first byte. Looking at the
// last byte alone cannot tell these apart; the name has to be walked from its start.
INSTANTIATE_TEST_SUITE_P(
    Cases, PSDWriterNames,
    ::testing::Values(
        NameCase{"empty", "", psd::PSDLayerKind::Normal, "00000000", 12},
        NameCase{"two_bytes", "ab", psd::PSDLayerKind::Normal, "02616200", 12},
        NameCase{"three_bytes_no_padding", "abc", psd::PSDLayerKind::Normal, "03616263", 12},
        NameCase{"four_bytes", "abcd", psd::PSDLayerKind::Normal, "0461626364000000", 16},
        // Bytes pass unchanged: Shift-JIS, and a byte that is zero.
        NameCase{"shift_jis", "\x83\x8C\x83\x43\x83\x84", psd::PSDLayerKind::Normal,
                 "06838c834383840000", 16},
        NameCase{"embedded_zero", std::string("a\0b", 3), psd::PSDLayerKind::Normal, "03610062",
                 12},
        NameCase{"cut_at_255", Letters(300), psd::PSDLayerKind::Normal, "ff" + Hex(Letters(255)),
                 8 + 256},
        // A cut never leaves the first byte of a code page 932 character alone at the end.
        NameCase{"cut_before_a_character_across_255", Letters(254) + Repeat("\x83\x8C", 10),
                 psd::PSDLayerKind::Normal, "fe" + Hex(Letters(254)) + "00", 8 + 256},
        NameCase{"cut_after_whole_characters", Repeat("\x83\x8C", 150), psd::PSDLayerKind::Normal,
                 "fe" + Hex(Repeat("\x83\x8C", 127)) + "00", 8 + 256},
        NameCase{"second_bytes_that_look_like_first_ones", "a" + Repeat("\x83\x83", 150),
                 psd::PSDLayerKind::Normal, "ff" + Hex("a" + Repeat("\x83\x83", 127)), 8 + 256},
        NameCase{"divider", kDivider, psd::PSDLayerKind::SectionDivider,
                 "0e" + Hex(kDivider) + "00" +
                     "3842494d6c736374"
                     "00000004"
                     "00000003",
                 40},
        NameCase{"folder", "P", psd::PSDLayerKind::OpenFolder,
                 "01500000"
                 "3842494d6c736374"
                 "00000004"
                 "00000001",
                 28}),
    [](const auto& info) { return std::string(info.param.what); });

// A raw four-channel record is 58 + E bytes with E a multiple of 4, and its channel data is a
// multiple of 4 too, so each layer adds 2 modulo 4. N starts at 2 for the count: no layers give N
// = 2 and two bytes of padding, one layer gives 2 + 70 + 8 = 80 and none.
TEST(PSDWriterLayout, SectionPaddingFollowsLayerCountParity) {
    for (int count = 0; count <= 4; ++count) {
        SCOPED_TRACE(count);
        CPSDDocument document;
        document.width = 3;
        document.height = 1;
        for (int i = 0; i < count; ++i) {
            // Layer i is i pixels wide with a name of i letters, so the first one is empty in both
            // and the data lengths differ.
            document.AddLayer({0, 0, i, 1}, psd::PSDLayerKind::Normal, 1, Letters(i));
        }
        const Bytes file = psdtest::WriteToMemory(document);
        const std::uint32_t sectionLength = U32At(file, kSectionAt);
        const std::uint32_t layerInfoLength = U32At(file, kLayerInfoAt);
        EXPECT_EQ(layerInfoLength % 2, 0u);
        EXPECT_EQ(sectionLength % 4, 0u);
        // L also covers the 4 bytes of N and the 4-byte length of the global mask block, which are
        // not padding.
        const std::uint32_t padding = sectionLength - 4 - layerInfoLength - 4;
        EXPECT_EQ(padding, count % 2 == 0 ? 2u : 0u);
        // After the section come the 2-byte compression mark and three planes of 3 x 1 pixels of
        // the merged image.
        EXPECT_EQ(file.size(), kLayerInfoAt + sectionLength + 2 + 3 * 3);
        // The range takes in the padding and the global mask length behind it, both zero.
        for (std::size_t i = kLayerInfoAt + sectionLength - padding - 4;
             i < kLayerInfoAt + sectionLength; ++i) {
            EXPECT_EQ(file[i], 0) << "at " << i;
        }
    }
}

// A document described by headers only: channel data is produced on demand as zeros, so
// sizes far beyond memory can be tried.
class HeaderSource final : public psd::IPSDLayerSource {
public:
    // The defaults make a valid 1 x 1 document without layers, so a test that changes one value
    // has only that value to blame.
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::vector<LayerHeader> headers;
    // Written after a layer's raw data, or told wrong in its packed channels' lengths, to fake
    // a broken producer.
    std::int64_t extraBytes = 0;

    std::int32_t Width() const override { return width; }
    std::int32_t Height() const override { return height; }
    std::size_t LayerCount() const override { return headers.size(); }
    LayerHeader Header(std::size_t index) const override { return headers.at(index); }
    void WriteChannelData(std::size_t index, psd::IPSDSink& sink) override {
        const psd::PSDRect& r = headers.at(index).rect;
        const std::uint64_t channel =
            2 + static_cast<std::uint64_t>(r.Width()) * static_cast<std::uint64_t>(r.Height());
        // Adding a negative `extraBytes` wraps in unsigned arithmetic and comes out as intended:
        // for a 2 x 2 layer, 4 x 6 - 1 = 23 bytes.
        psd::PutZeros(sink, 4 * channel + extraBytes);
    }
    std::vector<std::uint64_t> WriteEncodedChannels(std::size_t index,
                                                    psd::PSDCompression compression,
                                                    psd::IPSDSink& sink) override {
        const psd::PSDRect& r = headers.at(index).rect;
        const auto rowBytes = static_cast<std::uint32_t>(r.Width());
        const auto rows = static_cast<std::uint32_t>(r.Height());
        psd::PSDChannelEncoder encoder(
            sink, compression, psd::PSDChannelEncoder::Layout::LayerChannels, rowBytes, rows, 4);
        const std::vector<std::uint8_t> zeros(rowBytes);
        // The encoder takes the four channels one after another as one stack of rows, so a layer
        // of 2 rows feeds it 8.
        for (std::uint64_t row = 0; row < std::uint64_t{4} * rows; ++row) {
            encoder.WriteRows(zeros.data(), 1);
        }
        std::vector<std::uint64_t> lengths = encoder.Finish();
        // The data stays right and only the last reported length is off. Subtracting keeps the
        // sense of the raw case: with 1, one byte more is written than is reported.
        lengths.back() -= static_cast<std::uint64_t>(extraBytes);
        return lengths;
    }
};

// All layers share one rectangle; the other header fields keep their defaults.
HeaderSource WithLayers(std::size_t count, psd::PSDRect rect) {
    HeaderSource source;
    psd::IPSDLayerSource::LayerHeader header;
    header.rect = rect;
    source.headers.assign(count, header);
    return source;
}

struct LimitCase {
    const char* what;
    std::function<HeaderSource()> build;
};

class PSDWriterRefuses : public ::testing::TestWithParam<LimitCase> {};

// The sink has to stay empty, not just the call fail: the limits must be checked from the headers
// alone, before output starts.
TEST_P(PSDWriterRefuses, BeforeWritingAByte) {
    HeaderSource source = GetParam().build();
    psd::DiscardSink sink;
    EXPECT_THROW(psd::WritePSD(sink, source), psd::PSDFormatError);
    EXPECT_EQ(sink.Size(), 0u);
}

// The size cases close in on the 32-bit lengths. 40000 x 30000 is 1.2 billion bytes and fits one
// channel, but four channels make 4.8 billion. A 20000 x 15000 layer takes 1.2 billion in all and
// fits, but four such layers do not. The count 32768 is one more than a signed 16-bit field holds.
INSTANTIATE_TEST_SUITE_P(
    Limits, PSDWriterRefuses,
    ::testing::Values(LimitCase{"width_30001",
                                [] {
                                    auto s = HeaderSource();
                                    s.width = 30001;
                                    return s;
                                }},
                      LimitCase{"height_30001",
                                [] {
                                    auto s = HeaderSource();
                                    s.height = 30001;
                                    return s;
                                }},
                      LimitCase{"negative_width",
                                [] {
                                    auto s = HeaderSource();
                                    s.width = -1;
                                    return s;
                                }},
                      LimitCase{"negative_height",
                                [] {
                                    auto s = HeaderSource();
                                    s.height = -5;
                                    return s;
                                }},
                      LimitCase{"layers_32768", [] { return WithLayers(32768, {}); }},
                      LimitCase{"inverted_width",
                                [] {
                                    return WithLayers(1, {2, 0, 1, 1});
                                }},
                      LimitCase{"inverted_height",
                                [] {
                                    return WithLayers(1, {0, 2, 1, 1});
                                }},
                      // 65536 * 65536 + 2 does not fit a channel length.
                      LimitCase{"channel_over_32_bits",
                                [] {
                                    return WithLayers(1, {0, 0, 65536, 65536});
                                }},
                      // Each channel fits, the four of them do not.
                      LimitCase{"layer_info_over_32_bits",
                                [] {
                                    return WithLayers(1, {0, 0, 40000, 30000});
                                }},
                      LimitCase{"sum_over_32_bits",
                                [] {
                                    return WithLayers(4, {0, 0, 20000, 15000});
                                }},
                      LimitCase{
                          "widest_sides",
                          [] {
                              return WithLayers(1, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
                          }}),
    [](const auto& info) { return std::string(info.param.what); });

// The counterpart of the refusals: the largest side, 30000, and the largest layer count, 32767,
// must still pass, so a limit check that is off by one fails here.
TEST(PSDWriterLimits, LargestDocumentsStillWrite) {
    // 30000 x 30000: the 2.7 GB merged image is streamed from a small block of zeros.
    HeaderSource large;
    large.width = 30000;
    large.height = 30000;
    psd::DiscardSink discard;
    psd::WritePSD(discard, large);
    // The 52 bytes are the whole file without layers apart from its planes: 38 up to the section's
    // content, 12 of section and 2 of compression mark.
    EXPECT_EQ(discard.Size(), 52u + 3ull * 30000 * 30000);

    HeaderSource many = WithLayers(32767, {});
    psd::MemorySink memory;
    psd::WritePSD(memory, many);
    EXPECT_EQ(U16At(memory.Bytes(), kCountAt), 32767u);
    // RecordLengths returns as many entries as the count field says, so what this adds is that
    // walking 32767 records never runs past the end of the file.
    EXPECT_EQ(RecordLengths(memory.Bytes()).size(), 32767u);
}

// The headers are valid here, so the fault shows only while the data is being written. Some bytes
// may have gone out by then, which is why the sink is not expected to be empty. Each raw 2 x 2
// layer should give 24 bytes but gives 23 or 25.
TEST(PSDWriterLimits, ProducerWritingTheWrongAmountIsCaught) {
    for (const auto compression : {psd::PSDCompression::Raw, psd::PSDCompression::Rle}) {
        for (std::int64_t extra : {-1, 1}) {
            HeaderSource source = WithLayers(2, {0, 0, 2, 2});
            source.extraBytes = extra;
            psd::MemorySink sink;
            psd::PSDWriteOptions options;
            options.compression = compression;
            EXPECT_THROW(psd::WritePSD(sink, source, options), base::Error) << extra;
        }
    }
}

TEST(PSDWriterLimits, EmptySlotInTheLayerListIsRefusedBeforeWriting) {
    CPSDDocument document;
    document.AddLayer({}, psd::PSDLayerKind::Normal, 1, "a");
    document.layers.push_back(nullptr);
    psd::MemorySink sink;
    // Built outside EXPECT_THROW, so the source must accept the null layer and the error has to
    // come from WritePSD.
    PSDDocumentSource source(document);
    EXPECT_THROW(psd::WritePSD(sink, source), base::Error);
    EXPECT_TRUE(sink.Bytes().empty());
}

TEST(PSDWriterFailure, WriteErrorReachesTheCallerAndNothingMoreIsWritten) {
    CPSDDocument document = GroupDocument();
    // Failures inside the header, each length placeholder, the records, the channel data,
    // the padding and the merged image.
    for (std::uint64_t limit : {0, 1, 30, 34, 36, 40, 44, 100, 142, 200, 300, 330, 336, 341}) {
        SCOPED_TRACE(limit);
        // The document is reused after a write that broke off, but each attempt gets a new source.
        PSDDocumentSource source(document);
        psdtest::ExpectWriteStopsAtFullDisk(source, limit);
    }
}

TEST(PSDLengthFieldTest, PadsCountsThePaddingAndReturnsToTheEnd) {
    psd::MemorySink sink;
    // One byte in front puts the field at an odd offset. Padding is then seen to follow the
    // content's length, 5 to 8, and not the position: the end is 1 + 4 + 8 = 13, no multiple of 4.
    psd::PutU8(sink, 0xEE);
    psd::PSDLengthField field(sink, 4);
    sink.Write("abcde", 5);
    EXPECT_EQ(field.Finish(), 8u);
    // Finish goes back to fill in the length, so it must return to the end, or the next write
    // would overwrite the content.
    EXPECT_EQ(sink.Tell(), 13u);
    EXPECT_EQ(Hex(sink.Bytes()),
              "ee"
              "00000008"
              "6162636465"
              "000000");
    // A second Finish has to fail: the field is already closed, and patching it again could change
    // a length that is final.
    EXPECT_THROW(field.Finish(), base::Error);
}

}  // namespace
