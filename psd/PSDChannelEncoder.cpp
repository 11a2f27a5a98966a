#include "psd/PSDChannelEncoder.h"

#include <algorithm>

#include "base/Error.h"
#include "psd/IPSDSink.h"
#include "psd/PSDBigEndian.h"
#include "psd/PackBits.h"

namespace psd {

namespace {
// PackBits output is gathered up to this size before it goes to the sink: packed rows of
// pixel art are often a few bytes each.
constexpr std::size_t kPackedBufferBytes = std::size_t{64} << 10;
}  // namespace

PSDChannelEncoder::PSDChannelEncoder(IPSDSink& sink, PSDCompression compression, Layout layout,
                                     std::uint32_t width, std::uint32_t height,
                                     std::size_t channels)
    : sink_(sink),
      compression_(compression),
      layout_(layout),
      width_(width),
      height_(height),
      channels_(channels),
      empty_(width == 0 || height == 0 || channels == 0) {
    if (compression_ == PSDCompression::Rle && !empty_) {
        if (PackBitsBound(width_) > UINT16_MAX) {
            throw base::Error("row too long for a 16-bit byte count");
        }
        packed_.resize(std::max(kPackedBufferBytes, PackBitsBound(width_)));
        table_.resize(std::size_t{2} * height_ * (layout_ == Layout::MergedImage ? channels_ : 1));
    }
    channelStart_ = sink_.Tell();
    if (layout_ == Layout::MergedImage) {
        PutU16(sink_, static_cast<std::uint16_t>(empty_ ? PSDCompression::Raw : compression_));
        if (!table_.empty()) {
            tableStart_ = sink_.Tell();
            PutZeros(sink_, table_.size());
        }
    }
}

void PSDChannelEncoder::BeginPlane() {
    if (layout_ != Layout::LayerChannels) return;
    channelStart_ = sink_.Tell();
    PutU16(sink_, static_cast<std::uint16_t>(empty_ ? PSDCompression::Raw : compression_));
    if (!table_.empty()) {
        tableStart_ = sink_.Tell();
        tableRow_ = 0;
        PutZeros(sink_, table_.size());
    }
}

void PSDChannelEncoder::FlushPacked() {
    if (packedUsed_ > 0) sink_.Write(packed_.data(), packedUsed_);
    packedUsed_ = 0;
}

void PSDChannelEncoder::EndPlane() {
    ++channel_;
    row_ = 0;
    const bool tableDone = layout_ == Layout::LayerChannels || channel_ == channels_;
    if (!tableDone) return;
    FlushPacked();
    const std::uint64_t end = sink_.Tell();
    if (!table_.empty()) {
        sink_.Seek(tableStart_);
        sink_.Write(table_.data(), table_.size());
        sink_.Seek(end);
    }
    lengths_.push_back(end - channelStart_);
}

void PSDChannelEncoder::WriteRows(const std::uint8_t* rows, std::size_t count) {
    while (count > 0) {
        if (channel_ >= channels_) {
            throw base::Error("more rows than the channels hold");
        }
        if (row_ == 0) BeginPlane();
        const std::size_t inPlane = std::min<std::size_t>(count, height_ - row_);
        if (empty_) {
            // Rows of no bytes: nothing to write.
        } else if (compression_ == PSDCompression::Raw) {
            sink_.Write(rows, inPlane * width_);
        } else {
            for (std::size_t r = 0; r < inPlane; ++r) {
                if (packed_.size() - packedUsed_ < PackBitsBound(width_)) FlushPacked();
                const std::size_t size =
                    PackBitsEncode(rows + r * width_, width_, packed_.data() + packedUsed_);
                packedUsed_ += size;
                table_[tableRow_++] = static_cast<std::uint8_t>(size >> 8);
                table_[tableRow_++] = static_cast<std::uint8_t>(size);
            }
        }
        rows += inPlane * width_;
        count -= inPlane;
        row_ += static_cast<std::uint32_t>(inPlane);
        if (row_ == height_) EndPlane();
    }
}

const std::vector<std::uint64_t>& PSDChannelEncoder::Finish() {
    if (finished_) throw base::Error("channel data already finished");
    // Planes of no rows get no WriteRows call: they are complete as they begin.
    while (height_ == 0 && channel_ < channels_) {
        BeginPlane();
        EndPlane();
    }
    if (layout_ == Layout::MergedImage && channels_ == 0) {
        lengths_.push_back(sink_.Tell() - channelStart_);
    }
    if (channel_ != channels_ || row_ != 0) {
        throw base::Error("channel data ended before its last row");
    }
    finished_ = true;
    return lengths_;
}

}  // namespace psd
