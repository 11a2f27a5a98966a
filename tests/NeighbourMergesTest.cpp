// Which tables keep a row's different neighbours apart, against the definition: up to four
// tables at once, tables of few outputs merging often, a merge anywhere in a word of eight
// pairs or in the row's tail, and one object reused for the same tables again, for other
// tables, and for the same table memory given other contents.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "LevelCap.h"
#include "base/NeighbourMerges.h"

namespace {

constexpr std::size_t kMost = base::NeighbourMerges::kMostTables;

unsigned Definition(const std::vector<std::uint8_t>& in, const std::uint8_t (*tables)[256],
                    std::size_t tableCount) {
    unsigned apart = 0;
    for (std::size_t t = 0; t < tableCount; ++t) {
        bool kept = true;
        for (std::size_t x = 1; x < in.size(); ++x) {
            if (in[x] != in[x - 1] && tables[t][in[x]] == tables[t][in[x - 1]]) kept = false;
        }
        apart |= kept ? 1u << t : 0;
    }
    return apart;
}

// Mostly runs, so that a merge is rare and any pair of a vector or word may hold the first; few
// colours, so that pairs come up again.
std::vector<std::uint8_t> RunsRow(std::mt19937& random, std::size_t count) {
    std::vector<std::uint8_t> in(count);
    std::uint8_t value = 0;
    for (std::uint8_t& index : in) {
        if (random() % 8 == 0) value = static_cast<std::uint8_t>(random() % 24);
        index = value;
    }
    return in;
}

void RandomTables(std::mt19937& random, std::uint8_t (*tables)[256]) {
    for (std::size_t t = 0; t < kMost; ++t) {
        const unsigned outputs = 2 + random() % (random() % 2 ? 254 : 6);
        for (std::uint8_t& entry : tables[t]) entry = static_cast<std::uint8_t>(random() % outputs);
    }
}

TEST(NeighbourMerges, FindsTheTablesThatMergeNeighbours) {
    std::mt19937 random(7);
    std::uint8_t tables[kMost][256];
    const std::uint8_t* const tablePointers[] = {tables[0], tables[1], tables[2], tables[3]};
    base::NeighbourMerges merges;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t tableCount = 1 + random() % kMost;
        // The same table memory every round: only Use tells the object the contents changed.
        RandomTables(random, tables);
        merges.Use(tablePointers, tableCount);
        // Several rows through the same tables, given again as the next layer gives them:
        // what the first taught must hold for the next.
        for (int row = 0; row < 3; ++row) {
            if (row == 2) merges.Use(tablePointers, tableCount);
            const std::size_t count = random() % 300;
            const std::vector<std::uint8_t> in = RunsRow(random, count);
            ASSERT_EQ(merges.Apart(in.data(), count), Definition(in, tables, tableCount))
                << "round " << round << " row " << row;
        }
    }
}

// Once the rows given pass what filling the whole table costs, the pairs are looked up many at
// a time: the same answers at every level, for rows of any length after it.
TEST(NeighbourMerges, TheWholeTableAnswersAsRowByRowDoes) {
    std::mt19937 random(11);
    std::uint8_t tables[kMost][256];
    const std::uint8_t* const tablePointers[] = {tables[0], tables[1], tables[2], tables[3]};
    for (const base::VectorLevel level : testlevels::kLevels) {
        const testlevels::LevelCap cap(level);
        for (int round = 0; round < 20; ++round) {
            const std::size_t tableCount = 1 + random() % kMost;
            RandomTables(random, tables);
            base::NeighbourMerges merges;
            merges.Use(tablePointers, tableCount);
            const std::vector<std::uint8_t> whole =
                RunsRow(random, base::NeighbourMerges::kWholeTablePairs);
            ASSERT_EQ(merges.Apart(whole.data(), whole.size()),
                      Definition(whole, tables, tableCount));
            for (int row = 0; row < 300; ++row) {
                const std::vector<std::uint8_t> in = RunsRow(random, random() % 300);
                ASSERT_EQ(merges.Apart(in.data(), in.size()), Definition(in, tables, tableCount))
                    << "level " << int(level) << " round " << round << " row " << row;
            }
        }
    }
}

}  // namespace
