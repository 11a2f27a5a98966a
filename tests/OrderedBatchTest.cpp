// Running a batch on several threads: conversions that could want the same output name fall
// into one chain and keep their order, and messages come out in the order of the files,
// whatever order the conversions end in and however few of the threads asked for start.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ConvertSupport.h"
#include "base/ThreadGroup.h"
#include "convert/OrderedBatch.h"

namespace {

using Chains = std::vector<std::size_t>;
using Outcome = convert::OrderedBatch::Outcome;

TEST(OrderedBatch, KeysThatCouldNameTheSameOutputShareAChain) {
    const struct {
        const char* what;
        std::vector<std::string> keys;
        Chains chains;
    } cases[] = {
        {"none", {}, {}},
        {"all different", {"/d/a", "/d/b", "/e/a"}, {0, 1, 2}},
        {"the same name", {"/d/a", "/d/b", "/d/a"}, {0, 1, 0}},
        {"a numbered name", {"/d/pic (0)", "/d/x", "/d/pic"}, {0, 1, 0}},
        {"joined through a shorter key", {"/d/ab", "/d/ac", "/d/a", "/d/b"}, {0, 0, 0, 3}},
        {"a folder of the same name is no conflict", {"/d/a/x", "/d/ab"}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(convert::OrderedBatch::Chains(c.keys), c.chains);
    }
}

// Jobs, and the workers the system lets the batch start: from the `allowed`-th on, a start
// fails, as under a limit on the processes. With none, the calling thread converts them all.
struct Threads {
    int jobs;
    std::size_t allowed;
};
constexpr std::size_t kAll = SIZE_MAX;
// One after the other; then none, one, some and every worker started; more jobs than chains.
const Threads kThreads[] = {{1, kAll}, {2, 0}, {2, 1},    {2, kAll}, {4, 0},
                            {4, 1},    {4, 3}, {4, kAll}, {5, kAll}};

// Conversions ran on the calling thread alone, or on no more workers than the batch got.
void ExpectRanOn(const std::vector<std::thread::id>& threads, const Threads& t) {
    const std::thread::id caller = std::this_thread::get_id();
    std::set<std::thread::id> workers(threads.begin(), threads.end());
    if (t.jobs <= 1 || t.allowed == 0) {
        EXPECT_EQ(workers, std::set<std::thread::id>{caller});
    } else {
        EXPECT_EQ(workers.count(caller), 0u);
        EXPECT_LE(workers.size(), std::min<std::size_t>(t.allowed, t.jobs));
    }
}

TEST(OrderedBatch, MessagesComeInFileOrderAndChainsKeepTheirs) {
    // The first conversions take longest, so later ones end first.
    const std::vector<std::string> keys = {"/a", "/b", "/a", "/c", "/d", "/b"};
    std::vector<int> started(keys.size(), -1);
    std::vector<std::thread::id> threads(keys.size());
    std::atomic<int> clock{0};
    std::vector<convert::OrderedBatch::Conversion> conversions;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        conversions.push_back([&, i](convert::IMessageSink& sink) {
            started[i] = clock++;
            threads[i] = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * (keys.size() - i)));
            sink.ShowMessage("first", convert::IMessageSink::Kind::Information, keys[i], "");
            sink.ShowMessage("second", convert::IMessageSink::Kind::Error, keys[i],
                             std::to_string(i));
            return i % 2 == 0 ? Outcome::Converted : Outcome::Failed;
        });
    }
    for (const Threads& t : kThreads) {
        SCOPED_TRACE(testing::Message() << "jobs " << t.jobs << " threads " << t.allowed);
        const base::ThreadGroup::StartOverride limit(
            [&t](std::size_t start) { return start < t.allowed; });
        clock = 0;
        converttest::RecordingSink sink;
        const std::vector<bool> converted =
            convert::OrderedBatch(t.jobs).Run(keys, conversions, sink);
        EXPECT_EQ(converted, (std::vector<bool>{true, false, true, false, true, false}));
        ASSERT_EQ(sink.messages.size(), 2 * keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(sink.messages[2 * i].text, "first");
            EXPECT_EQ(sink.messages[2 * i].path, keys[i]);
            EXPECT_EQ(sink.messages[2 * i + 1].text, "second");
            EXPECT_EQ(sink.details[2 * i + 1], std::to_string(i));
        }
        // Within a chain, a conversion starts only once the one before it ended.
        EXPECT_LT(started[0], started[2]);
        EXPECT_LT(started[1], started[5]);
        ExpectRanOn(threads, t);
    }
}

TEST(OrderedBatch, AConversionShortOfMemoryBesideOthersRunsAgainAlone) {
    // Conversions 1 and 3 fail for memory whenever another runs beside them; alone they
    // convert. Their first messages are forgotten, and 4, of 3's chain, waits for 3's retry.
    const std::vector<std::string> keys = {"/a", "/b", "/c", "/d", "/d"};
    std::mutex lock;
    int running = 0;
    std::vector<int> attempts(keys.size(), 0);
    std::vector<int> endedAt(keys.size(), -1);
    std::vector<std::thread::id> threads(keys.size());
    int clock = 0;
    std::vector<convert::OrderedBatch::Conversion> conversions;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        conversions.push_back([&, i](convert::IMessageSink& sink) {
            {
                const std::lock_guard<std::mutex> guard(lock);
                ++running;
                ++attempts[i];
                threads[i] = std::this_thread::get_id();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::lock_guard<std::mutex> guard(lock);
            const bool company = running > 1;
            --running;
            endedAt[i] = clock++;
            if ((i == 1 || i == 3) && company) {
                sink.ShowMessage("short", convert::IMessageSink::Kind::Error, keys[i], "memory");
                return Outcome::RetryAlone;
            }
            sink.ShowMessage("done", convert::IMessageSink::Kind::Information, keys[i], "");
            return Outcome::Converted;
        });
    }
    for (const Threads& t : kThreads) {
        SCOPED_TRACE(testing::Message() << "jobs " << t.jobs << " threads " << t.allowed);
        const base::ThreadGroup::StartOverride limit(
            [&t](std::size_t start) { return start < t.allowed; });
        std::fill(attempts.begin(), attempts.end(), 0);
        converttest::RecordingSink sink;
        const std::vector<bool> converted =
            convert::OrderedBatch(t.jobs).Run(keys, conversions, sink);
        EXPECT_EQ(converted, std::vector<bool>(keys.size(), true));
        ASSERT_EQ(sink.messages.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(sink.messages[i].text, "done");
            EXPECT_EQ(sink.messages[i].path, keys[i]);
        }
        EXPECT_LE(attempts[1], 2);
        EXPECT_LE(attempts[3], 2);
        EXPECT_LT(endedAt[3], endedAt[4]);
        ExpectRanOn(threads, t);
    }
}

}  // namespace
