/*
 * Reads a byte stream as four records, each a two-byte compression code and then a plane, and
 * feeds whole rows to encoder_. The position within a record is kept in members between calls, so
 * a Write may end anywhere, even inside a code or a row. Finish is for one call after the last
 * byte, since the encoder refuses a second.
 */
#include "psd/PSDEncodingSink.h"

#include <algorithm>

#include "base/Error.h"

namespace psd {

PSDEncodingSink::PSDEncodingSink(IPSDSink& out, PSDCompression compression, std::uint32_t width,
                                 std::uint32_t height)
    : encoder_(out, compression, PSDChannelEncoder::Layout::LayerChannels, width, height,
               kChannels),
      width_(width),
      height_(height),
      row_(width) {}

void PSDEncodingSink::EndRecord() {
    ++record_;
    codeBytes_ = 0;
    rows_ = 0;
}

void PSDEncodingSink::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    consumed_ += size;
    while (size > 0) {
        if (record_ >= kChannels) {
            throw base::Error("layer source wrote channel data of the wrong length");
        }
        if (codeBytes_ < 2) {
            if (*bytes != 0) throw base::Error("layer source wrote a compressed channel");
            ++bytes;
            --size;
            if (++codeBytes_ < 2) continue;
            // A record without pixels is complete with its code; no plane byte will come to end it
            // further down.
            if (width_ == 0 || height_ == 0) {
                encoder_.WriteRows(row_.data(), height_);  // rows of no bytes, if any
                EndRecord();
            }
            continue;
        }
        // With a width of 100, a write of 250 bytes passes two rows on and keeps 50 bytes in row_,
        // which the next write's first 50 complete.
        if (rowFill_ > 0 || size < width_) {
            const std::size_t take = std::min<std::size_t>(size, width_ - rowFill_);
            std::copy(bytes, bytes + take, row_.begin() + static_cast<std::ptrdiff_t>(rowFill_));
            rowFill_ += take;
            bytes += take;
            size -= take;
            if (rowFill_ < width_) continue;
            encoder_.WriteRows(row_.data(), 1);
            rowFill_ = 0;
            ++rows_;
        } else {
            // Whole rows straight from the source's buffer: the usual case, bands of rows.
            const std::size_t rows = std::min<std::size_t>(size / width_, height_ - rows_);
            // Stops at the plane's end, because the next record's code may follow in the same
            // buffer.
            encoder_.WriteRows(bytes, rows);
            bytes += rows * width_;
            size -= rows * width_;
            rows_ += static_cast<std::uint32_t>(rows);
        }
        if (rows_ == height_) EndRecord();
    }
}

void PSDEncodingSink::Seek(std::uint64_t) {
    throw base::Error("layer source moved within its channel data");
}

const std::vector<std::uint64_t>& PSDEncodingSink::Finish() {
    if (record_ != kChannels) {
        throw base::Error("layer source wrote channel data of the wrong length");
    }
    return encoder_.Finish();
}

}  // namespace psd
