#pragma once

#include <cstdint>
#include <string>

class IPSDSink;

// The Unicode layer name block of a layer record ("luni"): the layer's whole name, which
// readers show instead of the Pascal name.
namespace psd {

// The block's size in the layer record, key and length field included.
std::uint64_t UnicodeNameBlockBytes(const std::u16string& name);

//   4        "8BIM"
//   4        "luni"
//   4        length: 4 + 2n rounded up to a multiple of 4
//   4        n, the count of UTF-16 code units
//   2n       the code units, big-endian (a character outside the BMP is a surrogate pair)
//   0 or 2   zero padding to the length
void WriteUnicodeNameBlock(IPSDSink& sink, const std::u16string& name);

}  // namespace psd
