#include "psd/PackBits.h"

#include "psd/RowRuns.h"

namespace psd {

std::size_t PackBitsEncode(const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
    RowRuns runs;
    runs.AddBytes(in, size);
    runs.EndRow();
    return runs.Encode(0, nullptr, out);
}

}  // namespace psd
