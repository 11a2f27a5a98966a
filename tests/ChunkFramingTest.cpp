// The walk over a chunk list: where each handler is called, where the reader is put back,
// and what happens when sizes lie.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MrvTestSupport.h"
#include "model/Data.h"
#include "mrvwriter/MrvWriter.h"
#include "reader/BinaryReader.h"
#include "reader/IChunkSerializable.h"
#include "reader/LoadError.h"

namespace {

using morva::reader::BinaryReader;
using mrvwriter::Bytes;
using mrvwriter::ByteWriter;
using mrvwriter::ChunkList;

// Records every call it receives. For chosen ids it reads a given number of body bytes, walks
// the body as a nested list into `child`, or throws.
class Recorder : public morva::reader::IChunkSerializable {
public:
    struct Call {
        std::uint16_t id;
        std::uint32_t size;
        std::int64_t bodyAt;  // reader position when the handler was called
        bool operator==(const Call& o) const {
            return id == o.id && size == o.size && bodyAt == o.bodyAt;
        }
    };

    void BeginChunks(BinaryReader& reader, std::uint32_t size) override {
        log.push_back("begin " + std::to_string(size) + " at " + std::to_string(reader.Tell()));
    }
    void EndChunks() override { log.push_back("end"); }
    void ReadChunk(BinaryReader& reader, std::uint16_t id, std::uint32_t size) override {
        calls.push_back({id, size, reader.Tell()});
        if (const auto it = bytesToRead.find(id); it != bytesToRead.end()) {
            std::vector<unsigned char> sink(it->second);
            reader.ReadBytes(sink.data(), it->second);
        }
        if (child != nullptr && id == childId) {
            child->ReadChunks(reader, size);
        }
        if (id == throwId) {
            throw morva::reader::LoadError(morva::reader::ReadResults::Failed, "refused");
        }
    }

    std::map<std::uint16_t, std::uint32_t> bytesToRead;
    Recorder* child = nullptr;
    std::uint16_t childId = 0;
    std::uint16_t throwId = 0;
    std::vector<Call> calls;
    std::vector<std::string> log;
};

void PrintTo(const Recorder::Call& c, std::ostream* out) {
    *out << "{id " << c.id << ", size " << c.size << ", body at " << c.bodyAt << "}";
}

using Calls = std::vector<Recorder::Call>;

// Walks `list` from offset `at` of `bytes` for `size` bytes and returns where the reader ends.
std::int64_t Walk(Recorder& recorder, const Bytes& bytes, std::int64_t at, std::uint32_t size) {
    BinaryReader reader(bytes);
    reader.Seek(at);
    recorder.ReadChunks(reader, size);
    return reader.Tell();
}

TEST(ChunkFraming, AnEmptyListStillCallsBothHooksAndReadsNothing) {
    Recorder recorder;
    const Bytes bytes(10, 0xAB);
    EXPECT_EQ(Walk(recorder, bytes, 3, 0), 3);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"begin 0 at 3", "end"}));
}

TEST(ChunkFraming, EveryChunkIsReadFromItsDeclaredPlace) {
    struct Case {
        const char* name;
        ChunkList list;
        std::map<std::uint16_t, std::uint32_t> bytesToRead;
        Calls expected;
    };
    const std::vector<Case> cases = {
        {"unknown id is skipped whole",
         ChunkList().Chunk(77, Bytes(10, 1)).U8(5, 9),
         {},
         {{77, 10, 6}, {5, 1, 22}}},
        {"size 0 body: next header follows directly",
         ChunkList().Empty(1).U16(2, 7),
         {},
         {{1, 0, 6}, {2, 2, 12}}},
        {"handler reading 8 of 4 is moved back",
         ChunkList().Chunk(1, Bytes(4, 1)).Chunk(2, Bytes(4, 2)).Empty(3),
         {{1, 8}},
         {{1, 4, 6}, {2, 4, 16}, {3, 0, 26}}},
        {"handler reading part of its body",
         ChunkList().Chunk(1, Bytes(9, 1)).Empty(2),
         {{1, 3}},
         {{1, 9, 6}, {2, 0, 21}}},
        {"same id twice", ChunkList().U8(4, 1).U8(4, 2), {{4, 1}}, {{4, 1, 6}, {4, 1, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.bytesToRead = c.bytesToRead;
        // Two bytes before the list show that positions are absolute, not list-relative.
        const Bytes bytes = ByteWriter().U16(0xFFFF).Raw(c.list.bytes()).Fill(8, 0xEE).bytes();
        Calls shifted = c.expected;
        for (auto& call : shifted) call.bodyAt += 2;
        EXPECT_EQ(Walk(recorder, bytes, 2, static_cast<std::uint32_t>(c.list.size())),
                  2 + static_cast<std::int64_t>(c.list.size()));
        EXPECT_EQ(recorder.calls, shifted);
        EXPECT_EQ(recorder.log.back(), "end");
    }
}

TEST(ChunkFraming, ANestedChunkRunningPastItsListEndsThatListOnly) {
    // Outer list: chunk 50 holds the inner list, then chunk 60 follows in the outer list.
    // The inner list's last chunk claims 20 bytes more than its list holds.
    const ChunkList inner = ChunkList().U8(1, 0x11).ChunkWithSize(2, 2 + 20, Bytes{0xA, 0xB});
    const ChunkList outer = ChunkList().List(50, inner).U8(60, 0x66);
    Recorder child;
    child.bytesToRead = {{2, 2}};
    Recorder parent;
    parent.child = &child;
    parent.childId = 50;
    EXPECT_EQ(Walk(parent, outer.bytes(), 0, static_cast<std::uint32_t>(outer.size())),
              static_cast<std::int64_t>(outer.size()));
    EXPECT_EQ(child.calls, (Calls{{1, 1, 12}, {2, 22, 19}}));
    EXPECT_EQ(child.log, (std::vector<std::string>{"begin 15 at 6", "end"}));
    EXPECT_EQ(parent.calls, (Calls{{50, 15, 6}, {60, 1, 27}}));
}

TEST(ChunkFraming, AHeaderStartingInsideTheListMayReachPastIt) {
    // The list is 2 bytes long, but a header started in it takes its other 4 bytes from what
    // follows; the chunk ends beyond the list, so the walk stops and returns to the list end.
    const Bytes bytes = ByteWriter().U16(9).U32(3).Fill(3, 0).bytes();
    Recorder recorder;
    EXPECT_EQ(Walk(recorder, bytes, 0, 2), 2);
    EXPECT_EQ(recorder.calls, (Calls{{9, 3, 6}}));
}

TEST(ChunkFraming, ReadErrorsAndRefusalsPassThroughWithoutEndingTheList) {
    using morva::reader::ReadResults;
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint16_t throwId;
        ReadResults expected;
    };
    const std::vector<Case> cases = {
        {"data ends 3 bytes into a header", ChunkList().U8(1, 1).Raw({2, 0, 9}).bytes(), 0,
         ReadResults::ReadError},
        {"data ends inside a body the handler reads",
         ChunkList().ChunkWithSize(4, 8, {1, 2}).bytes(), 0, ReadResults::ReadError},
        {"handler refuses its chunk", ChunkList().U8(1, 1).U8(7, 1).U8(1, 1).bytes(), 7,
         ReadResults::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.bytesToRead = {{4, 8}};
        recorder.throwId = c.throwId;
        ReadResults result = ReadResults::Success;
        try {
            Walk(recorder, c.bytes, 0, static_cast<std::uint32_t>(c.bytes.size()));
        } catch (const morva::reader::LoadError& error) {
            result = error.Result();
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_NE(recorder.log.back(), "end");
    }
}

}  // namespace
