/*
 * Turns rows into channel data, with each packed table in one of three states: gathering rows in
 * packed_, streaming them behind a zeroed table that is patched later, or going out raw. A packed
 * row first gets space from PackedRoom, which may flush the buffer or change the state, and then
 * EndPackedRow records its size in table_. BeginPlane and EndPlane open and close a table per
 * plane for layer channels, while the merged image keeps one open from the constructor to its last
 * plane. Finish comes last, once, and refuses a partial plane.
 */
#include "psd/PSDChannelEncoder.h"

#include <algorithm>
#include <cstring>

#include "base/Error.h"
#include "psd/IPSDSink.h"
#include "psd/PSDBigEndian.h"
#include "psd/PackBits.h"

namespace psd {

namespace {
// Packed rows gathered before the sink sees them: a channel of pixel art of 2048 x 2048
// packs to about 250 KB, written with its table in one go.
constexpr std::size_t kPackedBufferBytes = std::size_t{512} << 10;
// The most gathered while rows that pack a little have not yet shown that packing wins: a
// channel 30000 wide that packs to half is decided within 8 MB.
constexpr std::size_t kUndecidedBufferBytes = std::size_t{16} << 20;
// Unpacked rows gathered before the sink sees them.
constexpr std::size_t kUnpackedChunkBytes = std::size_t{256} << 10;

// Unpacks the PackBits row of `size` bytes at `in` into the `width` bytes at `out`.
void UnpackRow(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t width) {
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < size) {
        // A header of 2 copies the next 3 bytes, one of -2 repeats the next byte 3 times, and -128
        // stands alone and yields nothing.
        const auto header = static_cast<std::int8_t>(in[i++]);
        if (header == -128) continue;
        const std::size_t count = header >= 0 ? std::size_t(header) + 1 : std::size_t(1 - header);
        const std::size_t from = header >= 0 ? count : 1;
        // Stops before a copy would read past the packed bytes or write past the row.
        if (size - i < from || width - o < count) break;
        if (header >= 0) {
            std::memcpy(out + o, in + i, count);
        } else {
            std::memset(out + o, in[i], count);
        }
        i += from;
        o += count;
    }
    if (i != size || o != width) throw base::Error("a packed row that is not its width");
}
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
        // EndPackedRow stores each size in two bytes, so the worst case has to fit before any row
        // comes.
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
    raw_ = false;
    tableRow_ = 0;
    // A packed table's compression code waits for its rows, to go out with them.
    if (!Packed()) {
        PutU16(sink_, static_cast<std::uint16_t>(PSDCompression::Raw));
    }
}

void PSDChannelEncoder::EndTable() {
    if (Packed()) {
        const std::uint64_t rows = table_.size() / 2;
        if (raw_) {
            // Every row is out.
        } else if (!tableWritten_ && table_.size() + packedUsed_ > rows * width_) {
            // The table counts against packing: 100 rows of 10 bytes need 200 bytes of table, so
            // packed rows totalling 800 stay packed, while 801 are unpacked here and written raw.
            PutU16(sink_, static_cast<std::uint16_t>(PSDCompression::Raw));
            WriteUnpacked(packed_.data(), 0, rows);
        } else if (tableWritten_) {
            if (packedUsed_ > 0) sink_.Write(packed_.data(), packedUsed_);
            const std::uint64_t end = sink_.Tell();
            // Skips the two-byte compression code to overwrite the zeros with the real counts. The
            // sink must then return to the end, because the length below and the next channel's
            // start are both taken from Tell.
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
        // Doubles the buffer up to 512 KB, so that small channels stay small and growth takes few
        // reallocations.
        if (wanted <= std::max(kPackedBufferBytes, bound)) {
            packed_.resize(std::max(wanted, std::min(kPackedBufferBytes, 2 * packed_.size())));
        } else if (tableWritten_) {
            // Emptying the buffer makes enough room: a bound is at most 65535 and wanted has
            // passed 512 KB, so the bytes already held exceed one bound.
            sink_.Write(packed_.data(), packedUsed_);
            packedUsed_ = 0;
        } else {
            DecideFullBuffer(bound);
        }
    }
    return packed_.data() + packedUsed_;
}

void PSDChannelEncoder::DecideFullBuffer(std::size_t bound) {
    const std::uint64_t rows = table_.size() / 2;
    const std::uint64_t done = tableRow_ / 2;
    // Charges each row still to come at its full bound. Once the placeholder is out the table can
    // no longer turn raw, so this must hold for the worst rows.
    if (table_.size() + packedUsed_ + (rows - done) * bound <= rows * width_) {
        // Packed it stays smaller whatever comes: the table is patched at the end.
        PutU16(sink_, static_cast<std::uint16_t>(compression_));
        PutZeros(sink_, table_.size());
        tableWritten_ = true;
        sink_.Write(packed_.data(), packedUsed_);
        packedUsed_ = 0;
    } else if (2 * done + packedUsed_ >= done * width_ || packed_.size() >= kUndecidedBufferBytes) {
        // Rows so far saved nothing, or the buffer has reached its limit. For 1000 rows of 600
        // bytes, the table takes 2000, so 598000 packed bytes or more count as no saving.
        SwitchToRaw();
    } else {
        packed_.resize(
            std::max(packedUsed_ + bound, std::min(kUndecidedBufferBytes, 2 * packed_.size())));
    }
}

void PSDChannelEncoder::SwitchToRaw() {
    PutU16(sink_, static_cast<std::uint16_t>(PSDCompression::Raw));
    // Covers just the rows whose sizes are in table_; the row that asked for room is not packed
    // yet and will land at the start of the emptied buffer.
    WriteUnpacked(packed_.data(), 0, tableRow_ / 2);
    packedUsed_ = 0;
    raw_ = true;
}

void PSDChannelEncoder::WriteUnpacked(const std::uint8_t* packed, std::size_t firstRow,
                                      std::size_t rows) {
    // A width of 1000 gives 262 rows per write. The division relies on width_ not being zero,
    // which Packed() ensures for callers.
    const std::size_t chunkRows = std::max<std::size_t>(1, kUnpackedChunkBytes / width_);
    unpacked_.resize(std::min(rows, chunkRows) * width_);
    std::size_t gathered = 0;
    for (std::size_t row = firstRow; row < firstRow + rows; ++row) {
        // Table bytes 1 and 44 give a size of 300, which is also the step to the next packed row.
        const std::size_t size = std::size_t{table_[2 * row]} << 8 | table_[2 * row + 1];
        UnpackRow(packed, size, unpacked_.data() + gathered * width_, width_);
        packed += size;
        if (++gathered == chunkRows) {
            sink_.Write(unpacked_.data(), gathered * width_);
            gathered = 0;
        }
    }
    if (gathered > 0) sink_.Write(unpacked_.data(), gathered * width_);
}

void PSDChannelEncoder::EndPackedRow(std::size_t size) {
    table_[tableRow_++] = static_cast<std::uint8_t>(size >> 8);
    table_[tableRow_++] = static_cast<std::uint8_t>(size);
    if (raw_) {
        // The row is unpacked at once and packedUsed_ stays put, so the next one overwrites it.
        WriteUnpacked(packed_.data() + packedUsed_, tableRow_ / 2 - 1, 1);
        return;
    }
    packedUsed_ += size;
}

void PSDChannelEncoder::EndRow() {
    if (++row_ == height_) EndPlane();
}

std::uint8_t* PSDChannelEncoder::BeginPackedRow() {
    if (!Packed()) throw base::Error("a packed row given for rows that are not packed");
    if (channel_ >= channels_) throw base::Error("more rows than the channels hold");
    // Has to precede PackedRoom, which relies on the table state that BeginTable resets for a
    // layer's channel.
    if (row_ == 0) BeginPlane();
    return PackedRoom();
}

void PSDChannelEncoder::EndPackedRowChecked(std::size_t size) {
    // Checked before the size enters table_, where anything above 16 bits would be cut off.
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
        // With a height of 10, row_ at 8 and a count of 5, two rows finish this plane and three
        // begin the next.
        const std::size_t inPlane = std::min<std::size_t>(count, height_ - row_);
        if (empty_) {
            // Rows of no bytes: nothing to write.
        } else if (compression_ == PSDCompression::Raw) {
            sink_.Write(rows, inPlane * width_);
        } else {
            std::size_t r = 0;
            for (; r < inPlane && !raw_; ++r) {
                // PackedRoom may switch to raw while making room. This row is then still packed
                // and unpacked again by EndPackedRow, and the loop ends so that the rest go out
                // directly.
                EndPackedRow(PackBitsEncode(rows + r * width_, width_, PackedRoom()));
            }
            if (r < inPlane) sink_.Write(rows + r * width_, (inPlane - r) * width_);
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
    // Without channels EndPlane never runs, so the table opened by the constructor is closed here.
    if (layout_ == Layout::MergedImage && channels_ == 0) {
        EndTable();
    }
    // EndPlane sets row_ back to 0, so any other value means a plane was left partly written.
    if (channel_ != channels_ || row_ != 0) {
        throw base::Error("channel data ended before its last row");
    }
    finished_ = true;
    return lengths_;
}

}  // namespace psd
