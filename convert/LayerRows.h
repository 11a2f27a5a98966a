#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace morva {
class Layer;
}

namespace convert {

// What a palette looks up to: per output channel, in the file's order, the byte each palette
// index becomes.
using ChannelTable = std::array<std::uint8_t, 256>;
using ChannelTables = std::array<ChannelTable, 4>;
constexpr std::size_t kRed = 0, kGreen = 1, kBlue = 2, kAlpha = 3;

// The palette indices of row y of `layer` that its store holds, of a row `width` wide:
// `covered` of them, the rest of the row is transparent. Null when the store holds none, or
// holds the row without bytes (a store the file left empty: its covered pixels are index 0).
const std::uint8_t* StoredRow(const morva::Layer& layer, std::int32_t y, std::int32_t width,
                              std::size_t& covered);

// Row y of `layer`, `width` wide, through `table` into `width` bytes at out.
void MapRow(const morva::Layer& layer, std::int32_t y, std::int32_t width,
            const ChannelTable& table, std::uint8_t* out);

}  // namespace convert
