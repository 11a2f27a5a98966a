#pragma once

#include <cstdint>

#include "base/VectorLevel.h"

#if MRV2PSD_HAVE_X86_VECTORS
#include <immintrin.h>

namespace base {

// A table of 256 bytes looked up 64 indices at a time (AVX-512 VBMI): the table sits in four
// registers; each of two two-register permutes looks 64 bytes up in one half (an index's low
// seven bits), and the index's top bit picks the half.
class Avx512ByteTable {
public:
    Avx512ByteTable() = default;
    MRV2PSD_TARGET_AVX512 explicit Avx512ByteTable(const std::uint8_t* table)
        : t0_(_mm512_loadu_si512(table)),
          t1_(_mm512_loadu_si512(table + 64)),
          t2_(_mm512_loadu_si512(table + 128)),
          t3_(_mm512_loadu_si512(table + 192)) {}

    MRV2PSD_TARGET_AVX512 __m512i Map(__m512i indices) const {
        const __m512i low = _mm512_permutex2var_epi8(t0_, indices, t1_);
        const __m512i high = _mm512_permutex2var_epi8(t2_, indices, t3_);
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
    }

private:
    __m512i t0_, t1_, t2_, t3_;
};

}  // namespace base
#endif
