/*
 * Reserves four bytes at construction and measures the block from the sink's position in Finish(),
 * which must therefore run while the sink stands at the block's end.
 */
#include "psd/PSDLengthField.h"

#include <cassert>
#include <exception>
#include <stdexcept>

#include "base/Error.h"
#include "psd/IPSDSink.h"
#include "psd/PSDBigEndian.h"
#include "psd/PSDFormatError.h"

namespace psd {

PSDLengthField::PSDLengthField(IPSDSink& sink, std::uint32_t alignment)
    : sink_(sink),
      position_(sink.Tell()),
      alignment_(alignment),
      exceptionsAtStart_(std::uncaught_exceptions()) {
    PutU32(sink_, 0);
}

// Comparing counts lets the check still work for a field built while another exception is
// unwinding.
PSDLengthField::~PSDLengthField() {
    // Leaving without Finish() is only legitimate while an exception abandons the output.
    assert(finished_ || std::uncaught_exceptions() > exceptionsAtStart_);
}

std::uint32_t PSDLengthField::Finish() {
    if (finished_) {
        throw base::Error("block length already written");
    }
    const std::uint64_t start = position_ + 4;
    std::uint64_t length = sink_.Tell() - start;
    // The outer modulo turns a full alignment into 0: at alignment 4, length 10 gets 2 bytes,
    // length 8 none.
    const std::uint64_t padding = (alignment_ - length % alignment_) % alignment_;
    PutZeros(sink_, padding);
    length += padding;
    if (length > UINT32_MAX) {
        throw PSDFormatError("block longer than 32 bits");
    }
    const std::uint64_t end = start + length;
    sink_.Seek(position_);
    PutU32(sink_, static_cast<std::uint32_t>(length));
    // Without this the next write would land on the block's own data.
    sink_.Seek(end);
    finished_ = true;
    return static_cast<std::uint32_t>(length);
}

}  // namespace psd
