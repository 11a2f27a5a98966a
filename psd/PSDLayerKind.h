#pragma once

#include <cstdint>

namespace psd {

// The section divider types of the "lsct" block, stored unchanged.
enum class PSDLayerKind : std::int32_t {
    Normal = 0,          // a pixel layer; no section divider block
    OpenFolder = 1,      // opens a group and carries its name
    SectionDivider = 3,  // closes a group
};

}  // namespace psd
