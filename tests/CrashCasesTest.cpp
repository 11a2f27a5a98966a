// The named crash cases: hostile and broken files, each with the load result and the message
// its conversion must end in. The same table is replayed by mrv2psd_fuzz_replay and seeds the
// fuzzer.

#include <gtest/gtest.h>

#include <string>

#include "MrvTestSupport.h"
#include "fuzz/CrashCases.h"
#include "fuzz/FuzzConversion.h"
#include "model/Items.h"

namespace mrvfuzz {
// A case prints as its name, not as its bytes.
void PrintTo(const CrashCase& crash, std::ostream* out) {
    *out << crash.name;
}
}  // namespace mrvfuzz

namespace {

class CrashCase : public testing::TestWithParam<mrvfuzz::CrashCase> {};

TEST_P(CrashCase, EndsInItsOutcome) {
    const mrvfuzz::CrashCase& crash = GetParam();
    const mrvfuzz::Bytes input = crash.Input();
    const mrvfuzz::Outcome outcome = mrvfuzz::ConvertInput(input.data(), input.size());
    EXPECT_EQ(outcome.load, crash.load);
    EXPECT_EQ(outcome.message, crash.message);
    // A converted file has at least the 52 bytes of an empty document.
    if (outcome.message.empty()) {
        EXPECT_GE(outcome.outputBytes, 52u);
    }
}

INSTANTIATE_TEST_SUITE_P(Named, CrashCase, testing::ValuesIn(mrvfuzz::CrashCases()),
                         [](const testing::TestParamInfo<mrvfuzz::CrashCase>& info) {
                             return std::string(info.param.name);
                         });

// Behind hundred_thousand_layer_chunks: a list that grew one slot at a time copied itself for
// every element, so a file of a kilobyte kept the loader busy for seconds.
TEST(Items, GrowByDoubling) {
    morva::Items<int> items;
    int reallocations = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::size_t capacity = items.elements.capacity();
        items.Append(std::make_unique<int>(i));
        reallocations += items.elements.capacity() != capacity ? 1 : 0;
    }
    EXPECT_EQ(items.Count(), 100000u);
    EXPECT_LT(reallocations, 40);
}

}  // namespace
