/*
 * A rectangle held as edges; sizes are 64-bit differences, so extreme edges cannot overflow and
 * inverted ones give negatives.
 */
#pragma once

#include <cstdint>

namespace psd {

struct PSDRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int64_t Width() const { return std::int64_t{right} - left; }
    std::int64_t Height() const { return std::int64_t{bottom} - top; }
};

}  // namespace psd
