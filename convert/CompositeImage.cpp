/*
 * Composes one channel of one row per call. Row starts from white and, for each layer that reaches
 * the row, has StoredRow tell how many pixels exist, looks their values up with MapRow and lays
 * them down through BlendRow. BlendRow copies opaque values and sends the others to kBlend, whose
 * portable and vector forms fall back on the same arithmetic in Over. The row buffers are members
 * reused by each call, so a returned row holds only until the next call and one object serves one
 * caller at a time.
 */
#include "convert/CompositeImage.h"

#include <cstring>
#include <utility>

#include "base/MemoryBudget.h"
#include "base/VectorLevel.h"

#if MRV2PSD_HAVE_X86_VECTORS
#include <immintrin.h>
#endif
#if MRV2PSD_HAVE_WASM_VECTORS
#include <wasm_simd128.h>
#endif

namespace convert {

namespace {
constexpr std::uint8_t kWhite = 255;
constexpr std::uint64_t kOpaqueWord = ~std::uint64_t{0};
// One bit per byte: multiplied by 0xFF, each set bit fills its own byte without carrying into the
// next.
constexpr std::uint64_t kLowBits = 0x0101010101010101;

// Adding 127 before the division rounds to nearest: source 200 over 101 at alpha 128 is 38427 /
// 255 = 150.7 and gives 151, where plain truncation gives 150. The two early returns equal what
// the formula yields and only save the division.
std::uint8_t Over(std::uint8_t source, std::uint8_t below, unsigned alpha) {
    if (alpha == 255) return source;
    if (alpha == 0) return below;
    return static_cast<std::uint8_t>((source * alpha + below * (255 - alpha) + 127) / 255);
}

// Lays `count` values over `out`, each with its alpha. Pixel art is mostly opaque pixels and the
// transparent background: eight pixels whose alphas are all 0 or 255 are a selection by mask,
// without arithmetic.
void BlendPortable(const std::uint8_t* values, const std::uint8_t* alpha, std::size_t count,
                   std::uint8_t* out) {
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t mask;
        // memcpy because the pointers need not be aligned to eight. Byte order does not matter:
        // alphas, values and output are loaded the same way.
        std::memcpy(&mask, alpha + x, 8);
        if (mask == 0) continue;
        if (mask == kOpaqueWord) {
            std::memcpy(out + x, values + x, 8);
        } else if (((mask >> 7) & kLowBits) * 0xFF == mask) {
            // The test above holds when each alpha equals its own top bit spread over the byte.
            // 0x80 would spread to 0xFF and 0x7F to 0, so such alphas fail it and go to the
            // arithmetic below.
            std::uint64_t above, below;
            std::memcpy(&above, values + x, 8);
            std::memcpy(&below, out + x, 8);
            below = (above & mask) | (below & ~mask);
            std::memcpy(out + x, &below, 8);
        } else {
            // A single partial alpha sends its whole group of eight here; Over still returns early
            // for the 0 and 255 among them.
            for (std::size_t k = x; k < x + 8; ++k) out[k] = Over(values[k], out[k], alpha[k]);
        }
    }
    for (; x < count; ++x) out[x] = Over(values[x], out[x], alpha[x]);
}

// The same a vector at a time: Vector::SelectAt lays the vector's values over `out` when every
// alpha is 0 or 255, and says whether it did; the others blend byte by byte.
template <typename Vector>
inline void BlendWide(const std::uint8_t* values, const std::uint8_t* alpha, std::size_t count,
                      std::uint8_t* out) {
    constexpr std::size_t kWidth = Vector::kWidth;
    std::size_t x = 0;
    for (; x + kWidth <= count; x += kWidth) {
        // A SelectAt that returns false must have left `out` untouched, since the loop below
        // blends from it.
        if (Vector::SelectAt(values + x, alpha + x, out + x)) continue;
        for (std::size_t k = x; k < x + kWidth; ++k) out[k] = Over(values[k], out[k], alpha[k]);
    }
    // The tail shorter than a vector, so no load reaches past `count`: with 32-byte vectors and
    // 100 values, three vectors take 96 and the last 4 go here.
    BlendPortable(values + x, alpha + x, count - x, out + x);
}

#if MRV2PSD_HAVE_X86_VECTORS
struct Avx2Select {
    static constexpr std::size_t kWidth = 32;
    MRV2PSD_TARGET_AVX2 static bool SelectAt(const std::uint8_t* values, const std::uint8_t* alpha,
                                             std::uint8_t* out) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha));
        const __m256i opaque = _mm256_cmpeq_epi8(a, _mm256_set1_epi8(-1));
        const __m256i clear = _mm256_cmpeq_epi8(a, _mm256_setzero_si256());
        // One bit per byte: -1 is all 32 set, meaning each alpha is either 0 or 255.
        if (_mm256_movemask_epi8(_mm256_or_si256(opaque, clear)) != -1) return false;
        // Wholly transparent: `out` is right already, so the loads and the store are saved.
        if (_mm256_testz_si256(opaque, opaque)) return true;
        const __m256i above = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
        const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_blendv_epi8(below, above, opaque));
        return true;
    }
};

struct Avx512Select {
    static constexpr std::size_t kWidth = 64;
    MRV2PSD_TARGET_AVX512 static bool SelectAt(const std::uint8_t* values,
                                               const std::uint8_t* alpha, std::uint8_t* out) {
        const __m512i a = _mm512_loadu_si512(alpha);
        const __mmask64 opaque = _mm512_cmpeq_epi8_mask(a, _mm512_set1_epi8(-1));
        const __mmask64 clear = _mm512_cmpeq_epi8_mask(a, _mm512_setzero_si512());
        if ((opaque | clear) != ~std::uint64_t{0}) return false;
        // The masked store writes the opaque bytes alone, so `out` is not read and a wholly
        // transparent vector needs no case of its own.
        _mm512_mask_storeu_epi8(out, opaque, _mm512_loadu_si512(values));
        return true;
    }
};

// Flattening pulls BlendWide and SelectAt into a function built for the vector target. BlendWide
// has no such target itself, so SelectAt could not be inlined there and would cost a call per
// vector.
__attribute__((flatten)) MRV2PSD_TARGET_AVX2 void BlendAvx2(const std::uint8_t* values,
                                                            const std::uint8_t* alpha,
                                                            std::size_t count, std::uint8_t* out) {
    BlendWide<Avx2Select>(values, alpha, count, out);
}
__attribute__((flatten)) MRV2PSD_TARGET_AVX512 void BlendAvx512(const std::uint8_t* values,
                                                                const std::uint8_t* alpha,
                                                                std::size_t count,
                                                                std::uint8_t* out) {
    BlendWide<Avx512Select>(values, alpha, count, out);
}
constexpr auto kBlend =
    base::LevelKernel<decltype(&BlendPortable)>::X86(BlendPortable, BlendAvx2, BlendAvx512);
#elif MRV2PSD_HAVE_WASM_VECTORS
struct Simd128Select {
    static constexpr std::size_t kWidth = 16;
    static bool SelectAt(const std::uint8_t* values, const std::uint8_t* alpha, std::uint8_t* out) {
        const v128_t a = wasm_v128_load(alpha);
        const v128_t opaque = wasm_i8x16_eq(a, wasm_i8x16_splat(-1));
        const v128_t clear = wasm_i8x16_eq(a, wasm_i8x16_splat(0));
        // The comparisons give 0 or -1 per byte, so all_true on their union means no alpha lies
        // between 0 and 255.
        if (!wasm_i8x16_all_true(wasm_v128_or(opaque, clear))) return false;
        if (!wasm_v128_any_true(opaque)) return true;
        wasm_v128_store(out,
                        wasm_v128_bitselect(wasm_v128_load(values), wasm_v128_load(out), opaque));
        return true;
    }
};
void BlendSimd128(const std::uint8_t* values, const std::uint8_t* alpha, std::size_t count,
                  std::uint8_t* out) {
    BlendWide<Simd128Select>(values, alpha, count, out);
}
constexpr auto kBlend =
    base::LevelKernel<decltype(&BlendPortable)>::Wasm(BlendPortable, BlendSimd128);
#else
constexpr auto kBlend = base::LevelKernel<decltype(&BlendPortable)>::Portable(BlendPortable);
#endif
}  // namespace

CompositeImage::CompositeImage(std::int32_t width, std::vector<Layer> layers)
    : layers_(std::move(layers)) {
    const auto bytes = static_cast<std::size_t>(width);
    // Charged before the three buffers are allocated: a width of 2048 charges 6144 bytes.
    base::MemoryBudget::Charge(std::uint64_t{3} * bytes);
    row_.resize(bytes);
    values_.resize(bytes);
    alpha_.resize(bytes);
}

const std::uint8_t* CompositeImage::Row(std::size_t channel, std::int32_t y) {
    // The buffer still holds the row of the previous call, and blending reads what is below.
    std::memset(row_.data(), kWhite, row_.size());
    for (const Layer& layer : layers_) {
        if (y >= layer.height) continue;
        std::size_t covered = 0;
        StoredRow(*layer.indices, y, layer.width, covered);
        if (covered == 0) continue;  // the rest of a row is transparent
        MapRow(*layer.indices, y, layer.width, (*layer.tables)[channel], values_.data());
        // Null tells BlendRow to copy, which spares an opaque layer the second lookup and the
        // blend.
        const std::uint8_t* alpha = nullptr;
        if (!layer.opaque) {
            MapRow(*layer.indices, y, layer.width, (*layer.tables)[kAlpha], alpha_.data());
            alpha = alpha_.data();
        }
        // `covered` rather than the layer's width: pixels past the store must leave what lies
        // below, and an opaque layer passes no alpha that would say so.
        BlendRow(values_.data(), alpha, covered);
    }
    return row_.data();
}

void CompositeImage::BlendRow(const std::uint8_t* values, const std::uint8_t* alpha,
                              std::size_t count) {
    std::uint8_t* out = row_.data();
    if (alpha == nullptr) {
        std::memcpy(out, values, count);
        return;
    }
    (*kBlend)(values, alpha, count, out);
}

}  // namespace convert
