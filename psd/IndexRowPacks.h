#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/LargeBuffer.h"
#include "base/NeighbourMerges.h"

namespace psd {

// Rows of palette indices packed once (PackBits), for the channels they look up to. A channel's
// row packs as its indices' packed row looked up wherever its table keeps the row's different
// neighbours apart: the packed bytes go through the table with their header bytes kept as they
// are (PackBitsEncodeMarked marks them, base::MapBytesExcept keeps them), which costs a pass
// over the packed bytes instead of a packing. Where the table makes two neighbours equal, the
// row is packed from its looked-up bytes.
class IndexRowPacks {
public:
    // Forgets every row; keeps the memory.
    void Clear() {
        rows_.clear();
        tables_.clear();
        packedUsed_ = 0;
        headersUsed_ = 0;
    }
    std::size_t Rows() const { return rows_.size(); }
    // The memory the rows take.
    std::size_t Bytes() const {
        return packed_.size() + headers_.size() * sizeof(std::uint64_t) +
               rows_.capacity() * sizeof(Row);
    }

    // Packs the `size` indices at `indices` as the next row, to be looked up through each of
    // `tableCount` tables (up to base::NeighbourMerges::kMostTables, 256 entries each).
    void Add(const std::uint8_t* indices, std::size_t size, const std::uint8_t* const* tables,
             std::size_t tableCount);

    // Row `row`, whose indices are the `size` bytes at `indices` (those given to Add), looked up
    // through table `t` of those given to Add and packed into `out` (PackBitsBound(size)
    // bytes); `mapped` is `size` bytes of room. Returns the bytes written: those of
    // PackBitsEncode of the row as looked up.
    std::size_t Pack(std::size_t row, const std::uint8_t* indices, std::size_t size, std::size_t t,
                     std::uint8_t* mapped, std::uint8_t* out) const;

private:
    struct Row {
        std::size_t packed;   // first byte in packed_
        std::size_t size;     // packed bytes
        std::size_t headers;  // first word in headers_
        unsigned apart;       // bit t: table t keeps the row's runs
    };
    // A row that a table maps to one byte packs the same whatever its indices (an opaque
    // layer's alpha): packed once for the rows' size.
    void PackConstantRows(std::size_t size);

    std::vector<const std::uint8_t*> tables_;
    base::NeighbourMerges merges_;  // of tables_
    unsigned constant_ = 0;         // bit t: table t has one byte for every index
    std::size_t constantSize_ = 0;  // the row size constantRows_ are packed for
    std::vector<std::uint8_t> constantRows_[base::NeighbourMerges::kMostTables];
    std::vector<Row> rows_;
    // Grown a few times and then reused layer after layer; on huge pages and not cleared when
    // grown, since every byte is written before it is read.
    base::LargeBytes packed_;
    std::size_t packedUsed_ = 0;
    std::vector<std::uint64_t, base::LargeAllocator<std::uint64_t>> headers_;
    std::size_t headersUsed_ = 0;
};

}  // namespace psd
