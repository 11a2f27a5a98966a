/*
 * Maps one row of a layer's palette indices to output bytes through a 256-entry table, with zeros
 * for the pixels the layer's store does not reach.
 */
#include "convert/LayerRows.h"

#include <algorithm>
#include <cstring>

#include "base/MapBytes.h"
#include "model/Layer.h"

namespace convert {

const std::uint8_t* StoredRow(const morva::Layer& layer, std::int32_t y, std::int32_t width,
                              std::size_t& covered) {
    const morva::PixelBuffer& store = layer.pixels;
    covered = 0;
    if (store.bytesPerPixel != 1 || y >= store.height) return nullptr;
    // A row 100 wide over a store 80 wide gives 80. This stays set even if Row returns null, so
    // MapRow can tell an empty store (table[0]) from a missing row (all zeros).
    covered = static_cast<std::size_t>(std::min(width, store.width));
    return store.Row(y);
}

void MapRow(const morva::Layer& layer, std::int32_t y, std::int32_t width,
            const ChannelTable& table, std::uint8_t* out) {
    std::size_t covered = 0;
    const std::uint8_t* source = StoredRow(layer, y, width, covered);
    if (source == nullptr) {
        // A store the file left empty: every covered pixel is index 0.
        std::memset(out, table[0], covered);
        std::memset(out + covered, 0, static_cast<std::size_t>(width) - covered);
        return;
    }
    base::MapBytes(source, covered, table.data(), out);
    std::memset(out + covered, 0, static_cast<std::size_t>(width) - covered);
}

}  // namespace convert
