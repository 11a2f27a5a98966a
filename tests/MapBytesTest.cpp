// The palette lookup of a row: every level gives table[index] for every byte, whatever the row's
// length against the vector width, and nothing is written past the row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "LevelCap.h"
#include "base/MapBytes.h"

namespace {

TEST(MapBytes, EveryLevelLooksEveryByteUp) {
    std::mt19937 random(99);
    std::uint8_t table[256];
    for (int round = 0; round < 400; ++round) {
        for (std::uint8_t& entry : table) entry = static_cast<std::uint8_t>(random());
        // Lengths around the vector width and its multiples, and long rows.
        const std::size_t count = round < 200 ? static_cast<std::size_t>(round) : random() % 5000;
        std::vector<std::uint8_t> in(count);
        // Indices of both table halves, the top bit set and not.
        for (std::uint8_t& index : in) index = static_cast<std::uint8_t>(random());
        for (const base::VectorLevel level : testlevels::kLevels) {
            const testlevels::LevelCap cap(level);
            constexpr std::uint8_t kGuard = 0xA5;
            std::vector<std::uint8_t> out(count + 64, kGuard);
            base::MapBytes(in.data(), count, table, out.data());
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(out[i], table[in[i]]) << "byte " << i << " of " << count;
            }
            for (std::size_t i = count; i < out.size(); ++i) ASSERT_EQ(out[i], kGuard) << i;
            // In place.
            std::vector<std::uint8_t> same = in;
            base::MapBytes(same.data(), count, table, same.data());
            ASSERT_TRUE(std::equal(same.begin(), same.end(), out.begin())) << count;
            // Kept bytes, in any lane, copied as they are.
            std::vector<std::uint64_t> keep((count + 63) / 64);
            for (std::uint64_t& word : keep) word = random() & random();
            std::vector<std::uint8_t> except(count + 64, kGuard);
            base::MapBytesExcept(in.data(), count, table, keep.data(), except.data());
            for (std::size_t i = 0; i < count; ++i) {
                const bool kept = (keep[i / 64] >> (i % 64) & 1) != 0;
                ASSERT_EQ(except[i], kept ? in[i] : table[in[i]])
                    << "byte " << i << " of " << count;
            }
            for (std::size_t i = count; i < except.size(); ++i) ASSERT_EQ(except[i], kGuard) << i;
        }
    }
}

}  // namespace
