#pragma once

#include <cstdint>

namespace psd {

class IPSDSink;

// A 4-byte big-endian block length that is only known once the block is written. The
// constructor writes a placeholder; Finish() pads the block, seeks back, writes the length
// (counting the padding) and returns to the end.
//
// Lives in the scope that writes the block. When that scope is left by an exception the
// destructor does nothing: the output is being abandoned, and a patch could only fail again
// or hide the first error. Every write error therefore surfaces from Finish() or from the
// writes themselves, never from a destructor.
class PSDLengthField {
public:
    // `alignment` (1, 2 or 4): the block, length field excluded, is padded with zero bytes
    // to a multiple of it.
    PSDLengthField(IPSDSink& sink, std::uint32_t alignment);
    ~PSDLengthField();
    PSDLengthField(const PSDLengthField&) = delete;
    PSDLengthField& operator=(const PSDLengthField&) = delete;

    // Pads and patches; returns the length written. Throws what the sink throws, and
    // PSDFormatError when the block has grown beyond 32 bits.
    std::uint32_t Finish();

private:
    IPSDSink& sink_;
    std::uint64_t position_;
    std::uint32_t alignment_;
    [[maybe_unused]] int exceptionsAtStart_;  // read only by the debug check
    bool finished_ = false;
};

}  // namespace psd
