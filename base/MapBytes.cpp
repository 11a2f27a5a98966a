#include "base/MapBytes.h"

#include <cstring>

#include "base/ByteWords.h"
#include "base/VectorLevel.h"

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#endif

namespace base {

namespace {

void MapBytesPortable(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                      std::uint8_t* out) {
    std::size_t x = 0;
    // Eight lookups gathered into one store.
    for (; x + 8 <= count; x += 8) {
        const std::uint64_t indices = words::Load(in + x);
        std::uint64_t bytes = 0;
        for (int k = 0; k < 8; ++k) {
            bytes |= std::uint64_t{table[(indices >> (8 * k)) & 0xFF]} << (8 * k);
        }
        std::memcpy(out + x, &bytes, 8);
    }
    for (; x < count; ++x) out[x] = table[in[x]];
}

void MapBytesExceptPortable(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                            const std::uint64_t* keep, std::uint8_t* out) {
    MapBytesPortable(in, count, table, out);
    // Kept bytes are few here (a packed row's headers): each is put back.
    for (std::size_t word = 0; word < (count + 63) / 64; ++word) {
        for (std::uint64_t bits = keep[word]; bits != 0; bits &= bits - 1) {
            const std::size_t at = word * 64 + words::LowestSetBit(bits);
            if (at >= count) break;
            out[at] = in[at];
        }
    }
}

unsigned KeepingApartPortable(const std::uint8_t* in, std::size_t count,
                              const std::uint8_t* const* tables, std::size_t tableCount) {
    unsigned apart = (1u << tableCount) - 1;
    for (std::size_t x = 1; x < count && apart != 0; ++x) {
        if (in[x] == in[x - 1]) continue;
        for (std::size_t t = 0; t < tableCount; ++t) {
            if (tables[t][in[x]] == tables[t][in[x - 1]]) apart &= ~(1u << t);
        }
    }
    return apart;
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(_WIN32)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi,bmi2")

// The table sits in four registers; each of two two-register permutes looks 64 bytes up in
// one half (an index's low seven bits), and the index's top bit picks the half.
class Avx512Table {
public:
    Avx512Table() = default;
    explicit Avx512Table(const std::uint8_t* table)
        : t0_(_mm512_loadu_si512(table)),
          t1_(_mm512_loadu_si512(table + 64)),
          t2_(_mm512_loadu_si512(table + 128)),
          t3_(_mm512_loadu_si512(table + 192)) {}

    __m512i Map(__m512i indices) const {
        const __m512i low = _mm512_permutex2var_epi8(t0_, indices, t1_);
        const __m512i high = _mm512_permutex2var_epi8(t2_, indices, t3_);
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
    }

private:
    __m512i t0_, t1_, t2_, t3_;
};

__mmask64 First(std::size_t count) {
    return _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count < 64 ? count : 64));
}

void MapBytesAvx512(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                    const std::uint64_t* keep, std::uint8_t* out) {
    const Avx512Table lookup(table);
    const auto map = [&](__m512i indices, std::size_t x) {
        const __m512i mapped = lookup.Map(indices);
        return keep != nullptr ? _mm512_mask_blend_epi8(keep[x / 64], mapped, indices) : mapped;
    };
    std::size_t x = 0;
    for (; x + 64 <= count; x += 64) {
        _mm512_storeu_si512(out + x, map(_mm512_loadu_si512(in + x), x));
    }
    if (x < count) {
        const __mmask64 rest = First(count - x);
        _mm512_mask_storeu_epi8(out + x, rest, map(_mm512_maskz_loadu_epi8(rest, in + x), x));
    }
}

// 64 neighbour pairs at a time: those that differ before a lookup and not after.
unsigned KeepingApartAvx512(const std::uint8_t* in, std::size_t count,
                            const std::uint8_t* const* tables, std::size_t tableCount) {
    Avx512Table lookups[kMostTables];
    for (std::size_t t = 0; t < tableCount; ++t) lookups[t] = Avx512Table(tables[t]);
    unsigned apart = (1u << tableCount) - 1;
    for (std::size_t x = 0; x + 1 < count && apart != 0; x += 64) {
        const __mmask64 pairs = First(count - x - 1);
        const __m512i left = _mm512_maskz_loadu_epi8(pairs, in + x);
        const __m512i right = _mm512_maskz_loadu_epi8(pairs, in + x + 1);
        const __mmask64 differ = _mm512_mask_cmpneq_epi8_mask(pairs, left, right);
        if (differ == 0) continue;
        for (std::size_t t = 0; t < tableCount; ++t) {
            if ((apart >> t & 1) != 0 && _mm512_mask_cmpeq_epi8_mask(differ, lookups[t].Map(left),
                                                                     lookups[t].Map(right)) != 0) {
                apart &= ~(1u << t);
            }
        }
    }
    return apart;
}

#pragma GCC pop_options
#endif

}  // namespace

void MapBytes(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
              std::uint8_t* out) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(_WIN32)
    if (ActiveVectorLevel() == VectorLevel::Avx512)
        return MapBytesAvx512(in, count, table, nullptr, out);
#endif
    MapBytesPortable(in, count, table, out);
}

void MapBytesExcept(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                    const std::uint64_t* keep, std::uint8_t* out) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(_WIN32)
    if (ActiveVectorLevel() == VectorLevel::Avx512)
        return MapBytesAvx512(in, count, table, keep, out);
#endif
    MapBytesExceptPortable(in, count, table, keep, out);
}

unsigned MapsKeepingNeighboursApart(const std::uint8_t* in, std::size_t count,
                                    const std::uint8_t* const* tables, std::size_t tableCount) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(_WIN32)
    if (ActiveVectorLevel() == VectorLevel::Avx512) {
        return KeepingApartAvx512(in, count, tables, tableCount);
    }
#endif
    return KeepingApartPortable(in, count, tables, tableCount);
}

}  // namespace base
