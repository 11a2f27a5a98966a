// The byte reader over both kinds of source: typed little-endian reads, strings, positions
// and the refusal of every read that the data cannot satisfy.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "TestFiles.h"
#include "reader/BinaryReader.h"
#include "reader/LoadError.h"

namespace {

using morva::reader::BinaryReader;
using Bytes = std::vector<unsigned char>;

// Runs `action` and reports whether it threw the load's ReadError with its reason (and
// nothing else).
bool ThrowsReadError(const std::function<void()>& action) {
    // Only a LoadError is caught here. Another exception type escapes to the calling test and
    // fails it, and a LoadError with a different result or text gives false, the same as no throw
    // at all.
    try {
        action();
    } catch (const morva::reader::LoadError& error) {
        return error.Result() == morva::reader::ReadResults::ReadError &&
               std::string(error.what()) == "the document ends early";
    }
    return false;
}

// The parameter of the BothSources tests, which run once per value; ReadShared loops over the same
// two values itself.
enum class SourceKind { Bytes, Stream };

// A reader over `bytes` held by either kind of source.
class ReaderOver {
public:
    // The bytes are copied into a member, and the reader is built over that member or the stream,
    // not over the argument. Tests may therefore pass a temporary list that is gone once the
    // constructor returns.
    ReaderOver(SourceKind kind, const Bytes& bytes) : bytes_(bytes) {
        if (kind == SourceKind::Bytes) {
            reader_ = std::make_unique<BinaryReader>(bytes_);
        } else {
            // Building the string from a pair of iterators keeps zero bytes, which a C string
            // would end at.
            stream_.str(std::string(bytes_.begin(), bytes_.end()));
            reader_ = std::make_unique<BinaryReader>(stream_);
        }
    }
    BinaryReader& operator*() { return *reader_; }
    BinaryReader* operator->() { return reader_.get(); }

private:
    // Both sources are declared before the reader, so they are built first and destroyed last, and
    // the reader never outlives what it reads from.
    Bytes bytes_;
    std::istringstream stream_{std::ios_base::in | std::ios_base::binary};
    std::unique_ptr<BinaryReader> reader_;
};

class BothSources : public ::testing::TestWithParam<SourceKind> {};

INSTANTIATE_TEST_SUITE_P(Reader, BothSources,
                         ::testing::Values(SourceKind::Bytes, SourceKind::Stream),
                         [](const auto& info) {
                             // The suffix becomes part of the test's name, where GoogleTest
                             // accepts no spaces or punctuation.
                             return info.param == SourceKind::Bytes ? "BytesSource"
                                                                    : "StreamSource";
                         });

TEST_P(BothSources, TypedReadsAreLittleEndianAndAdvanceByTheirWidth) {
    struct Case {
        const char* name;
        Bytes bytes;
        // The result is widened to 64 bits so that one table holds both 0xFFFFFFFF and INT32_MIN.
        // Reading FF FF FF FF as signed or unsigned then gives different values, -1 and
        // 4294967295.
        std::function<std::int64_t(BinaryReader&)> read;
        std::int64_t expected;
        std::int64_t width;
    };
    // The low byte comes first: 34 12 reads as 0x12 * 256 + 0x34, and 05 01 00 00 as 5 + 256 =
    // 261. A non-zero byte reads as true, so the bool stored as 2 compares equal to 1.
    const std::vector<Case> cases = {
        {"u8", {0xFF}, [](BinaryReader& r) { return r.ReadUInt8(); }, 255, 1},
        {"bool 2", {0x02}, [](BinaryReader& r) { return r.ReadBool(); }, 1, 1},
        {"bool 0", {0x00}, [](BinaryReader& r) { return r.ReadBool(); }, 0, 1},
        {"u16", {0x34, 0x12}, [](BinaryReader& r) { return r.ReadUInt16(); }, 0x1234, 2},
        {"u16 max", {0xFF, 0xFF}, [](BinaryReader& r) { return r.ReadUInt16(); }, 65535, 2},
        {"u32", {1, 2, 3, 4}, [](BinaryReader& r) { return r.ReadUInt32(); }, 0x04030201, 4},
        {"u32 max",
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](BinaryReader& r) { return r.ReadUInt32(); },
         0xFFFFFFFF,
         4},
        {"i32 -1", {0xFF, 0xFF, 0xFF, 0xFF}, [](BinaryReader& r) { return r.ReadInt32(); }, -1, 4},
        {"i32 min", {0, 0, 0, 0x80}, [](BinaryReader& r) { return r.ReadInt32(); }, INT32_MIN, 4},
        {"i32 261", {0x05, 0x01, 0, 0}, [](BinaryReader& r) { return r.ReadInt32(); }, 261, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOver reader(GetParam(), c.bytes);
        EXPECT_EQ(c.read(*reader), c.expected);
        EXPECT_EQ(reader->Tell(), c.width);
    }
}

TEST_P(BothSources, EveryReadOneByteShortThrowsReadError) {
    struct Case {
        const char* name;
        std::uint32_t needs;  // bytes the read consumes
        std::function<void(BinaryReader&)> read;
    };
    // For the -1 string a single byte is left, so the read already fails on its two-byte length,
    // before any text.
    const std::vector<Case> cases = {
        {"u8", 1, [](BinaryReader& r) { r.ReadUInt8(); }},
        {"bool", 1, [](BinaryReader& r) { r.ReadBool(); }},
        {"u16", 2, [](BinaryReader& r) { r.ReadUInt16(); }},
        {"i32", 4, [](BinaryReader& r) { r.ReadInt32(); }},
        {"u32", 4, [](BinaryReader& r) { r.ReadUInt32(); }},
        {"bytes", 3,
         [](BinaryReader& r) {
             unsigned char buffer[3];
             r.ReadBytes(buffer, 3);
         }},
        {"string", 3, [](BinaryReader& r) { r.ReadString(3); }},
        {"string's 16-bit prefix", 2, [](BinaryReader& r) { r.ReadString(-1); }},
    };
    const Bytes bytes = {1, 2, 3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOver reader(GetParam(), bytes);
        // Leaves needs - 1 bytes to read. With 4 bytes of data, a 4-byte read starts at 1 and
        // finds three, while a 1-byte read starts at 4, the very end.
        reader->Seek(static_cast<std::int64_t>(bytes.size() - (c.needs - 1)));
        EXPECT_TRUE(ThrowsReadError([&] { c.read(*reader); }));
    }
}

TEST_P(BothSources, ReadStringFollowsItsLengthRules) {
    struct Case {
        const char* name;
        Bytes bytes;
        // A length of -1 means that the text is preceded by its own 16-bit little-endian length.
        std::int32_t length;
        std::string expected;
        // Counts the prefix too: 3, 0, x, y, z is 2 + 3 = 5 bytes, and the '!' after them stays
        // unread.
        std::int64_t consumed;
    };
    const std::vector<Case> cases = {
        {"NUL ends the string, all bytes consumed", {'a', 'b', 0, 'c', 'd'}, 5, "ab", 5},
        {"no NUL keeps every byte", {'a', 'b', 'c'}, 3, "abc", 3},
        {"leading NUL", {0, 'x'}, 2, "", 2},
        {"length 0 reads nothing", {'a', 'b'}, 0, "", 0},
        {"-1 with empty prefix", {0, 0}, -1, "", 2},
        {"-1 with prefix 3", {3, 0, 'x', 'y', 'z', '!'}, -1, "xyz", 5},
        {"bytes kept as stored", {0x82, 0xA0, 0xFF}, 3, "\x82\xA0\xFF", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderOver reader(GetParam(), c.bytes);
        EXPECT_EQ(reader->ReadString(c.length), c.expected);
        EXPECT_EQ(reader->Tell(), c.consumed);
    }
}

TEST_P(BothSources, ReadStringLongerThanTheDataThrowsReadError) {
    // The data holds three bytes, so 4 is the smallest length that must fail. The middle two sit
    // at one mebibyte and just above it, and INT32_MAX is the largest length the parameter can
    // carry.
    for (const std::int32_t length : {4, 1 << 20, (1 << 20) + 1, INT32_MAX}) {
        SCOPED_TRACE(length);
        ReaderOver reader(GetParam(), {'a', 'b', 'c'});
        EXPECT_TRUE(ThrowsReadError([&] { reader->ReadString(length); }));
    }
}

// Content the reader refuses, not a short read.
TEST_P(BothSources, ReadStringWithANegativeLengthIsRefusedAsFailed) {
    // Starts at -2 because -1 is a valid request for the prefixed form.
    for (const std::int32_t length : {-2, -1000, INT32_MIN}) {
        SCOPED_TRACE(length);
        ReaderOver reader(GetParam(), {'a', 'b', 'c'});
        try {
            reader->ReadString(length);
            // Reached only if ReadString returned normally; without this line a missing refusal
            // would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const morva::reader::LoadError& error) {
            EXPECT_EQ(error.Result(), morva::reader::ReadResults::Failed);
            EXPECT_STREQ(error.what(), "negative string length");
        }
    }
}

TEST_P(BothSources, ReadStringOfSeveralMebibytesKeepsEveryPiece) {
    // 3145735 bytes: three whole mebibytes and a remainder of 7, so the length is no multiple of a
    // large power of two.
    Bytes bytes(3 * (1u << 20) + 7);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The letters repeat every 26 bytes, which does not divide a mebibyte (1048576 leaves 22).
        // A mebibyte lost, repeated or swapped would therefore shift the text and show. No byte is
        // zero, so nothing ends the string early.
        bytes[i] = static_cast<unsigned char>('a' + i % 26);
    }
    const std::string all(bytes.begin(), bytes.end());
    {
        ReaderOver reader(GetParam(), bytes);
        EXPECT_EQ(reader->ReadString(static_cast<std::int32_t>(bytes.size())), all);
    }
    // A NUL in the last piece ends the string there; the bytes after it are still consumed.
    const std::size_t nulAt = bytes.size() - 3;
    // Index 3145732 lies past the third mebibyte (3145728) and has two more bytes after it.
    bytes[nulAt] = 0;
    ReaderOver reader(GetParam(), bytes);
    EXPECT_EQ(reader->ReadString(static_cast<std::int32_t>(bytes.size())), all.substr(0, nulAt));
    EXPECT_EQ(reader->Tell(), static_cast<std::int64_t>(bytes.size()));
}

TEST_P(BothSources, SeekMovesAnywhereInsideTheData) {
    ReaderOver reader(GetParam(), {10, 20, 30, 40});
    reader->Seek(3);
    EXPECT_EQ(reader->ReadUInt8(), 40);
    reader->Seek(0);
    EXPECT_EQ(reader->ReadUInt16(), 20 * 256 + 10);
    // A position equal to the size is still inside the data, although no byte is left there.
    reader->Seek(4);
    unsigned char none = 0;
    reader->ReadBytes(&none, 0);  // an empty read at the very end succeeds
    EXPECT_EQ(reader->Tell(), 4);
}

TEST_P(BothSources, SeekOutsideTheDataMakesTheNextReadFail) {
    // One before the start, one past the end position 4, and 2^40, whose low 32 bits are all zero:
    // cut to 32 bits it would become 0 and the read would wrongly succeed.
    for (const std::int64_t position : {std::int64_t{-1}, std::int64_t{5}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(position);
        ReaderOver reader(GetParam(), {1, 2, 3, 4});
        // Stands outside the checked action because Seek itself must accept the position; only the
        // read that follows reports the error.
        reader->Seek(position);
        EXPECT_TRUE(ThrowsReadError([&] { reader->ReadUInt8(); }));
    }
}

// Over bytes a read is all or nothing: neither the position nor the caller's buffer changes when
// it fails. A stream differs, as the short read from a file below shows.
TEST(BytesSource, AFailedReadChangesNothing) {
    const Bytes bytes = {1, 2, 3, 4};
    BinaryReader reader(bytes);
    reader.Seek(2);
    // A filler that does not occur in the data, so even a partial copy of the two available bytes
    // would be seen.
    unsigned char buffer[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(ThrowsReadError([&] { reader.ReadBytes(buffer, 3); }));
    EXPECT_EQ(reader.Tell(), 2);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(buffer[1], 0xEE);
    EXPECT_EQ(reader.ReadUInt16(), 0x0403);  // still readable from where it stood

    BinaryReader full(bytes);
    EXPECT_EQ(full.ReadUInt32(), 0x04030201u);
    EXPECT_TRUE(ThrowsReadError([&] { full.ReadUInt8(); }));
    EXPECT_EQ(full.Tell(), 4);
}

// The counterpart of the empty read at position 4, which succeeds: at -1 or 5 the position itself
// is refused, even with no bytes asked for.
TEST(BytesSource, EvenAnEmptyReadFailsOutsideTheVector) {
    const Bytes bytes = {1, 2, 3, 4};
    for (const std::int64_t position : {std::int64_t{-1}, std::int64_t{5}}) {
        SCOPED_TRACE(position);
        BinaryReader reader(bytes);
        reader.Seek(position);
        EXPECT_EQ(reader.Tell(), position);
        unsigned char buffer = 0;
        EXPECT_TRUE(ThrowsReadError([&] { reader.ReadBytes(&buffer, 0); }));
        EXPECT_EQ(reader.Tell(), position);
    }
}

TEST(StreamSource, AShortReadInAFileThrowsAndLeavesTheStreamFailed) {
    testfiles::TempDir dir;
    const auto path = dir.Write("five.bin", {1, 2, 3, 4, 5});
    std::ifstream file(path, std::ios_base::binary);
    BinaryReader reader(file);
    reader.Seek(2);
    // Zeroed, so that the 3 and 5 found afterwards can only have come from the file. Three bytes
    // remain from position 2, and five are asked for.
    unsigned char buffer[5] = {};
    EXPECT_TRUE(ThrowsReadError([&] { reader.ReadBytes(buffer, 5); }));
    // The bytes that were there arrived before the read failed.
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(buffer[2], 5);
    // A short istream read sets both end-of-file and fail. With the stream failed, Tell has no
    // position left to give and returns -1.
    EXPECT_TRUE(file.eof());
    EXPECT_TRUE(file.fail());
    EXPECT_EQ(reader.Tell(), -1);
}

TEST(StreamSource, TellReportsMinusOneAndFailsTheStreamWhenAnyFlagIsSet) {
    for (const auto flag : {std::ios_base::eofbit, std::ios_base::failbit, std::ios_base::badbit}) {
        std::istringstream stream(std::string("abcd"), std::ios_base::binary);
        BinaryReader reader(stream);
        reader.ReadUInt8();
        stream.setstate(flag);
        EXPECT_EQ(reader.Tell(), -1);
        // With only end-of-file set, fail() was still false before Tell, so it is the call itself
        // that fails the stream. Asking for the position is thus not free of side effects.
        EXPECT_TRUE(stream.fail());
    }
}

TEST(StreamSource, SeekClearsEndOfFileSoReadingGoesOn) {
    std::istringstream stream(std::string("abcd"), std::ios_base::binary);
    BinaryReader reader(stream);
    reader.Seek(4);
    stream.peek();  // reaching the end sets end-of-file alone
    ASSERT_TRUE(stream.eof());
    ASSERT_FALSE(stream.fail());
    // Seeking on an istream drops the end-of-file flag first; if it stayed set, the next read
    // would fail.
    reader.Seek(1);
    EXPECT_EQ(reader.ReadUInt8(), 'b');
    EXPECT_EQ(reader.Tell(), 2);
}

TEST(StreamSource, LeavesTheStreamExceptionMaskAlone) {
    std::istringstream stream(std::string("ab"), std::ios_base::binary);
    BinaryReader reader(stream);
    EXPECT_TRUE(ThrowsReadError([&] { reader.ReadUInt32(); }));
    // goodbit means that the stream throws nothing by itself. The error comes from the reader, and
    // the owner of the stream sees its own setting unchanged.
    EXPECT_EQ(stream.exceptions(), std::ios_base::goodbit);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// Reads a string of nearly 2 GiB declared length over 64 bytes with 1 GiB of address space
// and exits 0 only when the read failed on the missing bytes.
[[noreturn]] void ReadHugeStringWithLittleMemory() {
    // The limit holds for the whole process, and an unprivileged one cannot raise its hard limit
    // again, so this must run only in the child of a death test.
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t{1} << 30;
    setrlimit(RLIMIT_AS, &limit);
    const Bytes bytes(64, 'x');
    BinaryReader reader(bytes);
    // Exit codes: 0 for the expected read error, 1 when the read returned normally, 2 for any
    // other error, such as a failed allocation.
    int code = 1;
    try {
        reader.ReadString(INT32_MAX);
    } catch (const morva::reader::LoadError& error) {
        code = error.Result() == morva::reader::ReadResults::ReadError ? 0 : 2;
    } catch (...) {
        code = 2;
    }
    std::exit(code);
}

// The declared length must not be allocated before the bytes are known to be there.
TEST(ReadStringDeathTest, AHugeDeclaredLengthDoesNotAllocateItUpFront) {
    // This style starts the test program afresh for the child instead of only forking, so the
    // child does not inherit the memory and threads of the tests already run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadHugeStringWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace

namespace {

TEST(ReadShared, SharesTheVectorItOwnsAndCopiesOtherwise) {
    const auto owned = std::make_shared<const base::LargeBytes>(base::LargeBytes{1, 2, 3, 4, 5, 6});
    const Bytes bytes(owned->begin(), owned->end());
    // Declared outside the block so that it outlives the reader.
    std::shared_ptr<const unsigned char> view;
    {
        BinaryReader reader(owned);
        // Moves to offset 1, so the view must begin inside the vector and not at its start.
        reader.ReadUInt8();
        view = reader.ReadShared(3);
        EXPECT_EQ(view.get(), owned->data() + 1);  // in place, no copy
        EXPECT_EQ(reader.Tell(), 4);
        // Two of the six bytes are left, so a request for three fails and the position stays at 4.
        EXPECT_TRUE(ThrowsReadError([&] { reader.ReadShared(3); }));
        EXPECT_EQ(reader.Tell(), 4);
    }
    // The two owners are `owned` and the view; the reader's share went with it at the end of the
    // block.
    EXPECT_EQ(owned.use_count(), 2);  // the view keeps the bytes alive past the reader

    for (const SourceKind kind : {SourceKind::Bytes, SourceKind::Stream}) {
        ReaderOver reader(kind, bytes);
        reader->ReadUInt8();
        const std::shared_ptr<const unsigned char> copy = reader->ReadShared(3);
        EXPECT_NE(copy.get(), owned->data() + 1);
        EXPECT_EQ(Bytes(copy.get(), copy.get() + 3), (Bytes{2, 3, 4}));
        EXPECT_TRUE(ThrowsReadError([&] { reader->ReadShared(3); }));
    }
}

}  // namespace
