#include "base/NeighbourMerges.h"

#include <cstring>

#include "base/Avx512ByteTable.h"
#include "base/ByteWords.h"
#include "base/VectorLevel.h"

#if MRV2PSD_HAVE_X86_VECTORS
#include <immintrin.h>
#endif

namespace base {

namespace {

constexpr std::size_t kMergesBytes = 256 * 256 + 3;

// The tables merging a pair of the `count` bytes at `in`: each differing pair's bits from
// `entry(first, second)`, until every table of `all` merges one.
template <typename Entry>
unsigned MergedPairs(const std::uint8_t* in, std::size_t count, unsigned all, Entry entry) {
    unsigned merged = 0;
    std::size_t x = 0;
    // Eight pairs a word; a word of equal neighbours costs one comparison.
    for (; x + 9 <= count; x += 8) {
        for (std::uint64_t differs = words::Load(in + x) ^ words::Load(in + x + 1); differs != 0;) {
            const std::size_t byte = words::LowestSetBit(differs) / 8;
            merged |= entry(in[x + byte], in[x + byte + 1]);
            differs &= ~(std::uint64_t{0xFF} << (8 * byte));
        }
        if (merged == all) return merged;
    }
    for (; x + 1 < count; ++x) merged |= entry(in[x], in[x + 1]);
    return merged;
}

// The same from a whole table of merges.
unsigned MergedPortable(const std::uint8_t* merges, const std::uint8_t* in, std::size_t count,
                        unsigned all) {
    return MergedPairs(in, count, all, [merges](std::uint8_t first, std::uint8_t second) {
        return merges[256 * std::size_t{first} + second];
    });
}

// The tables keeping every two different neighbours of a row apart, found without the table of
// merges; where a level has none, nullptr.
using DirectApart = unsigned (*)(const std::uint8_t (*tables)[256], std::size_t tableCount,
                                 const std::uint8_t* in, std::size_t count);

#if MRV2PSD_HAVE_X86_VECTORS
// The OR of the low bytes of the lanes.
MRV2PSD_TARGET_AVX2 inline unsigned LowBytesOr(__m256i lanes) {
    lanes = _mm256_or_si256(lanes, _mm256_permute2x128_si256(lanes, lanes, 1));
    lanes = _mm256_or_si256(lanes, _mm256_shuffle_epi32(lanes, 0x4E));
    lanes = _mm256_or_si256(lanes, _mm256_shuffle_epi32(lanes, 0xB1));
    return static_cast<unsigned>(_mm256_cvtsi256_si32(lanes)) & 0xFF;
}

// 32 pairs at a time, eight a gather; equal neighbours look up a zero entry, so only a stretch
// of 32 equal ones is skipped. Each gathered lane's low byte is its entry.
MRV2PSD_TARGET_AVX2 unsigned MergedAvx2(const std::uint8_t* merges, const std::uint8_t* in,
                                        std::size_t count, unsigned all) {
    const auto* entries = reinterpret_cast<const int*>(merges);
    __m256i gathered = _mm256_setzero_si256();
    std::size_t x = 0;
    for (; x + 33 <= count; x += 32) {
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x + 1));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(left, right)) == -1) continue;
        for (std::size_t k = 0; k < 32; k += 8) {
            const __m256i first =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x + k)));
            const __m256i second = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x + k + 1)));
            const __m256i at = _mm256_or_si256(_mm256_slli_epi32(first, 8), second);
            gathered = _mm256_or_si256(gathered, _mm256_i32gather_epi32(entries, at, 1));
        }
        if (LowBytesOr(gathered) == all) return all;
    }
    return LowBytesOr(gathered) | MergedPortable(merges, in + x, count - x, all);
}
// (The AVX-512 level never looks the table up: kDirect answers there first.)
constexpr auto kMerged =
    LevelKernel<decltype(&MergedPortable)>::X86(MergedPortable, MergedAvx2, MergedAvx2);

// `merged` and the tables of `lookups` that map a differing pair of the 65 bytes at `at` (64
// pairs) to one byte; a table already in `merged` is not looked at again.
MRV2PSD_TARGET_AVX512 inline unsigned Merged64(const Avx512ByteTable* lookups,
                                               std::size_t tableCount, const std::uint8_t* at,
                                               unsigned merged) {
    const __m512i left = _mm512_loadu_si512(at);
    const __m512i right = _mm512_loadu_si512(at + 1);
    const __mmask64 differ = _mm512_cmpneq_epi8_mask(left, right);
    if (differ == 0) return merged;
    for (std::size_t t = 0; t < tableCount; ++t) {
        if ((merged >> t & 1) == 0 &&
            _mm512_mask_cmpeq_epi8_mask(differ, lookups[t].Map(left), lookups[t].Map(right)) != 0) {
            merged |= 1u << t;
        }
    }
    return merged;
}

// Where a table is looked up 64 bytes at a time, no table of merges is needed: both bytes of
// every pair go through each table and are compared, 64 pairs at once, for as few instructions
// as the gathers spend on eight.
__attribute__((flatten)) MRV2PSD_TARGET_AVX512 unsigned ApartAvx512(
    const std::uint8_t (*tables)[256], std::size_t tableCount, const std::uint8_t* in,
    std::size_t count) {
    Avx512ByteTable lookups[NeighbourMerges::kMostTables];
    for (std::size_t t = 0; t < tableCount; ++t) lookups[t] = Avx512ByteTable(tables[t]);
    const unsigned all = (1u << tableCount) - 1;
    unsigned merged = 0;
    std::size_t x = 0;
    for (; x + 65 <= count; x += 64) {
        merged = Merged64(lookups, tableCount, in + x, merged);
        if (merged == all) return 0;
    }
    if (x + 1 < count) {
        // The last pairs through bytes on the stack, the row's last byte repeated past its end:
        // equal neighbours there, never a pair.
        std::uint8_t rest[65];
        std::memset(rest, in[count - 1], sizeof rest);
        std::memcpy(rest, in + x, count - x);
        merged = Merged64(lookups, tableCount, rest, merged);
    }
    return all & ~merged;
}
constexpr auto kDirect = LevelKernel<DirectApart>::X86(nullptr, nullptr, ApartAvx512);
#else
// WebAssembly has no gather: its SIMD would look pairs up one by one too.
constexpr auto kMerged = LevelKernel<decltype(&MergedPortable)>::Portable(MergedPortable);
constexpr auto kDirect = LevelKernel<DirectApart>::Portable(nullptr);
#endif

}  // namespace

NeighbourMerges::NeighbourMerges() = default;

void NeighbourMerges::Use(const std::uint8_t* const* tables, std::size_t tableCount) {
    bool same = tableCount == tableCount_;
    for (std::size_t t = 0; t < tableCount; ++t) {
        if (same && std::memcmp(tables_[t], tables[t], 256) == 0) continue;
        same = false;
        std::memcpy(tables_[t], tables[t], 256);
    }
    tableCount_ = tableCount;
    if (same) return;
    filled_ = {};
    pairs_ = 0;
    whole_ = false;
}

void NeighbourMerges::Fill(std::uint8_t first) {
    // Eight entries a word: bit t of each byte from table t.
    std::uint64_t row[32] = {};
    for (std::size_t t = 0; t < tableCount_; ++t) {
        const std::uint64_t value = words::kLowBytes * tables_[t][first];
        for (std::size_t word = 0; word < 32; ++word) {
            row[word] |= words::EqualBytes(words::Load(tables_[t] + 8 * word), value) << t;
        }
    }
    // Made when first needed: where the tables are looked up directly it never is.
    if (merges_ == nullptr) merges_ = std::make_unique<std::uint8_t[]>(kMergesBytes);
    std::uint8_t* bits = merges_.get() + 256 * std::size_t{first};
    std::memcpy(bits, row, 256);
    // A byte beside itself is no pair of different neighbours.
    bits[first] = 0;
    filled_[first / 64] |= std::uint64_t{1} << (first % 64);
}

unsigned NeighbourMerges::Apart(const std::uint8_t* in, std::size_t count) {
    if (const DirectApart direct = *kDirect) return direct(tables_, tableCount_, in, count);
    const unsigned all = (1u << tableCount_) - 1;
    pairs_ += count;
    if (!whole_ && pairs_ >= kWholeTablePairs) {
        for (unsigned first = 0; first < 256; ++first) {
            if (!Filled(static_cast<std::uint8_t>(first))) Fill(static_cast<std::uint8_t>(first));
        }
        whole_ = true;
    }
    if (whole_) return all & ~(*kMerged)(merges_.get(), in, count, all);
    // Row by row as the pairs come up.
    return all & ~MergedPairs(in, count, all, [this](std::uint8_t first, std::uint8_t second) {
               if (!Filled(first)) Fill(first);
               return merges_[256 * std::size_t{first} + second];
           });
}

}  // namespace base
