#pragma once

#include <cstdint>
#include <string>

class IPSDSink;

// Big-endian fields of a Photoshop file, written straight to a sink.
namespace psd {
void PutU8(IPSDSink& sink, std::uint8_t value);
void PutU16(IPSDSink& sink, std::uint16_t value);
void PutU32(IPSDSink& sink, std::uint32_t value);
// A signature or key: the 4 characters as they are.
void PutKey(IPSDSink& sink, const char (&key)[5]);
// `count` zero bytes, from a small shared block of zeros however large the count.
void PutZeros(IPSDSink& sink, std::uint64_t count);
}  // namespace psd
