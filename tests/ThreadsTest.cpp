// The process's threads: how many producers a conversion gets beside the others, and a drop
// that gets fewer threads than it asks for, down to none, converts and tells exactly what it
// does with all of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConvertSupport.h"
#include "TestFiles.h"
#include "base/ThreadBudget.h"
#include "base/ThreadGroup.h"
#include "convert/DropBatch.h"

namespace {

namespace fs = std::filesystem;
using base::ThreadBudget;

// Alone, a conversion's pipeline gets a producer a core (up to the most that help); beside
// others, the cores they leave it, its own included; none when that is its own core alone.
TEST(Threads, AConversionsProducersGetTheCoresNoOtherConversionKeepsBusy) {
    const std::size_t processors = ThreadBudget::Processors();
    ASSERT_GE(processors, 1u);
    std::vector<std::unique_ptr<ThreadBudget::Busy>> conversions;
    conversions.push_back(std::make_unique<ThreadBudget::Busy>());
    EXPECT_EQ(ThreadBudget::Producers(),
              processors < 2 ? 0 : std::min(processors, ThreadBudget::kMaxProducers));
    while (conversions.size() + 1 < processors) {
        conversions.push_back(std::make_unique<ThreadBudget::Busy>());
    }
    if (processors >= 2) {
        EXPECT_EQ(ThreadBudget::Producers(), 2u);  // two cores left
    }
    conversions.push_back(std::make_unique<ThreadBudget::Busy>());
    EXPECT_EQ(ThreadBudget::Producers(), 0u);
    conversions.clear();
}

struct Drop {
    std::vector<converttest::Message> messages;
    std::vector<std::string> details;
    std::map<std::string, testfiles::Bytes> outputs;
};

// Files whose outputs meet in one folder: two of one name (they convert one after the
// other), one that fails, and documents large enough to be written through the pipeline.
class DropOnFewThreads : public testing::Test {
protected:
    DropOnFewThreads() {
        const mrvwriter::MrvDocument large = converttest::ManyLayerDocument();
        fs::create_directories(dir_.Path("one"));
        fs::create_directories(dir_.Path("two"));
        mrvwriter::MrvFile(large).WriteTo(dir_.Path("one/pic.mrv").string());
        testfiles::WriteBytes(dir_.Path("broken.mrv"), {'n', 'o', 't', ' ', 'm', 'r', 'v'});
        mrvwriter::MrvFile(converttest::TwoPageDocument())
            .WriteTo(dir_.Path("two/pic.mrv").string());
        mrvwriter::MrvFile(large).WriteTo(dir_.Path("large.mrv").string());
        for (const char* name : {"one/pic.mrv", "broken.mrv", "two/pic.mrv", "large.mrv"}) {
            paths_.push_back(dir_.Path(name).string());
        }
    }

    Drop Run(int jobs) {
        fs::remove_all(dir_.Path("out"));
        fs::create_directories(dir_.Path("out"));
        converttest::RecordingSink sink;
        convert::DropBatch batch(sink);
        batch.SetJobs(jobs);
        batch.SetOutputFolder(dir_.Path("out").string());
        batch.OnDropFiles(paths_, {});
        Drop drop{sink.messages, sink.details, {}};
        for (const std::string& name : testfiles::NamesIn(dir_.Path("out"))) {
            drop.outputs[name] = testfiles::ReadBytes(dir_.Path("out") / name);
        }
        return drop;
    }

    testfiles::TempDir dir_;
    std::vector<std::string> paths_;
};

TEST_F(DropOnFewThreads, ConvertsAndTellsWhatItDoesWithAllOfThem) {
    const Drop expected = Run(1);
    ASSERT_EQ(expected.outputs.size(), 3u);
    ASSERT_FALSE(expected.messages.empty());
    constexpr std::size_t kAll = SIZE_MAX;
    const struct {
        int jobs;
        std::size_t allowed;  // the thread starts that succeed, the first ones
    } cases[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {2, kAll}, {4, 0}, {4, 1}, {4, kAll}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "jobs " << c.jobs << " threads " << c.allowed);
        std::atomic<std::size_t> refused{0};
        const base::ThreadGroup::StartOverride limit([&](std::size_t start) {
            if (start < c.allowed) return true;
            ++refused;
            return false;
        });
        const Drop drop = Run(c.jobs);
        EXPECT_EQ(drop.messages, expected.messages);
        EXPECT_EQ(drop.details, expected.details);
        EXPECT_TRUE(drop.outputs == expected.outputs);
        // The batch asks for a worker for each of its three chains, at most.
        if (c.jobs > 1 && c.allowed < std::min<std::size_t>(c.jobs, 3)) {
            EXPECT_GT(refused.load(), 0u);
        }
    }
}

}  // namespace
