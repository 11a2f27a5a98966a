#pragma once

// The chunk ids of `.mrv`, as the writer knows them. This table is kept apart from the
// reader's on purpose: the tests build their files from it and load them with the model, so a
// slip in either table shows as a failed test instead of agreeing with itself.
//
// Tests write `doc::kPage`, `page::kWidth`, ... after `using namespace mrvwriter::chunks;`;
// other code aliases the lists it uses (`namespace doc = mrvwriter::chunks::doc;`).

#include <cstdint>

namespace mrvwriter::chunks {

using Id = std::uint16_t;

// The top-level list of the payload.
namespace doc {
constexpr Id kColorDepth = 1000;        // u8
constexpr Id kImageOption = 1003;       // u8
constexpr Id kPageFixedPalette = 2002;  // u8, non-zero = true
constexpr Id kPage = 2003;              // list: one page
constexpr Id kPageIndex = 2004;         // i32
constexpr Id kColorCount = 3001;        // u16
constexpr Id kPalette = 3003;           // list: one palette
constexpr Id kPaletteIndex = 3004;      // i32
constexpr Id kDrawColorIndex = 3005;    // i32, low-order byte
constexpr Id kBackColorIndex = 3006;    // i32, low-order byte
constexpr Id kDrawColor = 3007;         // list: color::
constexpr Id kBackColor = 3008;         // list: color::
constexpr Id kFrameSystem = 4001;       // list: frameSystem::
}  // namespace doc

// A page's list.
namespace page {
constexpr Id kName = 1000;           // bytes
constexpr Id kId = 1001;             // i32
constexpr Id kItemFlag = 1002;       // u8
constexpr Id kWidth = 1005;          // u16
constexpr Id kHeight = 1006;         // u16
constexpr Id kPaletteId = 1007;      // i32
constexpr Id kPaletteIndex = 1008;   // i32
constexpr Id kPageOption = 2000;     // u8
constexpr Id kLayer = 2003;          // list: one layer
constexpr Id kLayerIndex = 2004;     // i32
constexpr Id kFrameValue = 3000;     // i32
constexpr Id kFrameFlag = 3001;      // u8
constexpr Id kFrameMode = 3002;      // u8
constexpr Id kFirstValue = 3003;     // i32, u8
constexpr Id kSecondValue = 3004;    // i32, u8
constexpr Id kPageFrameFlag = 3005;  // u8
}  // namespace page

// A layer's list.
namespace layer {
constexpr Id kName = 1000;            // bytes
constexpr Id kId = 1001;              // i32
constexpr Id kItemFlag = 1002;        // u8
constexpr Id kVisible = 1005;         // u8
constexpr Id kPixels = 1006;          // bytes, one per pixel
constexpr Id kLayerFlag = 1007;       // u8
constexpr Id kFrameValue = 2000;      // i32
constexpr Id kFrameFlag = 2001;       // u8
constexpr Id kFrameMode = 2002;       // u8
constexpr Id kLayerFrameFlag = 2003;  // u8
}  // namespace layer

// A palette's list.
namespace palette {
constexpr Id kId = 1001;          // i32
constexpr Id kItemFlag = 1002;    // u8
constexpr Id kColors = 1005;      // blue, green, red per entry
constexpr Id kFrameValue = 2000;  // i32
constexpr Id kFrameFlag = 2001;   // u8
constexpr Id kFrameMode = 2002;   // u8
}  // namespace palette

// The list of a draw or background colour.
namespace color {
constexpr Id kIndex = 1000;  // u8 palette index
constexpr Id kColor = 1001;  // blue, green, red
}  // namespace color

// The list of the frame coordinate system.
namespace frameSystem {
constexpr Id kKind = 1000;  // u8
}  // namespace frameSystem

}  // namespace mrvwriter::chunks
