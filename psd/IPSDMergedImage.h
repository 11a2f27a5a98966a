#pragma once

#include <cstddef>
#include <cstdint>

namespace psd {

// The merged image's pixels (the composite that viewers and thumbnails show), asked for once
// every layer's channel data is written: red, green and blue planes of the document's size.
class IPSDMergedImage {
public:
    virtual ~IPSDMergedImage() = default;
    // Row y of plane `channel` (0 red, 1 green, 2 blue): the document's width in bytes, valid
    // until the next call.
    virtual const std::uint8_t* Row(std::size_t channel, std::int32_t y) = 0;
};

}  // namespace psd
