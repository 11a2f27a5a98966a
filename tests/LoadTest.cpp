// Loading whole files: every result Load can give, reached through the file path and
// through the stream overload alike.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "MrvTestSupport.h"
#include "TestFiles.h"
#include "base/MemoryBudget.h"
#include "model/Data.h"
#include "mrvwriter/MrvWriter.h"
#include "reader/Decompress.h"
#include "reader/IInflater.h"
#include "reader/LoadError.h"

namespace {

using morva::Data;
using mrvwriter::Bytes;
using mrvwriter::ByteWriter;
using mrvwriter::ChunkList;
using mrvwriter::Color;
using mrvwriter::MrvDocument;
using mrvwriter::MrvFile;
using mrvwriter::Wrapper;
using Result = Data::ReadResults;
using namespace mrvwriter::chunks;

// Pixel bytes that do not compress, so the compressed stream spans many input blocks.
Bytes NoisyPixels(std::size_t count) {
    // The seed is fixed, so each run gets the same bytes. The first step takes 12345 to 3554416254
    // modulo 2^32, whose top byte is 211, so the first pixel is 211.
    Bytes pixels(count);
    std::uint32_t state = 12345;
    for (auto& pixel : pixels) {
        // The unsigned multiplication wraps at 2^32 by definition; with a signed type the overflow
        // would be undefined.
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after a few steps
        // (the lowest merely alternates) and would compress well.
        pixel = static_cast<unsigned char>(state >> 24);
    }
    return pixels;
}

// The base of nearly every case here. ReadsTheWholeDocument spells out its content as text, so a
// change of a name, colour, size or pixel has to be made there too.
MrvDocument SmallDocument() {
    MrvDocument doc;
    doc.colorDepth = 8;
    doc.palettes.push_back({3, {Color::Rgb(255, 0, 0), Color::Rgb(0, 0, 255)}, {}});
    mrvwriter::MrvPage page;
    page.name = "page";
    page.width = 3;
    page.height = 2;
    // Has to equal the id of the palette pushed above.
    page.paletteId = 3;
    // One palette index per pixel: 3 x 2 = 6 values, each 0 or 1 because the palette has two
    // colours.
    page.layers.push_back({"top", true, {0, 1, 0, 1, 0, 1}, {}});
    page.layers.push_back({"bottom", false, {1, 1, 1, 0, 0, 0}, {}});
    doc.pages.push_back(page);
    return doc;
}

// One layer of noise takes the place of both small ones. Width, height and the pixel count change
// together: 200 x 200 = 40,000 bytes. The noise holds indices far beyond the two palette colours,
// and the load is still expected to succeed.
MrvDocument LargeDocument() {
    MrvDocument doc = SmallDocument();
    doc.pages[0].width = 200;
    doc.pages[0].height = 200;
    doc.pages[0].layers = {{"noise", true, NoisyPixels(200 * 200), {}}};
    return doc;
}

// A text picture of everything a load put into the document.
std::string Describe(const Data& data) {
    std::ostringstream out;
    // The casts to int make byte-sized fields print as numbers; a character type would go out as a
    // raw character.
    out << "depth " << int(data.colorDepth) << " count " << data.colorCount << " fixed "
        << data.pageFixedPalette << " paletteIndex " << data.paletteIndex << " back "
        << int(data.backColor.index) << "\n";
    for (const auto& palette : data.palettes) {
        out << "palette " << palette->id << ":";
        // Blue comes first, so pure red reads 0/0/255.
        for (const auto& c : palette->colors)
            out << " " << int(c.blue) << "/" << int(c.green) << "/" << int(c.red);
        out << "\n";
    }
    for (const auto& page : data.pages) {
        out << "page '" << page->name << "' " << page->width << "x" << page->height << "\n";
        for (const auto& layer : page->layers) {
            out << "  layer '" << layer->name << "' visible " << layer->visible << " bytes " <<
                [&] {
                    // The pixels go into the text as raw bytes, zeros included: the string is
                    // built from two iterators, so it doesn't end at the first zero.
                    const Bytes bytes = mrvwriter::StoreBytes(layer->pixels);
                    return std::string(bytes.begin(), bytes.end());
                }()
                << "\n";
        }
    }
    return out.str();
}

// Takes its own copy, so the caller's bytes stay whole. The drop must not exceed the size, or the
// unsigned subtraction wraps to a huge length.
Bytes Cut(Bytes bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Keep is meant to be at most the size: a larger one would lengthen the bytes instead of cutting
// them.
Bytes Head(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// One row of the table. The file is a function, so its bytes are made when the row is run and not
// while the table is built.
struct FileCase {
    const char* name;
    std::function<Bytes()> file;
    Result expected;
};

MrvFile Valid() {
    return MrvFile(SmallDocument());
}

// The uncompressed chunks of the same document that Valid wraps. Cases that replace the compressed
// stream compress these again, so that the header's payload size still fits and only the stream is
// at fault.
Bytes Payload() {
    return SmallDocument().Chunks().bytes();
}

// The valid file with one change made to it.
std::function<Bytes()> Edited(void (*edit)(MrvFile&)) {
    // Captures a plain function pointer, which is why the edits are lambdas without captures. Each
    // call edits a fresh valid file, so no case sees another's change.
    return [edit] {
        MrvFile file = Valid();
        edit(file);
        return file.ToBytes();
    };
}

// The rows follow the order in which a file is read: header, signature, version, compression,
// payload size, stream, chunks. Each broken row has one thing wrong, so its result tells which
// step refused it.
const std::vector<FileCase>& FileCases() {
    static const std::vector<FileCase> cases = {
        {"valid", [] { return Valid().ToBytes(); }, Result::Success},
        {"valid, 100 trailing bytes", Edited([](MrvFile& f) { f.trailing = Bytes(100, 0x5A); }),
         Result::Success},
        {"valid, stored blocks", Edited([](MrvFile& f) { f.level = 0; }), Result::Success},
        {"valid, many input blocks", [] { return MrvFile(LargeDocument()).ToBytes(); },
         Result::Success},
        {"empty file", [] { return Bytes(); }, Result::ReadError},
        {"4 bytes", [] { return ByteWriter().Text("MORV").bytes(); }, Result::ReadError},
        {"signature only", [] { return ByteWriter().Text("MORVA").bytes(); }, Result::ReadError},
        {"header cut before payloadSize ends", [] { return Head(Valid().ToBytes(), 11); },
         Result::ReadError},
        {"other signature", Edited([](MrvFile& f) { f.signature = "MORVB"; }),
         Result::BadSignature},
        {"lower-case signature", Edited([](MrvFile& f) { f.signature = "morva"; }),
         Result::BadSignature},
        {"4-byte signature shifts the header", Edited([](MrvFile& f) { f.signature = "MORV"; }),
         Result::BadSignature},
        {"version 1", Edited([](MrvFile& f) { f.version = 1; }), Result::UnsupportedVersion},
        {"version 0xFFFF", Edited([](MrvFile& f) { f.version = 0xFFFF; }),
         Result::UnsupportedVersion},
        {"compression 0", Edited([](MrvFile& f) { f.compression = 0; }),
         Result::UnsupportedCompression},
        {"compression 2", Edited([](MrvFile& f) { f.compression = 2; }),
         Result::UnsupportedCompression},
        {"payloadSize one less", Edited([](MrvFile& f) {
             // The intact stream now inflates to one byte more than the header declares.
             f.payloadSize = static_cast<std::uint32_t>(f.payload.size() - 1);
         }),
         Result::DecompressionFailed},
        {"payloadSize one more", Edited([](MrvFile& f) {
             // The opposite: the stream ends one byte before the declared size is reached.
             f.payloadSize = static_cast<std::uint32_t>(f.payload.size() + 1);
         }),
         Result::DecompressionFailed},
        {"payloadSize 0", Edited([](MrvFile& f) { f.payloadSize = 0; }),
         Result::DecompressionFailed},
        {"payloadSize 0 over an empty stream", [] { return MrvFile(Bytes()).ToBytes(); },
         Result::DecompressionFailed},
        {"no stream after the header", Edited([](MrvFile& f) { f.compressed = Bytes(); }),
         Result::DecompressionFailed},
        {"raw deflate", Edited([](MrvFile& f) {
             // Raw deflate lacks the zlib header and the Adler-32 trailer, though the data inside
             // is the same.
             f.compressed = mrvwriter::Deflate(Payload(), 6, Wrapper::RawDeflate);
         }),
         Result::DecompressionFailed},
        {"gzip",
         Edited([](MrvFile& f) { f.compressed = mrvwriter::Deflate(Payload(), 6, Wrapper::Gzip); }),
         Result::DecompressionFailed},
        {"stream cut in its trailer", [] { return Cut(Valid().ToBytes(), 2); },
         Result::DecompressionFailed},
        {"stream cut in the middle",
         [] {
             // The large document is used so that the cut falls within the noise, far from the
             // stream's header and trailer.
             const Bytes whole = MrvFile(LargeDocument()).ToBytes();
             return Cut(whole, whole.size() / 2);
         },
         Result::DecompressionFailed},
        {"Adler-32 mismatch", Edited([](MrvFile& f) {
             f.compressed = mrvwriter::Deflate(Payload());
             // A zlib stream ends with its Adler-32, so flipping one bit of the last byte leaves
             // the deflated data intact and only the checksum wrong.
             f.compressed->back() ^= 0x01;
         }),
         Result::DecompressionFailed},
        {"garbage instead of a stream", Edited([](MrvFile& f) { f.compressed = Bytes(64, 0xFF); }),
         Result::DecompressionFailed},
        {"payload ends 3 bytes into a chunk header",
         [] {
             return MrvFile(ChunkList().U8(doc::kColorDepth, 8).Raw({0xE8, 0x03, 0x01})).ToBytes();
         },
         Result::ReadError},
        {"payload ends inside a field",
         [] {
             // The chunk declares 4 bytes and the payload ends after 2 of them.
             return MrvFile(ChunkList().ChunkWithSize(doc::kPaletteIndex, 4, {1, 2})).ToBytes();
         },
         Result::ReadError},
        {"chunk refused by its reader",
         [] {
             // The count has to come before the palette: chunks take effect in order, and it is
             // the palette that is refused for a count of 0.
             return MrvFile(ChunkList().U16(doc::kColorCount, 0).Empty(doc::kPalette)).ToBytes();
         },
         Result::Failed},
        {"name with a negative length",
         [] {
             // As a signed 32-bit number 0x80000000 is -2147483648. Only 8 bytes follow, yet the
             // result is Failed and not ReadError: the sign is refused before the missing bytes
             // matter.
             const ChunkList page =
                 ChunkList().ChunkWithSize(page::kName, 0x80000000u, Bytes(8, 'a'));
             return MrvFile(ChunkList().U8(doc::kColorDepth, 8).List(doc::kPage, page)).ToBytes();
         },
         Result::Failed},
    };
    return cases;
}

TEST(Load, EveryFileGivesItsResultThroughPathAndStream) {
    testfiles::TempDir dir;
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.name);
        // Built once, so that both ways of loading get the same bytes.
        const Bytes file = c.file();
        Data fromPath;
        const std::string path = dir.Write("case.mrv", file).string();
        EXPECT_EQ(mrvwriter::ResultOf([&] { fromPath.Load(path); }), c.expected);
        Data fromStream;
        EXPECT_EQ(mrvwriter::LoadBytes(fromStream, file), c.expected);
    }
}

TEST(Load, APathThatCannotBeOpenedGivesOpenFailed) {
    testfiles::TempDir dir;
    // A folder needs its own case beside the missing file: on Linux, opening one for reading can
    // succeed, and only the reading then fails.
    std::filesystem::create_directory(dir.Path("folder.mrv"));
    for (const auto& path :
         {dir.Path("missing.mrv"), dir.Path("folder.mrv"), dir.Path("no/such/dir/x.mrv")}) {
        SCOPED_TRACE(path.string());
        Data data;
        EXPECT_EQ(mrvwriter::ResultOf([&] { data.Load(path.string()); }), Result::OpenFailed);
    }
}

// What the user reads beside the load's message.
TEST(Load, EachFailureCarriesItsReason) {
    struct Case {
        const char* name;
        Bytes file;
        Result result;
        std::string reason;
    };
    MrvFile absurd = Valid();
    absurd.payloadSize = 0xFFFFFFFFu;
    // What follows the 12-byte header. The expected message takes its number from here, so it
    // holds whatever length the compressor gives the stream.
    const std::size_t compressed = absurd.ToBytes().size() - 12;
    // The page has a size and a layer without any chunks, so what the load is expected to name is
    // the colour depth, not a missing size.
    const ChunkList sizedPage =
        ChunkList().U16(page::kWidth, 2).U16(page::kHeight, 2).List(page::kLayer, ChunkList());
    const std::vector<Case> cases = {
        {"cut in the header", Head(Valid().ToBytes(), 11), Result::ReadError,
         "the document ends early"},
        {"other signature", Edited([](MrvFile& f) { f.signature = "MORVB"; })(),
         Result::BadSignature, "not a MORVA document"},
        {"version 1", Edited([](MrvFile& f) { f.version = 1; })(), Result::UnsupportedVersion,
         "unsupported version 1"},
        {"compression 2", Edited([](MrvFile& f) { f.compression = 2; })(),
         Result::UnsupportedCompression, "unsupported compression 2"},
        {"payload beyond its stream", absurd.ToBytes(), Result::DecompressionFailed,
         "payload size 4294967295 > what " + std::to_string(compressed) +
             " compressed bytes can inflate to"},
        {"Adler-32 mismatch", Edited([](MrvFile& f) {
             f.compressed = mrvwriter::Deflate(Payload());
             f.compressed->back() ^= 0x01;
         })(),
         Result::DecompressionFailed, "damaged compressed data"},
        {"colour count 0",
         MrvFile(ChunkList().U16(doc::kColorCount, 0).Empty(doc::kPalette)).ToBytes(),
         Result::Failed, "colour count 0 (not 1 to 256)"},
        {"layer at depth 5",
         MrvFile(ChunkList().U8(doc::kColorDepth, 5).List(doc::kPage, sizedPage)).ToBytes(),
         Result::Failed, "unknown colour depth 5"},
        {"name with a negative length",
         MrvFile(ChunkList().List(doc::kPage, ChunkList().ChunkWithSize(page::kName, 0x80000000u,
                                                                        Bytes(8, 'a'))))
             .ToBytes(),
         Result::Failed, "negative string length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built from iterators and opened as binary, so zero bytes and line ends reach the reader
        // unchanged.
        std::istringstream stream(std::string(c.file.begin(), c.file.end()), std::ios_base::binary);
        Data data;
        try {
            data.Load(stream);
            // Without this a load that throws nothing would pass the case unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const morva::reader::LoadError& error) {
            EXPECT_EQ(error.Result(), c.result);
            // The reason is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(error.what(), c.reason);
        }
    }
}

// Throws what it is given where the payload would be inflated.
class FailingInflater final : public morva::reader::IInflater {
public:
    explicit FailingInflater(std::function<void()> fail) : fail_(std::move(fail)) {}
    // Reads nothing from the stream and leaves the output alone; the outcome is whatever the given
    // function throws.
    bool Inflate(std::istream&, std::uint32_t, base::LargeBytes&) const override {
        fail_();
        // Reached only if the function returns, which none of those used here does.
        return false;
    }

private:
    std::function<void()> fail_;
};

// A document too large for the machine fails to load like a damaged one, with the reason the
// user reads. A fault of the program is no damaged document: it passes as it was thrown.
TEST(Load, OnlyTheMachinesRefusalsBecomeLoadFailures) {
    // The expected text comes from an exception with the same figures as the one thrown below, so
    // this test doesn't depend on the wording, only on the reason being passed on whole.
    const std::string exceeded =
        base::MemoryBudget::Exceeded(3u << 20, 1u << 20, 5u << 20, 8u << 20, nullptr).what();
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"out of memory", [] { throw std::bad_alloc(); }, "out of memory"},
        {"past the budget",
         [] {
             throw base::MemoryBudget::Exceeded(3u << 20, 1u << 20, 5u << 20, 8u << 20, nullptr);
         },
         exceeded},
        {"a size no container holds", [] { throw std::length_error("vector"); },
         "the document cannot be read"},
    };
    // The file itself is valid, so the load gets through the header and reaches the inflater.
    const Bytes file = Valid().ToBytes();
    const auto load = [&file](const morva::reader::IInflater& inflater) {
        std::istringstream stream(std::string(file.begin(), file.end()), std::ios_base::binary);
        Data data;
        data.Load(stream, inflater);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            load(FailingInflater(c.fail));
            ADD_FAILURE() << "loaded";
        } catch (const morva::reader::LoadError& error) {
            EXPECT_EQ(error.Result(), Result::Failed);
            EXPECT_EQ(error.what(), c.reason);
        }
    }
    // std::length_error derives from std::logic_error, so the load must tell them apart: the first
    // becomes a LoadError in the table above, while the base class has to come out as it was
    // thrown.
    EXPECT_THROW(load(FailingInflater([] { throw std::logic_error("a broken promise"); })),
                 std::logic_error);
    // An int is no std::exception, so this shows that a catch-all handler doesn't turn unknown
    // exceptions into load failures.
    EXPECT_THROW(load(FailingInflater([] { throw 42; })), int);
}

TEST(Load, ReadsTheWholeDocument) {
    testfiles::TempDir dir;
    Data data;
    data.Load(dir.Write("doc.mrv", Valid().ToBytes()).string());
    // The pixel strings are given with their length of 6, because a plain literal would end at its
    // first zero byte. The colour count of 2 follows from the palette's two colours.
    EXPECT_EQ(Describe(data),
              "depth 8 count 2 fixed 0 paletteIndex 0 back 0\n"
              "palette 3: 0/0/255 255/0/0\n"
              "page 'page' 3x2\n"
              "  layer 'top' visible 1 bytes " +
                  std::string("\0\1\0\1\0\1", 6) +
                  "\n"
                  "  layer 'bottom' visible 0 bytes " +
                  std::string("\1\1\1\0\0\0", 6) + "\n");
}

TEST(Load, LayersReadTheirPixelsInPlaceInOnePayload) {
    Data data;
    ASSERT_EQ(mrvwriter::LoadBytes(data, Valid().ToBytes()), Result::Success);
    // Both pointers share ownership of one block but point at different places in it. That is why
    // the owners are compared with owner_before, where neither comes before the other, and the
    // addresses separately with get().
    const auto& top = data.pages.at(0)->layers.at(0)->pixels.stored;
    const auto& bottom = data.pages.at(0)->layers.at(1)->pixels.stored;
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    // One owner: the payload, not a copy per layer.
    EXPECT_FALSE(top.owner_before(bottom) || bottom.owner_before(top));
    EXPECT_NE(top.get(), bottom.get());
}

TEST(Load, TrailingBytesAndCompressionLevelDoNotChangeTheContent) {
    const MrvFile plain(LargeDocument());
    Data reference;
    ASSERT_EQ(mrvwriter::LoadBytes(reference, plain.ToBytes()), Result::Success);
    // Level 0 stores the bytes uncompressed, 1 is the fastest and 9 the smallest, so the streams
    // differ while the payload stays the same.
    for (const int level : {0, 1, 9}) {
        MrvFile file = plain;
        file.level = level;
        // The tail is filled with the level's own value, so three different tails are tried: bytes
        // of 0, 1 and 9.
        file.trailing = Bytes(100, static_cast<unsigned char>(level));
        SCOPED_TRACE(level);
        Data data;
        ASSERT_EQ(mrvwriter::LoadBytes(data, file.ToBytes()), Result::Success);
        EXPECT_EQ(Describe(data), Describe(reference));
    }
}

TEST(Load, AFailureKeepsWhatWasReadBeforeIt) {
    // Two palettes: the second arrives after the colour count became 0 and is refused, but
    // both are in the document; the first has its colours.
    const ChunkList payload =
        ChunkList()
            .U16(doc::kColorCount, 1)
            .List(doc::kPalette,
                  ChunkList().I32(palette::kId, 4).Chunk(palette::kColors, Bytes{7, 8, 9}))
            .U16(doc::kColorCount, 0)
            .List(doc::kPalette, ChunkList().I32(palette::kId, 5))
            .U8(doc::kColorDepth, 8);
    Data data;
    EXPECT_EQ(mrvwriter::LoadPayload(data, payload), Result::Failed);
    // An assertion that ends the test, since the lines below index both palettes.
    ASSERT_EQ(data.palettes.size(), 2u);
    EXPECT_EQ(data.palettes.at(0)->id, 4);
    // The colour bytes 7, 8, 9 are stored as blue, green, red, so red is the last.
    EXPECT_EQ(data.palettes.at(0)->colors[0].red, 9);
    EXPECT_EQ(data.palettes.at(1)->id, 0);  // its chunks were never read
    EXPECT_EQ(data.colorDepth, 0);          // nor anything after it
}

TEST(Decompress, FillsThePayloadExactlyAndStopsAtTheStreamEnd) {
    const Bytes payload = NoisyPixels(30000);
    const Bytes trailing = {'t', 'a', 'i', 'l'};
    Bytes input = mrvwriter::Deflate(payload);
    // Four bytes that belong to no stream follow the compressed data; taking them for input must
    // neither fail the call nor add to the output.
    input.insert(input.end(), trailing.begin(), trailing.end());
    std::istringstream stream(std::string(input.begin(), input.end()), std::ios_base::binary);
    base::LargeBytes out;
    // The size passed is exactly what the stream inflates to, 30,000 bytes.
    ASSERT_TRUE(morva::reader::Decompress(stream, out, static_cast<std::uint32_t>(payload.size())));
    // Compares length and content at once, so an output that is too long fails as well.
    EXPECT_EQ(Bytes(out.begin(), out.end()), payload);
}

}  // namespace
