// Running a batch on several threads: conversions that could want the same output name fall
// into one chain and keep their order, and messages come out in the order of the files,
// whatever order the conversions end in.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConvertSupport.h"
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

TEST(OrderedBatch, MessagesComeInFileOrderAndChainsKeepTheirs) {
    // The first conversions take longest, so later ones end first.
    const std::vector<std::string> keys = {"/a", "/b", "/a", "/c", "/d", "/b"};
    std::vector<int> started(keys.size(), -1);
    std::atomic<int> clock{0};
    std::vector<convert::OrderedBatch::Conversion> conversions;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        conversions.push_back([&, i](convert::IMessageSink& sink) {
            started[i] = clock++;
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * (keys.size() - i)));
            sink.ShowMessage("first", convert::IMessageSink::Kind::Information, keys[i], "");
            sink.ShowMessage("second", convert::IMessageSink::Kind::Error, keys[i],
                             std::to_string(i));
            return i % 2 == 0 ? Outcome::Converted : Outcome::Failed;
        });
    }
    for (const int jobs : {1, 2, 4}) {
        SCOPED_TRACE(jobs);
        clock = 0;
        converttest::RecordingSink sink;
        const std::vector<bool> converted =
            convert::OrderedBatch(jobs).Run(keys, conversions, sink);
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
    int clock = 0;
    std::vector<convert::OrderedBatch::Conversion> conversions;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        conversions.push_back([&, i](convert::IMessageSink& sink) {
            {
                const std::lock_guard<std::mutex> guard(lock);
                ++running;
                ++attempts[i];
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
    for (const int jobs : {1, 3, 5}) {
        SCOPED_TRACE(jobs);
        std::fill(attempts.begin(), attempts.end(), 0);
        converttest::RecordingSink sink;
        const std::vector<bool> converted =
            convert::OrderedBatch(jobs).Run(keys, conversions, sink);
        EXPECT_EQ(converted, std::vector<bool>(keys.size(), true));
        ASSERT_EQ(sink.messages.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(sink.messages[i].text, "done");
            EXPECT_EQ(sink.messages[i].path, keys[i]);
        }
        EXPECT_LE(attempts[1], 2);
        EXPECT_LE(attempts[3], 2);
        EXPECT_LT(endedAt[3], endedAt[4]);
    }
}

}  // namespace
