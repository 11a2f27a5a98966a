#include "psd/PSDChannelEncoder.h"

#include <algorithm>

#include "base/Error.h"
#include "psd/IPSDSink.h"
#include "psd/PSDBigEndian.h"
#include "psd/PackBits.h"

namespace psd {

namespace {
// Packed rows gathered before the sink sees them: a channel of pixel art of 2048 x 2048
// packs to about 250 KB, written with its table in one go.
constexpr std::size_t kPackedBufferBytes = std::size_t{512} << 10;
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
    if (Packed()) {
        if (PackBitsBound(width_) > UINT16_MAX) {
            throw base::Error("row too long for a 16-bit byte count");
        }
        table_.resize(std::size_t{2} * height_ * (layout_ == Layout::MergedImage ? channels_ : 1));
    }
    if (layout_ == Layout::MergedImage) BeginTable();
}

void PSDChannelEncoder::BeginTable() {
    channelStart_ = sink_.Tell();
    tableWritten_ = false;
    tableRow_ = 0;
    // A packed table's compression code waits for its rows, to go out with them.
    if (!Packed()) {
        PutU16(sink_, static_cast<std::uint16_t>(PSDCompression::Raw));
    }
}

void PSDChannelEncoder::EndTable() {
    if (Packed()) {
        if (tableWritten_) {
            if (packedUsed_ > 0) sink_.Write(packed_.data(), packedUsed_);
            const std::uint64_t end = sink_.Tell();
            sink_.Seek(channelStart_ + 2);
            sink_.Write(table_.data(), table_.size());
            sink_.Seek(end);
        } else {
            PutU16(sink_, static_cast<std::uint16_t>(compression_));
            sink_.Write(table_.data(), table_.size());
            if (packedUsed_ > 0) sink_.Write(packed_.data(), packedUsed_);
        }
        packedUsed_ = 0;
    }
    lengths_.push_back(sink_.Tell() - channelStart_);
}

void PSDChannelEncoder::BeginPlane() {
    if (layout_ == Layout::LayerChannels) BeginTable();
}

void PSDChannelEncoder::EndPlane() {
    ++channel_;
    row_ = 0;
    if (layout_ == Layout::LayerChannels || channel_ == channels_) EndTable();
}

std::uint8_t* PSDChannelEncoder::PackedRoom() {
    const std::size_t bound = PackBitsBound(width_);
    if (packed_.size() - packedUsed_ < bound) {
        const std::size_t wanted = packedUsed_ + bound;
        if (wanted <= std::max(kPackedBufferBytes, bound)) {
            packed_.resize(std::max(wanted, std::min(kPackedBufferBytes, 2 * packed_.size())));
        } else {
            // Rows that do not pack small: the table is patched at the end instead.
            if (!tableWritten_) {
                PutU16(sink_, static_cast<std::uint16_t>(compression_));
                PutZeros(sink_, table_.size());
                tableWritten_ = true;
            }
            sink_.Write(packed_.data(), packedUsed_);
            packedUsed_ = 0;
        }
    }
    return packed_.data() + packedUsed_;
}

void PSDChannelEncoder::EndPackedRow(std::size_t size) {
    packedUsed_ += size;
    table_[tableRow_++] = static_cast<std::uint8_t>(size >> 8);
    table_[tableRow_++] = static_cast<std::uint8_t>(size);
}

void PSDChannelEncoder::EndRow() {
    if (++row_ == height_) EndPlane();
}

std::uint8_t* PSDChannelEncoder::BeginPackedRow() {
    if (!Packed()) throw base::Error("a packed row given for rows that are not packed");
    if (channel_ >= channels_) throw base::Error("more rows than the channels hold");
    if (row_ == 0) BeginPlane();
    return PackedRoom();
}

void PSDChannelEncoder::EndPackedRowChecked(std::size_t size) {
    if (size > PackBitsBound(width_)) throw base::Error("a packed row longer than its bound");
    EndPackedRow(size);
    EndRow();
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
                EndPackedRow(PackBitsEncode(rows + r * width_, width_, PackedRoom()));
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
        EndTable();
    }
    if (channel_ != channels_ || row_ != 0) {
        throw base::Error("channel data ended before its last row");
    }
    finished_ = true;
    return lengths_;
}

}  // namespace psd
