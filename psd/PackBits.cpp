#include "psd/PackBits.h"

#include <cstring>
#include <memory>

#include "base/ByteWords.h"
#include "base/VectorLevel.h"

#if MRV2PSD_HAVE_X86_VECTORS
#include <immintrin.h>
#endif
#if MRV2PSD_HAVE_WASM_VECTORS
#include <wasm_simd128.h>
#endif

namespace psd {

namespace {

namespace words = base::words;
constexpr std::size_t kMaxPacket = 128;

// A row's equal neighbours as bits, 64 positions a word: bit i is set where byte i equals
// byte i + 1. Every decision of the encoding is made from these bits alone (a run is a stretch
// of set bits, three equal bytes are two set bits in a row), so the encoding steps from one
// packet to the next by scanning words, never bytes, and without waiting on the bytes' loads.
class NeighbourBits {
public:
    NeighbourBits(const std::uint64_t* equal, std::size_t size)
        : equal_(equal), size_(size), words_((size + 63) / 64) {}

    // Where the run of the byte at `at` (< size) ends: the first byte after it that differs.
    std::size_t RunEnd(std::size_t at) const {
        std::size_t word = at / 64;
        std::uint64_t differs = ~equal_[word] & (~std::uint64_t{0} << (at % 64));
        // The bit of the row's last byte is clear: the scan stops there at the latest.
        while (differs == 0) differs = ~equal_[++word];
        return word * 64 + Lowest(differs) + 1;
    }

    // The first position from `at` where three equal bytes start, or the row's size.
    std::size_t TripleStart(std::size_t at) const {
        if (at >= size_) return size_;
        std::size_t word = at / 64;
        std::uint64_t triples = Triples(word) & (~std::uint64_t{0} << (at % 64));
        while (triples == 0) {
            if (++word == words_) return size_;
            triples = Triples(word);
        }
        return word * 64 + Lowest(triples);
    }

private:
    // Bit i set where bytes i, i + 1 and i + 2 are equal.
    std::uint64_t Triples(std::size_t word) const {
        const std::uint64_t next =
            (equal_[word] >> 1) | (word + 1 < words_ ? equal_[word + 1] << 63 : 0);
        return equal_[word] & next;
    }
    static std::size_t Lowest(std::uint64_t word) { return words::LowestSetBit(word); }

    const std::uint64_t* equal_;
    std::size_t size_;
    std::size_t words_;  // of `equal_`
};

// Equal neighbours and literal copies, eight bytes at a time in a 64-bit word.
struct WordLoops {
    static void EqualNeighbours(const std::uint8_t* in, std::size_t size, std::uint64_t* bits) {
        constexpr std::uint64_t kGather = 0x0102040810204080;  // byte k's bit 0 to bit 56 + k
        const std::size_t words = (size + 63) / 64;
        for (std::size_t word = 0; word < words; ++word) bits[word] = 0;
        std::size_t at = 0;
        for (; at + 9 <= size; at += 8) {
            const std::uint64_t equal =
                words::EqualBytes(words::Load(in + at), words::Load(in + at + 1)) * kGather >> 56;
            bits[at / 64] |= equal << (at % 64);
        }
        for (; at + 1 < size; ++at) {
            if (in[at] == in[at + 1]) bits[at / 64] |= std::uint64_t{1} << (at % 64);
        }
    }
    static void Copy(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
        std::memcpy(out, in, count);
    }
};

#if MRV2PSD_HAVE_X86_VECTORS

// The same 32 bytes at a time, the row's last ones a word at a time.
struct Avx2Loops {
    // Bit k set where in[k] equals in[k + 1], for 32 bytes.
    MRV2PSD_TARGET_AVX2 static std::uint64_t Equal32(const std::uint8_t* in) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 1));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, next)));
    }
    MRV2PSD_TARGET_AVX2 static void EqualNeighbours(const std::uint8_t* in, std::size_t size,
                                                    std::uint64_t* bits) {
        std::size_t at = 0;
        for (; at + 65 <= size; at += 64)
            bits[at / 64] = Equal32(in + at) | Equal32(in + at + 32) << 32;
        if (at < size) WordLoops::EqualNeighbours(in + at, size - at, bits + at / 64);
    }
    static void Copy(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
        std::memcpy(out, in, count);
    }
};

// The same 64 bytes at a time; a row's last bytes are read through a mask, never past its end.
struct Avx512Loops {
    MRV2PSD_TARGET_AVX512 static __mmask64 First(std::size_t count) {
        return _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count < 64 ? count : 64));
    }
    MRV2PSD_TARGET_AVX512 static void EqualNeighbours(const std::uint8_t* in, std::size_t size,
                                                      std::uint64_t* bits) {
        std::size_t at = 0;
        for (; at + 65 <= size; at += 64) {
            bits[at / 64] = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(in + at),
                                                   _mm512_loadu_si512(in + at + 1));
        }
        if (at < size) {
            // The last byte has no neighbour: its bit stays clear.
            const __mmask64 pairs = First(size - at - 1);
            bits[at / 64] =
                _mm512_mask_cmpeq_epi8_mask(pairs, _mm512_maskz_loadu_epi8(pairs, in + at),
                                            _mm512_maskz_loadu_epi8(pairs, in + at + 1));
        }
    }
    MRV2PSD_TARGET_AVX512 static void Copy(const std::uint8_t* in, std::size_t count,
                                           std::uint8_t* out) {
        const __mmask64 low = First(count);
        _mm512_mask_storeu_epi8(out, low, _mm512_maskz_loadu_epi8(low, in));
        if (count > 64) {
            const __mmask64 high = First(count - 64);
            _mm512_mask_storeu_epi8(out + 64, high, _mm512_maskz_loadu_epi8(high, in + 64));
        }
    }
};

#elif MRV2PSD_HAVE_WASM_VECTORS

// The same 16 bytes at a time, the row's last ones a word at a time.
struct Simd128Loops {
    // Bits k set where in[k] equals in[k + 1], for 16 bytes.
    static std::uint64_t Equal16(const std::uint8_t* in) {
        return wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(in), wasm_v128_load(in + 1)));
    }
    static void EqualNeighbours(const std::uint8_t* in, std::size_t size, std::uint64_t* bits) {
        std::size_t at = 0;
        for (; at + 65 <= size; at += 64) {
            bits[at / 64] = Equal16(in + at) | Equal16(in + at + 16) << 16 |
                            Equal16(in + at + 32) << 32 | Equal16(in + at + 48) << 48;
        }
        if (at < size) WordLoops::EqualNeighbours(in + at, size - at, bits + at / 64);
    }
    static void Copy(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
        std::memcpy(out, in, count);
    }
};

#endif

// Sets bit `at` of `headers`, when there are any.
inline void Mark(std::uint64_t* headers, std::size_t at) {
    if (headers != nullptr) headers[at / 64] |= std::uint64_t{1} << (at % 64);
}

// `count` bytes as literal packets of 128 and the rest, from out[written] on; returns the new
// `written`.
template <typename Loops>
std::size_t PutLiterals(const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                        std::size_t written, std::uint64_t* headers) {
    while (count > 0) {
        const std::size_t packet = count < kMaxPacket ? count : kMaxPacket;
        Mark(headers, written);
        out[written++] = static_cast<std::uint8_t>(packet - 1);
        Loops::Copy(in, packet, out + written);
        written += packet;
        in += packet;
        count -= packet;
    }
    return written;
}

// Rows alternate between literal stretches and runs. A stretch ends where three equal bytes
// start, and is copied whole, which keeps dithered rows (a byte's run a pixel) about as cheap
// as copying them. A run becomes repeat packets of 128, its last byte a literal when one is
// left over; a run of two becomes a repeat only where no literal packet is open, at the start
// and right after a repeat.
template <typename Loops>
std::size_t Encode(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                   std::uint64_t* headers) {
    if (headers != nullptr) std::memset(headers, 0, PackBitsHeaderWords(size) * 8);
    if (size == 0) return 0;
    // The row's bits, on the stack for rows of up to 32768 bytes.
    constexpr std::size_t kStackWords = 512;
    std::uint64_t stackBits[kStackWords];
    std::unique_ptr<std::uint64_t[]> heapBits;
    std::uint64_t* bits = stackBits;
    if ((size + 63) / 64 > kStackWords) {
        heapBits = std::make_unique<std::uint64_t[]>((size + 63) / 64);
        bits = heapBits.get();
    }
    Loops::EqualNeighbours(in, size, bits);
    const NeighbourBits neighbours(bits, size);

    std::size_t written = 0;
    std::size_t at = 0;
    std::size_t literal = 0;  // start of the open literal stretch; `at` when none is open
    while (at < size) {
        std::size_t run = at;
        if (literal == at) {
            if (neighbours.RunEnd(at) - at < 2) run = neighbours.TripleStart(at + 1);
        } else {
            run = neighbours.TripleStart(at);
        }
        written = PutLiterals<Loops>(in + literal, run - literal, out, written, headers);
        if (run == size) return written;
        const std::uint8_t value = in[run];
        std::size_t length = neighbours.RunEnd(run) - run;
        at = run + length;
        for (; length >= 2; length -= length < kMaxPacket ? length : kMaxPacket) {
            const std::size_t packet = length < kMaxPacket ? length : kMaxPacket;
            Mark(headers, written);
            out[written++] = static_cast<std::uint8_t>(257 - packet);  // -(packet - 1) as a byte
            out[written++] = value;
        }
        literal = at - length;  // the byte a run of 128s left over opens a literal stretch
    }
    return PutLiterals<Loops>(in + literal, at - literal, out, written, headers);
}

std::size_t EncodePortable(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                           std::uint64_t* headers) {
    return Encode<WordLoops>(in, size, out, headers);
}

#if MRV2PSD_HAVE_X86_VECTORS
// Flattened so that the wide loops are inlined where they run.
__attribute__((flatten)) MRV2PSD_TARGET_AVX2 std::size_t EncodeAvx2(const std::uint8_t* in,
                                                                    std::size_t size,
                                                                    std::uint8_t* out,
                                                                    std::uint64_t* headers) {
    return Encode<Avx2Loops>(in, size, out, headers);
}
__attribute__((flatten)) MRV2PSD_TARGET_AVX512 std::size_t EncodeAvx512(const std::uint8_t* in,
                                                                        std::size_t size,
                                                                        std::uint8_t* out,
                                                                        std::uint64_t* headers) {
    return Encode<Avx512Loops>(in, size, out, headers);
}
constexpr auto kEncode =
    base::LevelKernel<decltype(&EncodePortable)>::X86(EncodePortable, EncodeAvx2, EncodeAvx512);
#elif MRV2PSD_HAVE_WASM_VECTORS
std::size_t EncodeSimd128(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                          std::uint64_t* headers) {
    return Encode<Simd128Loops>(in, size, out, headers);
}
constexpr auto kEncode =
    base::LevelKernel<decltype(&EncodePortable)>::Wasm(EncodePortable, EncodeSimd128);
#else
constexpr auto kEncode = base::LevelKernel<decltype(&EncodePortable)>::Portable(EncodePortable);
#endif

}  // namespace

std::size_t PackBitsEncode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
    return PackBitsEncodeMarked(in, size, out, nullptr);
}

std::size_t PackBitsEncodeMarked(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                 std::uint64_t* headers) {
    return (*kEncode)(in, size, out, headers);
}

}  // namespace psd
