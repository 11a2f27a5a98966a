// Which tables keep a row's different neighbours apart, against the definition: up to four
// tables at once, tables of few outputs merging often, a merge anywhere in a word of eight
// pairs or in the row's tail, and one object reused for the same tables again, for other
// tables, and for the same table memory given other contents.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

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

TEST(NeighbourMerges, FindsTheTablesThatMergeNeighbours) {
    std::mt19937 random(7);
    std::uint8_t tables[kMost][256];
    const std::uint8_t* const tablePointers[] = {tables[0], tables[1], tables[2], tables[3]};
    base::NeighbourMerges merges;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t tableCount = 1 + random() % kMost;
        // The same table memory every round: only Use tells the object the contents changed.
        for (auto& table : tables) {
            const unsigned outputs = 2 + random() % (random() % 2 ? 254 : 6);
            for (std::uint8_t& entry : table) entry = static_cast<std::uint8_t>(random() % outputs);
        }
        merges.Use(tablePointers, tableCount);
        // Several rows through the same tables, given again as the next layer gives them:
        // what the first taught must hold for the next.
        for (int row = 0; row < 3; ++row) {
            if (row == 2) merges.Use(tablePointers, tableCount);
            const std::size_t count = random() % 300;
            std::vector<std::uint8_t> in(count);
            // Mostly runs, so that a merge is rare and any pair of a word may hold the first;
            // few colours, so that pairs come up again.
            std::uint8_t value = 0;
            for (std::uint8_t& index : in) {
                if (random() % 8 == 0) value = static_cast<std::uint8_t>(random() % 24);
                index = value;
            }
            ASSERT_EQ(merges.Apart(in.data(), count), Definition(in, tables, tableCount))
                << "round " << round << " row " << row;
        }
    }
}

}  // namespace
