#include "model/PixelBuffer.h"

#include <limits>

#include "base/LargeBuffer.h"
#include "base/MemoryBudget.h"
#include "reader/BinaryReader.h"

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

bool AllocatePixels(PixelBuffer& buffer, std::int32_t width, std::int32_t height, int colorDepth) {
    const std::int32_t bytesPerPixel = BytesPerPixel(colorDepth);
    if (bytesPerPixel == 0) {
        return false;
    }
    buffer.bytesPerPixel = bytesPerPixel;
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Both factors are below 2^31, so their product fits in 64 bits; the total must also fit
    // the signed 32-bit size that the rest of the program uses for a pixel store.
    const std::int64_t pixelCount = static_cast<std::int64_t>(width) * height;
    if (pixelCount > kMaxPixelBytes / bytesPerPixel) {
        return false;
    }
    buffer.bytes.clear();
    buffer.width = width;
    buffer.height = height;
    return true;
}

std::size_t PixelBuffer::ByteCount() const {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
           static_cast<std::size_t>(bytesPerPixel);
}

const unsigned char* PixelBuffer::Row(std::int32_t y) const {
    // Untouched zero pages of the program's image: as many as the widest row at three bytes.
    static const unsigned char kZeroRow[std::size_t{65535} * 3] = {};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    if (bytes.empty()) return rowBytes <= sizeof kZeroRow ? kZeroRow : nullptr;
    return bytes.data() + static_cast<std::size_t>(y) * rowBytes;
}

void TakePixels(PixelBuffer& buffer, BinaryReader& source, std::uint32_t size) {
    if (size == 0 || size != buffer.ByteCount()) return;
    if (buffer.bytes.empty()) {
        // The one allocation of pixel bytes, once they are there to fill it. The budget's
        // refusal passes on with its reason.
        base::MemoryBudget::Charge(size);
        base::AssignZeroes(buffer.bytes, size);
    }
    source.ReadBytes(buffer.bytes.data(), size);
}

}  // namespace morva
