// The fixture writer's byte layout, which every other test relies on.

#include <gtest/gtest.h>
#include <zlib.h>

#include "mrvwriter/MrvWriter.h"

namespace {

using mrvwriter::Bytes;
using mrvwriter::ByteWriter;
using mrvwriter::ChunkList;

// Inflates in one call and returns what came out, for comparing with the original bytes.
// windowBits tells zlib which wrapper to expect: 15 a zlib stream, -15 raw deflate, 31 gzip.
// `size` is the length the caller expects.
Bytes Inflate(const Bytes& stream, int windowBits, std::size_t size) {
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, windowBits), Z_OK);
    // One byte of slack, so a stream that holds a byte too many comes back longer than `size` and
    // fails the caller's comparison.
    Bytes out(size + 1);
    zs.next_in = const_cast<Bytef*>(stream.data());
    zs.avail_in = static_cast<uInt>(stream.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH needs the whole stream to end within this buffer; a truncated or much longer stream
    // gives another code than Z_STREAM_END.
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

// A chunk is a 16-bit id, a 32-bit body size that leaves out the 6 header bytes, then the body.
// The nested list therefore declares 6: one empty chunk is a bare header.
TEST(MrvWriter, ChunksAreLittleEndianHeadersAndBodies) {
    const ChunkList nested = ChunkList().Empty(7);
    const Bytes bytes = ChunkList()
                            .U8(1000, 8)
                            .U16(0x1234, 0xBEEF)
                            .I32(2, -2)
                            .String(3, "ab")
                            .ChunkWithSize(4, 0xFFFFFFFF, {9})
                            .List(5, nested)
                            .bytes();
    const Bytes expected = {
        0xE8, 0x03, 1,    0,    0,    0,    8,                       // 1000, size 1
        0x34, 0x12, 2,    0,    0,    0,    0xEF, 0xBE,              // u16
        2,    0,    4,    0,    0,    0,    0xFE, 0xFF, 0xFF, 0xFF,  // i32 -2
        3,    0,    2,    0,    0,    0,    'a',  'b',               // string, no NUL
        4,    0,    0xFF, 0xFF, 0xFF, 0xFF, 9,                       // declared size differs
        5,    0,    6,    0,    0,    0,    7,    0,    0,    0,
        0,    0,  // nested list of one empty chunk
    };
    EXPECT_EQ(bytes, expected);
}

TEST(MrvWriter, FileHeaderFieldsCanAllBeOverridden) {
    // The payload is 7 bytes, a 6-byte header and a one-byte body, which is the size the file
    // header below holds.
    const Bytes payload = ChunkList().U8(mrvwriter::chunks::doc::kColorDepth, 8).bytes();
    mrvwriter::MrvFile file{payload};
    const Bytes valid = file.ToBytes();
    const Bytes header = {'M', 'O', 'R', 'V', 'A', 0, 0, 1, 7, 0, 0, 0};
    // Fatal, because the iterators below reach 12 bytes in.
    ASSERT_GT(valid.size(), header.size());
    EXPECT_EQ(Bytes(valid.begin(), valid.begin() + 12), header);
    EXPECT_EQ(Inflate(Bytes(valid.begin() + 12, valid.end()), 15, payload.size()), payload);

    file.signature = "XY";
    file.version = 0x0102;
    file.compression = 9;
    file.payloadSize = 0xAABBCCDD;
    file.compressed = Bytes{1, 2};
    file.trailing = Bytes{3};
    // Overrides go out as given: the size stays 0xAABBCCDD although only two compressed bytes
    // follow.
    EXPECT_EQ(file.ToBytes(), (Bytes{'X', 'Y', 2, 1, 9, 0xDD, 0xCC, 0xBB, 0xAA, 1, 2, 3}));
}

TEST(MrvWriter, DeflateWrappersRoundTrip) {
    const Bytes data = ByteWriter().Text("hello hello hello").Fill(1000, 7).bytes();
    EXPECT_EQ(Inflate(mrvwriter::Deflate(data, 9), 15, data.size()), data);
    EXPECT_EQ(
        Inflate(mrvwriter::Deflate(data, 1, mrvwriter::Wrapper::RawDeflate), -15, data.size()),
        data);
    EXPECT_EQ(Inflate(mrvwriter::Deflate(data, 6, mrvwriter::Wrapper::Gzip), 31, data.size()),
              data);
}

}  // namespace
