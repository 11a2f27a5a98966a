#include "base/MapBytes.h"

#include <cstring>

#include "base/VectorLevel.h"

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace base {

namespace {

void MapBytesPortable(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                      std::uint8_t* out) {
    std::size_t x = 0;
    // Eight lookups gathered into one store.
    for (; x + 8 <= count; x += 8) {
        std::uint64_t indices;
        std::memcpy(&indices, in + x, 8);
        std::uint64_t bytes = 0;
        for (int k = 0; k < 8; ++k) {
            bytes |= std::uint64_t{table[(indices >> (8 * k)) & 0xFF]} << (8 * k);
        }
        std::memcpy(out + x, &bytes, 8);
    }
    for (; x < count; ++x) out[x] = table[in[x]];
}

bool KeepsApartPortable(const std::uint8_t* in, std::size_t count, const std::uint8_t* table) {
    for (std::size_t x = 1; x < count; ++x) {
        if (in[x] != in[x - 1] && table[in[x]] == table[in[x - 1]]) return false;
    }
    return true;
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi,bmi2")

// The table sits in four registers; each of two two-register permutes looks 64 bytes up in
// one half (an index's low seven bits), and the index's top bit picks the half.
class Avx512Table {
public:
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
                    std::uint8_t* out) {
    const Avx512Table lookup(table);
    std::size_t x = 0;
    for (; x + 64 <= count; x += 64) {
        _mm512_storeu_si512(out + x, lookup.Map(_mm512_loadu_si512(in + x)));
    }
    if (x < count) {
        const __mmask64 rest = First(count - x);
        _mm512_mask_storeu_epi8(out + x, rest, lookup.Map(_mm512_maskz_loadu_epi8(rest, in + x)));
    }
}

// 64 neighbour pairs at a time: those that differ before the lookup and not after.
bool KeepsApartAvx512(const std::uint8_t* in, std::size_t count, const std::uint8_t* table) {
    const Avx512Table lookup(table);
    for (std::size_t x = 0; x + 1 < count; x += 64) {
        const __mmask64 pairs = First(count - x - 1);
        const __m512i left = _mm512_maskz_loadu_epi8(pairs, in + x);
        const __m512i right = _mm512_maskz_loadu_epi8(pairs, in + x + 1);
        const __mmask64 merged = _mm512_mask_cmpneq_epi8_mask(pairs, left, right) &
                                 _mm512_cmpeq_epi8_mask(lookup.Map(left), lookup.Map(right));
        if (merged != 0) return false;
    }
    return true;
}

#pragma GCC pop_options
#endif

}  // namespace

void MapBytes(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
              std::uint8_t* out) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    if (ActiveVectorLevel() == VectorLevel::Avx512) {
        MapBytesAvx512(in, count, table, out);
        return;
    }
#endif
    MapBytesPortable(in, count, table, out);
}

bool MapKeepsNeighboursApart(const std::uint8_t* in, std::size_t count, const std::uint8_t* table) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    if (ActiveVectorLevel() == VectorLevel::Avx512) return KeepsApartAvx512(in, count, table);
#endif
    return KeepsApartPortable(in, count, table);
}

}  // namespace base
