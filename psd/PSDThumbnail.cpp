#include "psd/PSDThumbnail.h"

#include <algorithm>
#include <cstddef>

#include "psd/IPSDMergedImage.h"
#include "psd/IPSDSink.h"
#include "psd/PSDBigEndian.h"

#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace psd {

namespace {
constexpr std::uint16_t kThumbnailResourceId = 1036;
constexpr std::uint32_t kJpegRgbFormat = 1;
constexpr std::uint16_t kBitsPerPixel = 24;
constexpr std::uint32_t kResourceHeaderBytes = 28;
// Rows of the merged image read for one row of the thumbnail, at most.
constexpr std::uint32_t kRowsPerBox = 4;
// Above 90 the encoder keeps the colour at full resolution: pixel art's sharp colour edges
// smear when it is halved.
constexpr int kJpegQuality = 92;

std::uint32_t ScaledSide(std::uint32_t side, std::uint32_t longSide) {
    if (longSide <= kThumbnailMaxSide) return side;
    const std::uint64_t scaled =
        (std::uint64_t{side} * kThumbnailMaxSide + longSide / 2) / longSide;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, scaled));
}

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

PSDThumbnail::PSDThumbnail(IPSDMergedImage& image, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return;
    const std::uint32_t longSide = std::max(width, height);
    width_ = ScaledSide(width, longSide);
    height_ = ScaledSide(height, longSide);
    pixels_.resize(std::size_t{3} * width_ * height_);
    // Each thumbnail column's first column of the merged image and how many it takes, worked
    // out once rather than for every row and channel.
    std::vector<std::uint32_t> lefts(width_);
    std::vector<std::uint32_t> columns(width_);
    for (std::uint32_t tx = 0; tx < width_; ++tx) {
        const std::uint64_t left = std::uint64_t{tx} * width / width_;
        lefts[tx] = static_cast<std::uint32_t>(left);
        columns[tx] = static_cast<std::uint32_t>(
            std::max(left + 1, std::uint64_t{tx + 1} * width / width_) - left);
    }
    std::vector<std::uint32_t> sums(width_);
    for (std::uint32_t ty = 0; ty < height_; ++ty) {
        const std::uint64_t top = std::uint64_t{ty} * height / height_;
        const std::uint64_t rows =
            std::max<std::uint64_t>(1, std::uint64_t{ty + 1} * height / height_ - top);
        const auto samples = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, kRowsPerBox));
        for (std::size_t channel = 0; channel < 3; ++channel) {
            std::fill(sums.begin(), sums.end(), 0);
            for (std::uint32_t s = 0; s < samples; ++s) {
                // The middles of equal parts of the box.
                const auto y = static_cast<std::int32_t>(top + (2 * s + 1) * rows / (2 * samples));
                const std::uint8_t* row = image.Row(channel, y);
                for (std::uint32_t tx = 0; tx < width_; ++tx) {
                    const std::uint8_t* box = row + lefts[tx];
                    std::uint32_t sum = 0;
                    for (std::uint32_t x = 0; x < columns[tx]; ++x) sum += box[x];
                    sums[tx] += sum;
                }
            }
            for (std::uint32_t tx = 0; tx < width_; ++tx) {
                const std::uint64_t count = std::uint64_t{columns[tx]} * samples;
                pixels_[(std::size_t{ty} * width_ + tx) * 3 + channel] =
                    static_cast<std::uint8_t>((sums[tx] + count / 2) / count);
            }
        }
    }
}

// The resource block:
//
//   4    "8BIM"
//   2    resource id 1036
//   2    name: an empty Pascal string padded to an even length
//   4    data length
//   4    format: 1 (JPEG, RGB)
//   4+4  width, height
//   4    bytes per row of the unpacked image, padded to 4: (width * 24 + 31) / 32 * 4
//   4    its total size: bytes per row * height
//   4    the JFIF image's size
//   2+2  bits per pixel 24, planes 1
//   ..   the JFIF image
//   0..1 zero padding the data to an even length
void PSDThumbnail::WriteResource(IPSDSink& sink) const {
    if (pixels_.empty()) return;
    std::vector<std::uint8_t> jpeg;
    if (stbi_write_jpg_to_func(AppendBytes, &jpeg, static_cast<int>(width_),
                               static_cast<int>(height_), 3, pixels_.data(), kJpegQuality) == 0) {
        return;  // a file without a thumbnail is still a whole file
    }
    const std::uint32_t rowBytes = (width_ * kBitsPerPixel + 31) / 32 * 4;
    PutKey(sink, "8BIM");
    PutU16(sink, kThumbnailResourceId);
    PutU16(sink, 0);
    const auto dataBytes = static_cast<std::uint32_t>(kResourceHeaderBytes + jpeg.size());
    PutU32(sink, dataBytes);
    PutU32(sink, kJpegRgbFormat);
    PutU32(sink, width_);
    PutU32(sink, height_);
    PutU32(sink, rowBytes);
    PutU32(sink, rowBytes * height_);
    PutU32(sink, static_cast<std::uint32_t>(jpeg.size()));
    PutU16(sink, kBitsPerPixel);
    PutU16(sink, 1);
    sink.Write(jpeg.data(), jpeg.size());
    PutZeros(sink, dataBytes % 2);
}

}  // namespace psd
