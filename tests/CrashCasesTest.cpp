// The named crash cases: hostile and broken files, each with the load result and the message
// its conversion must end in. The same table is replayed by mrv2psd_fuzz_replay and seeds the
// fuzzer.

#include <gtest/gtest.h>

#include <string>

#include "MrvTestSupport.h"
#include "TestFiles.h"
#include "fuzz/CrashCases.h"
#include "fuzz/FuzzConversion.h"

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

// Through real files the same case ends in the same message, and leaves exactly its output
// (or nothing) behind; a taken name makes the output take the next one.
TEST_P(CrashCase, EndsInTheSameMessageThroughRealFiles) {
    const mrvfuzz::CrashCase& crash = GetParam();
    mrvfuzz::Bytes input = crash.Input();
    testfiles::TempDir folder;
    for (const bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken);
        if (nameTaken) input.back() |= 2;
        const mrvfuzz::Outcome outcome =
            mrvfuzz::ConvertInputInFolder(input.data(), input.size(), folder.path().string());
        EXPECT_EQ(outcome.message, crash.message);
        EXPECT_TRUE(testfiles::NamesIn(folder.path()).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Named, CrashCase, testing::ValuesIn(mrvfuzz::CrashCases()),
                         [](const testing::TestParamInfo<mrvfuzz::CrashCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
