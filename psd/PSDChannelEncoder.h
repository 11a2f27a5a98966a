#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/LargeBuffer.h"
#include "psd/PSDCompression.h"

namespace psd {

class IPSDSink;

// Writes channel image data as its rows are produced, so that no plane needs to be held:
// raw rows as they come, or PackBits rows behind the table of their 16-bit byte counts. The
// packed rows of a table are gathered and written once, behind their table, while they fit in
// a buffer of a few hundred kilobytes (pixel art packs small); past that the table is written
// as a placeholder and patched once the rows it covers are written.
//
// Packing never makes data larger than raw: each table carries its own compression code, so
// one whose packed form would be larger is written raw instead (small, narrow or noisy
// planes). Gathered rows are compared exactly. Rows that outgrow the buffer are streamed packed
// only once the rows still to come cannot make them larger than raw, even if none of them
// packs; they are written raw from there on when the rows so far saved nothing, or when they
// outgrow a larger buffer still undecided.
//
// Two layouts: a layer's channels each start with their own compression code and table; the
// merged image has one compression code and one table for the rows of all its channels. A
// channel without pixels is the two bytes of compression 0 alone, as readers expect of the
// empty channels of group markers.
class PSDChannelEncoder {
public:
    enum class Layout { LayerChannels, MergedImage };

    // `channels` planes of `height` rows of `width` bytes, written from the sink's position.
    PSDChannelEncoder(IPSDSink& sink, PSDCompression compression, Layout layout,
                      std::uint32_t width, std::uint32_t height, std::size_t channels);
    PSDChannelEncoder(const PSDChannelEncoder&) = delete;
    PSDChannelEncoder& operator=(const PSDChannelEncoder&) = delete;

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

    // `rows` whole rows, `width` bytes apart, continuing where the last call ended: all rows
    // of the first plane, then of the next. Throws base::Error past the last row.
    void WriteRows(const std::uint8_t* rows, std::size_t count);

    // The next row, packed by `pack` into the room it is given (PackBitsBound(width) bytes),
    // which returns the bytes it wrote: with PackBits compression and rows of at least one byte
    // only. For rows whose packing is known without laying them out.
    template <typename Pack>
    void WritePackedRow(Pack&& pack) {
        EndPackedRowChecked(pack(BeginPackedRow()));
    }

    // Completes the data; throws base::Error unless every row was written. Returns each
    // channel's length in the file (its compression code included, for a layer's channels).
    const std::vector<std::uint64_t>& Finish();

private:
    bool Packed() const { return compression_ != PSDCompression::Raw && !empty_; }
    void BeginPlane();
    void EndPlane();
    void BeginTable();
    void EndTable();
    // Room for one more packed row; writes out what the buffer holds when it is full.
    std::uint8_t* PackedRoom();
    void EndPackedRow(std::size_t size);
    // WritePackedRow's halves: the room for the row, and its end with the row's size checked.
    std::uint8_t* BeginPackedRow();
    void EndPackedRowChecked(std::size_t size);
    void EndRow();
    // What to do with gathered rows that fill the buffer: stream them packed, go on raw, or
    // gather more.
    void DecideFullBuffer(std::size_t bound);
    // Writes the compression code of raw data and the gathered rows unpacked; later rows of the
    // table go out raw.
    void SwitchToRaw();
    // Unpacks `rows` gathered rows from `packed` to the sink.
    void WriteUnpacked(const std::uint8_t* packed, std::size_t firstRow, std::size_t rows);

    IPSDSink& sink_;
    PSDCompression compression_;
    Layout layout_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::size_t channels_;
    bool empty_;

    std::size_t channel_ = 0;          // the plane being written
    std::uint32_t row_ = 0;            // its next row
    std::uint64_t channelStart_ = 0;   // file position of the compression code
    bool tableWritten_ = false;        // the table's placeholder and rows are in the sink
    bool raw_ = false;                 // the table's rows go out raw: packing would grow them
    std::vector<std::uint8_t> table_;  // big-endian row byte counts, as written
    std::size_t tableRow_ = 0;         // next entry of table_
    base::LargeBytes packed_;          // PackBits rows waiting for the sink
    std::size_t packedUsed_ = 0;
    std::vector<std::uint8_t> unpacked_;  // rows on their way out raw
    std::vector<std::uint64_t> lengths_;
    bool finished_ = false;
};

}  // namespace psd
