#include "base/MapBytes.h"

#include <cstring>

#include "base/Avx512ByteTable.h"
#include "base/ByteWords.h"
#include "base/VectorLevel.h"

#if MRV2PSD_HAVE_X86_VECTORS
#include <immintrin.h>
#endif
#if MRV2PSD_HAVE_WASM_VECTORS
#include <wasm_simd128.h>
#endif

namespace base {

namespace {

void MapPortable(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                 const std::uint64_t* keep, std::uint8_t* out) {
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
    if (keep == nullptr) return;
    // Kept bytes are few here (a packed row's headers): each is put back.
    for (std::size_t word = 0; word < (count + 63) / 64; ++word) {
        for (std::uint64_t bits = keep[word]; bits != 0; bits &= bits - 1) {
            const std::size_t at = word * 64 + words::LowestSetBit(bits);
            if (at >= count) break;
            out[at] = in[at];
        }
    }
}

// The vector body, written once over a level's vector of `Vector::kWidth` bytes (a divisor of
// 64). Vector values stay inside the level's own functions: MapAt looks one vector up, keeping
// the bytes whose bits are set in `keep`.
template <typename Vector>
inline void MapWide(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                    const std::uint64_t* keep, std::uint8_t* out) {
    constexpr std::size_t kWidth = Vector::kWidth;
    const typename Vector::Table lookup(table);
    const auto kept = [keep](std::size_t x) {
        return keep == nullptr ? 0 : keep[x / 64] >> (x % 64);
    };
    std::size_t x = 0;
    for (; x + kWidth <= count; x += kWidth) Vector::MapAt(lookup, in + x, kept(x), out + x);
    if (x < count) {
        // The last bytes through a vector on the stack: never read or written past the row.
        std::uint8_t rest[kWidth] = {};
        std::memcpy(rest, in + x, count - x);
        Vector::MapAt(lookup, rest, kept(x), rest);
        std::memcpy(out + x, rest, count - x);
    }
}

#if MRV2PSD_HAVE_X86_VECTORS

// 32 bytes; the table as sixteen rows of sixteen, each looked up by an index's low four bits
// and taken where its high four bits name the row.
struct Avx2Vector {
    static constexpr std::size_t kWidth = 32;

    class Table {
    public:
        Table() = default;
        MRV2PSD_TARGET_AVX2 explicit Table(const std::uint8_t* table) {
            for (int row = 0; row < 16; ++row) {
                rows_[row] = _mm256_broadcastsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * row)));
            }
        }
        MRV2PSD_TARGET_AVX2 __m256i Map(__m256i indices) const {
            const __m256i nibble = _mm256_set1_epi8(0x0F);
            const __m256i low = _mm256_and_si256(indices, nibble);
            const __m256i high = _mm256_and_si256(_mm256_srli_epi16(indices, 4), nibble);
            __m256i mapped = _mm256_shuffle_epi8(rows_[0], low);
            for (int row = 1; row < 16; ++row) {
                const __m256i here =
                    _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(row)));
                mapped = _mm256_blendv_epi8(mapped, _mm256_shuffle_epi8(rows_[row], low), here);
            }
            return mapped;
        }

    private:
        __m256i rows_[16];
    };

    MRV2PSD_TARGET_AVX2 static void MapAt(const Table& lookup, const std::uint8_t* in,
                                          std::uint64_t keep, std::uint8_t* out) {
        const __m256i indices = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        __m256i mapped = lookup.Map(indices);
        if (static_cast<std::uint32_t>(keep) != 0) {
            // Byte k gets byte k / 8 of the bits, then is set where its own bit of it is.
            const __m256i word =
                _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(keep)));
            const __m256i spread = _mm256_shuffle_epi8(
                word,
                _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303));
            const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
            const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
            mapped = _mm256_blendv_epi8(mapped, indices, set);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), mapped);
    }
};

// 64 bytes at a time.
struct Avx512Vector {
    static constexpr std::size_t kWidth = 64;
    using Table = Avx512ByteTable;

    MRV2PSD_TARGET_AVX512 static void MapAt(const Table& lookup, const std::uint8_t* in,
                                            std::uint64_t keep, std::uint8_t* out) {
        const __m512i indices = _mm512_loadu_si512(in);
        _mm512_storeu_si512(out, _mm512_mask_blend_epi8(keep, lookup.Map(indices), indices));
    }
};

// Flattened so that each level's vector functions are inlined where they run.
__attribute__((flatten)) MRV2PSD_TARGET_AVX2 void MapAvx2(const std::uint8_t* in, std::size_t count,
                                                          const std::uint8_t* table,
                                                          const std::uint64_t* keep,
                                                          std::uint8_t* out) {
    MapWide<Avx2Vector>(in, count, table, keep, out);
}
__attribute__((flatten)) MRV2PSD_TARGET_AVX512 void MapAvx512(const std::uint8_t* in,
                                                              std::size_t count,
                                                              const std::uint8_t* table,
                                                              const std::uint64_t* keep,
                                                              std::uint8_t* out) {
    MapWide<Avx512Vector>(in, count, table, keep, out);
}

constexpr auto kMap = LevelKernel<decltype(&MapPortable)>::X86(MapPortable, MapAvx2, MapAvx512);
#elif MRV2PSD_HAVE_WASM_VECTORS

// 16 bytes; the table as sixteen vectors of sixteen. A swizzle gives 0 for an index past 15, so
// each row, looked up by the index less the row's start, gives its bytes where the index falls
// in it and 0 elsewhere, and the rows' results are or-ed.
struct Simd128Vector {
    static constexpr std::size_t kWidth = 16;

    class Table {
    public:
        Table() = default;
        explicit Table(const std::uint8_t* table) {
            for (int row = 0; row < 16; ++row) rows_[row] = wasm_v128_load(table + 16 * row);
        }
        v128_t Map(v128_t indices) const {
            v128_t mapped = wasm_i8x16_swizzle(rows_[0], indices);
            for (int row = 1; row < 16; ++row) {
                const v128_t offset =
                    wasm_i8x16_sub(indices, wasm_i8x16_splat(static_cast<std::int8_t>(16 * row)));
                mapped = wasm_v128_or(mapped, wasm_i8x16_swizzle(rows_[row], offset));
            }
            return mapped;
        }

    private:
        v128_t rows_[16];
    };

    static void MapAt(const Table& lookup, const std::uint8_t* in, std::uint64_t keep,
                      std::uint8_t* out) {
        const v128_t indices = wasm_v128_load(in);
        v128_t mapped = lookup.Map(indices);
        if (static_cast<std::uint16_t>(keep) != 0) {
            // Byte k gets byte k / 8 of the bits, then is set where its own bit of it is.
            const v128_t spread =
                wasm_i8x16_swizzle(wasm_i16x8_splat(static_cast<std::int16_t>(keep)),
                                   wasm_i8x16_make(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
            const v128_t bit =
                wasm_i8x16_make(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
            const v128_t set = wasm_i8x16_eq(wasm_v128_and(spread, bit), bit);
            mapped = wasm_v128_bitselect(indices, mapped, set);
        }
        wasm_v128_store(out, mapped);
    }
};

void MapSimd128(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                const std::uint64_t* keep, std::uint8_t* out) {
    MapWide<Simd128Vector>(in, count, table, keep, out);
}
constexpr auto kMap = LevelKernel<decltype(&MapPortable)>::Wasm(MapPortable, MapSimd128);
#else
constexpr auto kMap = LevelKernel<decltype(&MapPortable)>::Portable(MapPortable);
#endif

}  // namespace

void MapBytes(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
              std::uint8_t* out) {
    (*kMap)(in, count, table, nullptr, out);
}

void MapBytesExcept(const std::uint8_t* in, std::size_t count, const std::uint8_t* table,
                    const std::uint64_t* keep, std::uint8_t* out) {
    (*kMap)(in, count, table, keep, out);
}

}  // namespace base
