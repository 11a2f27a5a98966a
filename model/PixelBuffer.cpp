#include "model/PixelBuffer.h"

#include <limits>
#include <string>

#include "base/MemoryBudget.h"
#include "reader/LoadError.h"

namespace morva {

namespace {

constexpr std::int64_t kMaxPixelBytes = std::numeric_limits<std::int32_t>::max();

// 0 for a depth the store does not know.
std::int32_t BytesPerPixel(int colorDepth) {
    switch (colorDepth) {
        case 1:
        case 4:
        case 8:
            return 1;  // a palette index, one whole byte even for 1 and 4 bits
        case 15:
        case 16:
        case 24:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

void AllocatePixels(PixelBuffer& buffer, std::int32_t width, std::int32_t height, int colorDepth,
                    bool charge) {
    const std::int32_t bytesPerPixel = BytesPerPixel(colorDepth);
    if (bytesPerPixel == 0) {
        throw reader::LoadError(reader::ReadResults::Failed,
                                "unknown colour depth " + std::to_string(colorDepth));
    }
    buffer.bytesPerPixel = bytesPerPixel;
    if (width <= 0 || height <= 0) {
        throw reader::LoadError(reader::ReadResults::Failed,
                                "a layer on a page of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels");
    }
    // Both factors are below 2^31, so their product fits in 64 bits; the total must also fit
    // the signed 32-bit size that the rest of the program uses for a pixel store.
    const std::int64_t pixelCount = static_cast<std::int64_t>(width) * height;
    if (pixelCount > kMaxPixelBytes / bytesPerPixel) {
        throw reader::LoadError(reader::ReadResults::Failed,
                                "a page of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels is too large for a layer");
    }
    if (charge) {
        base::MemoryBudget::ChargeForConversion(
            static_cast<std::uint64_t>(pixelCount * bytesPerPixel));
    }
    buffer.stored.reset();
    buffer.width = width;
    buffer.height = height;
}

}  // namespace morva
