// The inflaters: libdeflate's whole-buffer call must give zlib's verdict and bytes on every
// stream, sound or damaged, and both refuse a declared size past the memory budget before
// allocating it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MrvTestSupport.h"
#include "base/MemoryBudget.h"
#include "fuzz/CrashCases.h"
#include "model/Data.h"
#include "mrvwriter/MrvWriter.h"
#include "reader/Decompress.h"
#include "reader/ZlibInflater.h"
#ifdef MRV2PSD_HAVE_LIBDEFLATE
#include "reader/LibdeflateInflater.h"
#endif

namespace {

using base::MemoryBudget;
using morva::reader::IInflater;
using mrvwriter::Bytes;

// What precedes the compressed stream in a file. The last four of these bytes, 8 to 11, hold the
// declared payload size, lowest byte first.
constexpr std::size_t kHeaderBytes = 12;

// What an inflater answered for one stream. Payloads are compared only when both inflated, because
// two inflaters may leave different remains behind after a failure.
struct Verdict {
    bool inflated = false;
    base::LargeBytes payload;
    bool operator==(const Verdict& other) const {
        return inflated == other.inflated && (!inflated || payload == other.payload);
    }
};

// `payloadSize` is the size the file would declare, which may differ from what the stream really
// holds. An exception from the inflater passes through to the test.
Verdict InflateWith(const IInflater& inflater, const Bytes& stream, std::uint32_t payloadSize) {
    std::istringstream in(std::string(stream.begin(), stream.end()), std::ios_base::binary);
    Verdict verdict;
    verdict.inflated = inflater.Inflate(in, payloadSize, verdict.payload);
    return verdict;
}

// Runs of pixel-art-like bytes with some noise: compresses into several kinds of blocks.
Bytes Pixels(std::size_t count) {
    // The generator starts from a fixed state and wraps at 32 bits, so each run gets the same
    // bytes. About one byte in sixteen is noise, taken when the top four bits are zero, which also
    // leaves state >> 20 below 256. The others form runs of 700 equal bytes: 0, then 1, up to 71
    // for a count of 50,000.
    Bytes pixels(count);
    std::uint32_t state = 99;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        pixels[i] = (state >> 28) == 0 ? static_cast<unsigned char>(state >> 20)
                                       : static_cast<unsigned char>(i / 700);
    }
    return pixels;
}

// `sound` left false does not mean that the stream must fail. It means the test asks just for
// agreement with zlib, as for the empty payload and the crash cases.
struct StreamCase {
    std::string name;
    Bytes stream;
    std::uint32_t payloadSize;
    bool sound = false;  // inflates to its payload size
};

// Sound streams, streams of the wrong size, cut, bit-flipped, wrapped otherwise, padded past
// any encoder's bound, and the streams of every file in the crash table.
std::vector<StreamCase> StreamCases() {
    const Bytes payload = Pixels(50000);
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::vector<StreamCase> cases;
    // Level 0 stores the data uncompressed, so the cuts and flips below also meet stored blocks.
    for (const int level : {0, 1, 6, 9}) {
        const Bytes stream = mrvwriter::Deflate(payload, level);
        const std::string name = "level " + std::to_string(level);
        cases.push_back({name, stream, size, true});
        // The stream itself is intact here and in the next case; only the declared size is off by
        // one, below and then above the real one.
        cases.push_back({name + ", size one less", stream, size - 1});
        cases.push_back({name + ", size one more", stream, size + 1});
        Bytes trailing = stream;
        // Still sound: the stream marks its own end, and what follows must neither fail it nor
        // reach the payload.
        trailing.insert(trailing.end(), 300, 0xA5);
        cases.push_back({name + ", trailing bytes", trailing, size, true});
        // The step keeps this to at most 40 cuts whatever the stream's length. The first leaves an
        // empty stream, and each one loses at least the last byte of the checksum.
        for (std::size_t cut = 0; cut < stream.size(); cut += 1 + stream.size() / 40) {
            cases.push_back({name + ", cut at " + std::to_string(cut),
                             Bytes(stream.begin(), stream.begin() + cut), size});
        }
        // At most 60 flips, from the first header byte onwards. The bit changes with the offset,
        // so that not just one bit position is tried.
        for (std::size_t at = 0; at < stream.size(); at += 1 + stream.size() / 60) {
            Bytes flipped = stream;
            flipped[at] ^= static_cast<unsigned char>(1u << (at % 8));
            cases.push_back({name + ", bit flipped at " + std::to_string(at), flipped, size});
        }
    }
    cases.push_back(
        {"raw deflate", mrvwriter::Deflate(payload, 6, mrvwriter::Wrapper::RawDeflate), size});
    cases.push_back({"gzip", mrvwriter::Deflate(payload, 6, mrvwriter::Wrapper::Gzip), size});
    cases.push_back({"empty payload", mrvwriter::Deflate(Bytes()), 0});
    // A sound stream longer than zlib's bound: empty stored blocks before the data.
    Bytes padded = {0x78, 0x01};
    // Each block is five bytes: a non-final stored block of length 0 and that length's complement.
    // The 100,000 bytes add nothing to the payload, and as a stored block ends on a byte boundary,
    // the raw stream can follow directly.
    for (int i = 0; i < 20000; ++i) padded.insert(padded.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
    const Bytes raw = mrvwriter::Deflate(payload, 6, mrvwriter::Wrapper::RawDeflate);
    padded.insert(padded.end(), raw.begin(), raw.end());
    // The Adler-32 checksum that zlib expects at the end of a stream, worked out by hand because
    // the raw deflate stream brings none. It covers the inflated bytes, so the padding does not
    // change it.
    const std::uint32_t adler = [&] {
        std::uint32_t a = 1, b = 0;
        for (const unsigned char byte : payload) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        return b << 16 | a;
    }();
    // Highest byte first, as the zlib format stores it: 0x11223344 would go out as 11 22 33 44.
    for (int shift = 24; shift >= 0; shift -= 8)
        padded.push_back(static_cast<unsigned char>(adler >> shift));
    cases.push_back({"padded past the bound", padded, size, true});
    for (const mrvfuzz::CrashCase& crash : mrvfuzz::CrashCases()) {
        const Bytes file = crash.file();
        // A shorter file has no complete size field, and begin() + kHeaderBytes would lie past its
        // end. A file of exactly 12 bytes is kept and gives an empty stream.
        if (file.size() < kHeaderBytes) continue;
        // The last byte is widened before the shift: as a plain int, a value of 0x80 or more moved
        // up by 24 would run into the sign bit.
        const std::uint32_t declared =
            file[8] | file[9] << 8 | file[10] << 16 | static_cast<std::uint32_t>(file[11]) << 24;
        if (declared > (1u << 26)) continue;  // the budget's cases, below
        cases.push_back({std::string("crash case ") + crash.name,
                         Bytes(file.begin() + kHeaderBytes, file.end()), declared});
    }
    return cases;
}

// Checks zlib against the original bytes themselves. The next test uses zlib as its reference and
// would prove little if zlib's own result were wrong.
TEST(Inflater, ZlibInflatesSoundStreamsExactly) {
    const Bytes payload = Pixels(50000);
    for (const int level : {0, 6, 9}) {
        const Verdict verdict =
            InflateWith(morva::reader::ZlibInflater(), mrvwriter::Deflate(payload, level),
                        static_cast<std::uint32_t>(payload.size()));
        EXPECT_TRUE(verdict.inflated);
        EXPECT_EQ(Bytes(verdict.payload.begin(), verdict.payload.end()), payload);
    }
}

TEST(Inflater, TheDefaultGivesZlibsVerdictOnEveryStream) {
    for (const StreamCase& c : StreamCases()) {
        SCOPED_TRACE(c.name);
        const Verdict zlib = InflateWith(morva::reader::ZlibInflater(), c.stream, c.payloadSize);
        EXPECT_EQ(InflateWith(morva::reader::DefaultInflater(), c.stream, c.payloadSize), zlib);
#ifdef MRV2PSD_HAVE_LIBDEFLATE
        EXPECT_EQ(InflateWith(morva::reader::LibdeflateInflater(), c.stream, c.payloadSize), zlib);
#endif
        // Agreement alone would also hold if every inflater refused the stream, so the sound ones
        // must really inflate.
        if (c.sound) {
            EXPECT_TRUE(zlib.inflated);
        }
    }
}

TEST(Inflater, ADeclaredSizePastTheBudgetIsRefusedBeforeAllocating) {
    // A sound stream of 1,000 bytes, so the declared size is the one thing to object to.
    const Bytes stream = mrvwriter::Deflate(Pixels(1000));
    std::vector<const IInflater*> inflaters = {&morva::reader::DefaultInflater()};
    const morva::reader::ZlibInflater zlib;
    inflaters.push_back(&zlib);
#ifdef MRV2PSD_HAVE_LIBDEFLATE
    const morva::reader::LibdeflateInflater libdeflate;
    inflaters.push_back(&libdeflate);
#endif
    for (const IInflater* inflater : inflaters) {
        const MemoryBudget::LimitOverride limit(1 << 20);
        // Opened anew for each inflater, so the charge read at the end belongs to this round
        // alone.
        const MemoryBudget::Scope account;
        base::LargeBytes payload;
        std::istringstream in(std::string(stream.begin(), stream.end()), std::ios_base::binary);
        // Nearly 4 GiB declared against a limit of 1 MiB. The refusal has to arrive as Exceeded,
        // not as the false that a damaged stream gives.
        EXPECT_THROW(inflater->Inflate(in, 0xFFFFFFFFu, payload), MemoryBudget::Exceeded);
        // Capacity rather than size: a buffer that was reserved and then left empty would still
        // have size 0.
        EXPECT_EQ(payload.capacity(), 0u);
        // A refused request must leave nothing on the account, or later requests would find less
        // room than there is.
        EXPECT_EQ(MemoryBudget::Charged(), 0u);
    }
}

// A host that inflates elsewhere (a browser) and hands the payload over.
class HandedOver final : public IInflater {
public:
    explicit HandedOver(Bytes payload) : payload_(std::move(payload)) {}
    bool Inflate(std::istream&, std::uint32_t payloadSize,
                 base::LargeBytes& payload) const override {
        // The size is checked first, then PreparePayload makes the room. The copy below writes
        // through payload.begin() and would run past the end of a buffer that had not been given
        // payloadSize bytes.
        if (payloadSize != payload_.size() ||
            !morva::reader::PreparePayload(payload, payloadSize)) {
            return false;
        }
        std::copy(payload_.begin(), payload_.end(), payload.begin());
        return true;
    }

private:
    // Copied out and never moved, as Inflate is const and must give the same answer if it is
    // called again.
    Bytes payload_;
};

TEST(Inflater, TheLoaderTakesAPayloadInflatedElsewhere) {
    const mrvwriter::ChunkList chunks = mrvwriter::ChunkList().U8(1000, 8).U16(3001, 1);
    mrvwriter::MrvFile file(chunks);
    // Replaces just the stream. The declared size is still that of the chunks, which HandedOver
    // compares with its own payload.
    file.compressed = Bytes(16, 0xFF);  // nothing this program could inflate
    const Bytes bytes = file.ToBytes();
    const auto load = [&](const IInflater* inflater) {
        std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios_base::binary);
        morva::Data data;
        const morva::reader::ReadResults result =
            mrvwriter::ResultOf([&] { data.Load(in, inflater); });
        return std::make_pair(result, static_cast<int>(data.colorDepth));
    };
    // Without an inflater the loader uses its own and fails on these bytes, which shows that the
    // success below comes from the handed-over payload.
    EXPECT_EQ(load(nullptr).first, morva::reader::ReadResults::DecompressionFailed);
    const HandedOver browser(chunks.bytes());
    EXPECT_EQ(load(&browser), std::make_pair(morva::reader::ReadResults::Success, 8));
}

}  // namespace
