// The memory budget of a load and a conversion: each allocation point refuses what would pass
// the limit, a document that fits converts exactly as without a budget, and an exhausted
// budget ends in the load's or the output's message with nothing written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ConvertSupport.h"
#include "MrvTestSupport.h"
#include "TestFiles.h"
#include "base/MemoryBudget.h"
#include "convert/DropBatch.h"
#include "convert/Messages.h"
#include "fuzz/CrashCases.h"
#include "oracle/CPSDDocument.h"

namespace {

namespace fs = std::filesystem;
using base::MemoryBudget;
using mrvfuzz::OnePage;
using mrvwriter::ByteWriter;
using mrvwriter::ChunkList;
using mrvwriter::MrvDocument;
using mrvwriter::MrvFile;
using Result = morva::Data::ReadResults;
using testfiles::NamesIn;
using namespace mrvwriter::chunks;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

Result LoadWithin(std::uint64_t budget, const mrvwriter::Bytes& file) {
    const MemoryBudget::LimitOverride limit(budget);
    morva::Data data;
    return mrvwriter::LoadBytes(data, file);
}

TEST(MemoryBudget, ChargesAddUpWithinOneAccountAndStopAtTheLimit) {
    const MemoryBudget::LimitOverride limit(100);
    EXPECT_EQ(MemoryBudget::Limit(), std::nullopt);
    MemoryBudget::Charge(1000);  // no account open: nothing to charge
    {
        const MemoryBudget::Scope conversion;
        EXPECT_EQ(MemoryBudget::Limit(), 100u);
        MemoryBudget::Charge(60);
        {
            const MemoryBudget::Scope load;  // joins the conversion's account
            MemoryBudget::Charge(30);
            EXPECT_EQ(MemoryBudget::Charged(), 90u);
        }
        EXPECT_EQ(MemoryBudget::Charged(), 90u);
        EXPECT_THROW(MemoryBudget::Charge(11), MemoryBudget::Exceeded);
        EXPECT_EQ(MemoryBudget::Charged(), 90u);  // a refused charge adds nothing
        MemoryBudget::Charge(10);
        EXPECT_THROW(MemoryBudget::Charge(1), base::Error);
    }
    const MemoryBudget::Scope next;  // a new account starts from nothing
    EXPECT_EQ(MemoryBudget::Charged(), 0u);
    MemoryBudget::Charge(100);
}

TEST(MemoryBudget, AccountsOfThreadsShareTheLimitAndGiveTheirTotalBack) {
    const MemoryBudget::LimitOverride limit(100);
    const MemoryBudget::Scope first;
    MemoryBudget::Charge(50);
    MemoryBudget::Scope* const account = MemoryBudget::Current();
    std::thread([] {
        const MemoryBudget::Scope second;  // its own account, within the same limit
        EXPECT_EQ(MemoryBudget::Charged(), 0u);
        MemoryBudget::Charge(40);
        EXPECT_THROW(MemoryBudget::Charge(11), MemoryBudget::Exceeded);
    }).join();
    MemoryBudget::Charge(50);  // the second account's 40 came back when it closed
    std::thread([account] {
        EXPECT_EQ(MemoryBudget::Current(), nullptr);
        const MemoryBudget::Join joined(account);  // a helper thread of the first account
        EXPECT_THROW(MemoryBudget::Charge(1), MemoryBudget::Exceeded);
        EXPECT_EQ(MemoryBudget::Charged(), 100u);
    }).join();
    EXPECT_EQ(MemoryBudget::Charged(), 100u);
}

TEST(MemoryBudget, TheControlGroupsOwnLimitAndThoseAboveIt) {
    testfiles::TempDir root;
    const auto group = [&](const std::string& folder, const std::string& limitFile,
                           const std::string& limit, const std::string& usageFile,
                           const std::string& usage, const std::string& stat = std::string()) {
        fs::create_directories(root.path().string() + folder);
        const auto text = [](const std::string& t) { return testfiles::Bytes(t.begin(), t.end()); };
        testfiles::WriteBytes(root.path().string() + folder + "/" + limitFile, text(limit + "\n"));
        testfiles::WriteBytes(root.path().string() + folder + "/" + usageFile, text(usage + "\n"));
        if (!stat.empty()) {
            testfiles::WriteBytes(root.path().string() + folder + "/memory.stat", text(stat));
        }
    };
    const char* v1Limit = "memory.limit_in_bytes";
    const char* v1Usage = "memory.usage_in_bytes";
    group("/memory", v1Limit, "9223372036854771712", v1Usage, "5000000000");
    group("/memory/jobs", v1Limit, "3000000000", v1Usage, "1000000000");
    group("/memory/jobs/mine", v1Limit, "9223372036854771712", v1Usage, "400000000");
    group("/memory/free", v1Limit, "9223372036854771712", v1Usage, "7");
    group("", "memory.max", "max", "memory.current", "1");
    group("/box", "memory.max", "800000000", "memory.current", "300000000");
    group("/box/inner", "memory.max", "600000000", "memory.current", "200000000");
    // The page cache is room. Version 1 counts it over the group and those below it in the
    // total_ counters (its own lists alone in the others); version 2 in the plain ones, where
    // shared memory ("shmem", tmpfs files) is apart from the file lists and stays used.
    group("/memory/cached", v1Limit, "600000000", v1Usage, "590000000",
          "cache 9000000\nrss 1000000\ninactive_file 1000\nactive_file 2000\n"
          "total_cache 580000000\ntotal_rss 10000000\ntotal_inactive_file 500000000\n"
          "total_active_file 70000000\ntotal_unevictable 0\n");
    group("/filled", "memory.max", "1000000000", "memory.current", "1000000000",
          "anon 30000000\nfile 970000000\nshmem 100000000\nfile_dirty 4096\n"
          "inactive_anon 130000000\nactive_anon 0\ninactive_file 800000000\n"
          "active_file 70000000\nunevictable 0\n");
    // Counters above the usage (read a moment apart) leave no more than the whole limit.
    group("/odd", "memory.max", "1000000", "memory.current", "500000",
          "inactive_file 900000\nactive_file 10\n");
    const struct {
        const char* cgroup;
        std::optional<std::uint64_t> room;
    } cases[] = {
        // Version 1: the group's parent sets the limit; the root's huge number is none.
        {"4:memory:/jobs/mine\n3:cpu:/\n", 2000000000u},
        {"5:cpu,memory:/jobs/mine\n", 2000000000u},
        {"4:memory:/free\n", std::nullopt},
        // A group whose folder is not mounted here: the root's files are its own.
        {"4:memory:/elsewhere\n", std::nullopt},
        // Version 2: the tighter of the group and the one above.
        {"0::/box/inner\n", 400000000u},
        {"0::/box\n", 500000000u},
        {"0::/\n", std::nullopt},
        {"", std::nullopt},
        {"4:memory:/cached\n", 580000000u},
        {"0::/filled\n", 870000000u},
        {"0::/odd\n", 1000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cgroup);
        EXPECT_EQ(MemoryBudget::ControlGroupRoom(c.cgroup, root.path().string()), c.room);
    }
}

// Half of the system's memory (another program sees the same) less a quarter, a control group's
// room (its limit is the process's own) less an eighth: whichever is less.
TEST(MemoryBudget, TheSharedLimitIsTheTighterOfTheSystemsAndTheGroupsShare) {
    const struct {
        std::optional<std::uint64_t> system, group, limit;
    } cases[] = {
        {8000, std::nullopt, 3000},
        {std::nullopt, 400, 350},
        {8000, 400, 350},
        {8000, 3428, 3000},  // a tie: the group's
        {8000, 3432, 3000},
        {8000, 3424, 2996},
        {1000, 8000, 375},
        {std::nullopt, 0, 0},  // a group with nothing left
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.system.value_or(0) << " " << c.group.value_or(0));
        EXPECT_EQ(MemoryBudget::SharedLimit({c.system, c.group}), c.limit);
    }
}

// The refusal tells what to raise: what the file took at least, the shared limit, and what the
// machine left it.
TEST(MemoryBudget, TheRefusalNamesWhatTheFileTakesAndWhereTheLimitCameFrom) {
    constexpr std::uint64_t MB = 1000 * 1000;
    const MemoryBudget::Machine group{std::nullopt, 40 * MB};
    const MemoryBudget::Machine system{200 * MB, 150 * MB};
    const struct {
        const MemoryBudget::Machine* machine;
        const char* reason;
    } cases[] = {
        {nullptr,
         "not enough memory: needs 5 MB, 4 MB left (the file takes 130 MB or more, of 30 MB the "
         "conversions may share)"},
        {&group,
         "not enough memory: needs 5 MB, 4 MB left (the file takes 130 MB or more, of 30 MB the "
         "conversions may share: 7/8 of the 40 MB that the control group's memory limit "
         "leaves)"},
        {&system,
         "not enough memory: needs 5 MB, 4 MB left (the file takes 130 MB or more, of 30 MB the "
         "conversions may share: 3/8 of the 200 MB the system has available)"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(MemoryBudget::Exceeded(5 * MB, 4 * MB, 130 * MB, 30 * MB, c.machine).what(),
                     c.reason);
    }
    // Within a real account: what it had taken, and the charge refused.
    const MemoryBudget::LimitOverride limit(10 * MB);
    const MemoryBudget::Scope account;
    MemoryBudget::Charge(7 * MB);
    try {
        MemoryBudget::Charge(4 * MB);
        ADD_FAILURE() << "charged past the limit";
    } catch (const MemoryBudget::Exceeded& error) {
        EXPECT_STREQ(error.what(),
                     "not enough memory: needs 4 MB, 3 MB left (the file takes 11 MB or more, of "
                     "10 MB the conversions may share)");
    }
}

TEST(MemoryBudget, WithoutAnOverrideTheMachineSetsTheLimitWithAMargin) {
    const MemoryBudget::Machine before = MemoryBudget::MachineAvailable();
    const std::optional<std::uint64_t> beforeLimit = MemoryBudget::SharedLimit(before);
    if (!beforeLimit) GTEST_SKIP() << "the system does not tell its available memory";
    const MemoryBudget::Scope account;
    const std::optional<std::uint64_t> afterLimit =
        MemoryBudget::SharedLimit(MemoryBudget::MachineAvailable());
    ASSERT_TRUE(afterLimit.has_value());
    ASSERT_TRUE(MemoryBudget::Limit().has_value());
    // Other processes may take or free memory meanwhile: compare with both readings.
    EXPECT_LE(*MemoryBudget::Limit(), std::max(*beforeLimit, *afterLimit));
    EXPECT_GE(*MemoryBudget::Limit(), std::min(*beforeLimit, *afterLimit));
    if (before.systemAvailable) {
        // The process takes half of the system's memory at most, less a margin.
        EXPECT_LT(*MemoryBudget::Limit(),
                  *before.systemAvailable / 2 + *before.systemAvailable / 8);
    }
    {
        const MemoryBudget::LimitOverride limit(5);  // taken by accounts opened later only
        EXPECT_NE(MemoryBudget::Limit(), 5u);
    }
}

// Each allocation point: the document loads within the larger budget and fails within the
// smaller one, where only that point's allocation no longer fits.
TEST(MemoryBudget, EveryAllocationOfALoadIsCharged) {
    const ChunkList manyPalettes = [] {
        ChunkList list;
        list.U8(doc::kColorDepth, 8).U16(doc::kColorCount, 256);
        for (int i = 0; i < 2000; ++i) list.List(doc::kPalette, ChunkList());
        return list;
    }();
    const ChunkList longName =
        ChunkList()
            .U8(doc::kColorDepth, 8)
            .List(doc::kPage, ChunkList().Chunk(page::kName, ByteWriter().Fill(300 * KiB, 'x')));
    MrvFile declaresMore(OnePage(1, 1, 1));
    declaresMore.payloadSize = static_cast<std::uint32_t>(2 * MiB);
    // Enough bytes after the stream that the declared size is not beyond any deflate stream.
    declaresMore.trailing.assign(4 * KiB, 0);
    struct Case {
        const char* what;
        mrvwriter::Bytes file;
        std::uint64_t fits, doesNot;
        Result unlimited;  // also the result within the budget that fits
    } cases[] = {
        {"layer pixel store", MrvFile(OnePage(1000, 1000, 1)).ToBytes(), 2 * MiB, 900 * KiB,
         Result::Success},
        {"pixel stores add up", MrvFile(OnePage(500, 500, 8)).ToBytes(), 3 * MiB, 1 * MiB,
         Result::Success},
        {"layer objects add up", MrvFile(OnePage(1, 1, 20000)).ToBytes(), 8 * MiB, 2 * MiB,
         Result::Success},
        {"palettes", MrvFile(manyPalettes).ToBytes(), 4 * MiB, 1 * MiB, Result::Success},
        // The payload (300 KiB) fits either way; the string of the same size does not.
        {"long string", MrvFile(longName).ToBytes(), 1 * MiB, 500 * KiB, Result::Success},
        // Without the budget the short stream fails only once it is inflated.
        {"declared payload", declaresMore.ToBytes(), 3 * MiB, 1 * MiB, Result::DecompressionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        morva::Data data;
        EXPECT_EQ(mrvwriter::LoadBytes(data, c.file), c.unlimited);
        EXPECT_EQ(LoadWithin(c.fits, c.file), c.unlimited);
        EXPECT_EQ(LoadWithin(c.doesNot, c.file), Result::Failed);
    }
}

TEST(MemoryBudget, TheOutputsInMemoryLayersAreCharged) {
    const MemoryBudget::LimitOverride limit(1 * MiB);
    const MemoryBudget::Scope account;
    CPSDDocument document;
    // Pixels and channel records: 2 x 360,000 bytes, then 2 x 250,000.
    document.AddLayer({0, 0, 300, 300}, psd::PSDLayerKind::Normal, 1, "fits");
    EXPECT_THROW(document.AddLayer({0, 0, 250, 250}, psd::PSDLayerKind::Normal, 1, "does not"),
                 MemoryBudget::Exceeded);
    EXPECT_EQ(document.layers.size(), 1u);
}

struct ConversionCase {
    const char* what;
    MrvDocument document;
    std::uint64_t budget;
    const char* message;  // empty: converted
};

// Through the dialog's own conversion: the load past the budget shows the load's message, the
// output past it the unexpected-error message, and neither leaves a file behind. A document
// that fits is converted to the same bytes as without a budget.
TEST(MemoryBudget, TheConversionEndsInItsMessageAndWritesNothing) {
    const MrvDocument document = converttest::TwoPageDocument();
    const ConversionCase cases[] = {
        {"fits", document, 2 * MiB, ""},
        {"the load does not fit", OnePage(1000, 1000, 2), 1500 * KiB, convert::kLoadFailed},
        // The page's store fits; the band of rows the output is made in does not.
        {"the output does not fit", OnePage(1000, 1000, 1), 1500 * KiB, convert::kUnexpected},
    };
    testfiles::TempDir reference;
    MrvFile(document).WriteTo(reference.Path("pic.mrv").string());
    {
        converttest::RecordingSink messages;
        convert::DropBatch batch(messages);
        ASSERT_TRUE(batch.ConvertFile(reference.Path("pic.mrv").string(), {}));
    }
    const testfiles::Bytes unlimited = testfiles::ReadBytes(reference.Path("pic.psd"));

    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::TempDir dir;
        const fs::path source = dir.Path("pic.mrv");
        MrvFile(c.document).WriteTo(source.string());
        converttest::RecordingSink messages;
        convert::DropBatch batch(messages);
        const MemoryBudget::LimitOverride limit(c.budget);
        const bool converted = batch.ConvertFile(source.string(), {});
        EXPECT_EQ(converted, *c.message == '\0');
        if (converted) {
            EXPECT_TRUE(messages.messages.empty());
            EXPECT_EQ(testfiles::ReadBytes(dir.Path("pic.psd")), unlimited);
        } else {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].text, c.message);
            // The reason beside it tells that memory, not the file, was short.
            EXPECT_EQ(messages.details[0].rfind("not enough memory: needs ", 0), 0u)
                << messages.details[0];
            EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"pic.mrv"});
        }
    }
}

// Conversions at once share the budget: one that would fit alone is not refused for what the
// others hold, but waits and converts alone, so several jobs give what one job gives.
TEST(MemoryBudget, SeveralJobsConvertWhatOneJobConverts) {
    const MrvDocument document = OnePage(1500, 1500, 2);
    testfiles::TempDir dir;
    const std::vector<std::string> names = {"a.mrv", "b.mrv", "c.mrv", "d.mrv"};
    for (const std::string& name : names) MrvFile(document).WriteTo(dir.Path(name).string());
    std::uint64_t one = 0;
    {
        testfiles::TempDir alone;
        MrvFile(document).WriteTo(alone.Path("pic.mrv").string());
        converttest::RecordingSink messages;
        convert::DropBatch batch(messages);
        const MemoryBudget::Scope account;  // the conversion's joins it: its total stays here
        ASSERT_TRUE(batch.ConvertFile(alone.Path("pic.mrv").string(), {}));
        one = MemoryBudget::Charged();
    }
    ASSERT_GT(one, 0u);
    // Room for one conversion, never for two.
    const MemoryBudget::LimitOverride limit(one + one / 2);
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        for (const std::string& name : names) fs::remove(dir.Path(name.substr(0, 1) + ".psd"));
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(dir.Path(name).string());
        converttest::RecordingSink messages;
        convert::DropBatch batch(messages);
        batch.SetJobs(jobs);
        const convert::DropBatch::DropResult result = batch.OnDropFiles(paths, {});
        EXPECT_EQ(result.converted, 4);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].path, "");
        EXPECT_EQ(NamesIn(dir.path()).size(), 8u);
    }
}

}  // namespace
