#include "psd/IndexRowPacks.h"

#include <algorithm>

#include "base/MapBytes.h"
#include "base/NeighbourMerges.h"
#include "psd/PackBits.h"

namespace psd {

namespace {

// Makes room for `more` items past `used`, doubling: the vectors are reused for layer after
// layer, so they grow a few times and then stay.
template <typename Items>
void Room(Items& items, std::size_t used, std::size_t more) {
    if (items.size() - used < more) items.resize(std::max(2 * items.size(), used + more));
}

}  // namespace

void IndexRowPacks::Add(const std::uint8_t* indices, std::size_t size,
                        const std::uint8_t* const* tables, std::size_t tableCount) {
    // A cleared set of rows may be given the same tables holding another layer's lookups; the
    // merges keep what they learnt when the entries are the same.
    if (rows_.empty() || !std::equal(tables, tables + tableCount, tables_.begin(), tables_.end())) {
        tables_.assign(tables, tables + tableCount);
        merges_.Use(tables, tableCount);
        constant_ = 0;
        for (std::size_t t = 0; t < tableCount; ++t) {
            const bool constant = std::all_of(tables[t], tables[t] + 256,
                                              [&](std::uint8_t b) { return b == tables[t][0]; });
            constant_ |= constant ? 1u << t : 0;
        }
        constantSize_ = 0;
    }
    if (constant_ != 0 && size != constantSize_) PackConstantRows(size);
    Room(packed_, packedUsed_, PackBitsBound(size));
    Room(headers_, headersUsed_, PackBitsHeaderWords(size));
    const std::size_t packed = PackBitsEncodeMarked(indices, size, packed_.data() + packedUsed_,
                                                    headers_.data() + headersUsed_);
    rows_.push_back(Row{packedUsed_, packed, headersUsed_, merges_.Apart(indices, size)});
    packedUsed_ += packed;
    headersUsed_ += PackBitsHeaderWords(size);
}

void IndexRowPacks::PackConstantRows(std::size_t size) {
    std::vector<std::uint8_t> row(size);
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        if ((constant_ >> t & 1) == 0) continue;
        std::fill(row.begin(), row.end(), tables_[t][0]);
        constantRows_[t].resize(PackBitsBound(size));
        constantRows_[t].resize(PackBitsEncode(row.data(), size, constantRows_[t].data()));
    }
    constantSize_ = size;
}

std::size_t IndexRowPacks::Pack(std::size_t row, const std::uint8_t* indices, std::size_t size,
                                std::size_t t, std::uint8_t* mapped, std::uint8_t* out) const {
    if ((constant_ >> t & 1) != 0 && size == constantSize_) {
        std::copy(constantRows_[t].begin(), constantRows_[t].end(), out);
        return constantRows_[t].size();
    }
    const Row& packed = rows_[row];
    if ((packed.apart >> t & 1) != 0) {
        base::MapBytesExcept(packed_.data() + packed.packed, packed.size, tables_[t],
                             headers_.data() + packed.headers, out);
        return packed.size;
    }
    base::MapBytes(indices, size, tables_[t], mapped);
    return PackBitsEncode(mapped, size, out);
}

}  // namespace psd
