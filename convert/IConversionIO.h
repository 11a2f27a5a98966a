#pragma once

#include "model/Data.h"
#include "psd/PSDWriteOptions.h"
#include "swatch/Swatch.h"

namespace psd {
class IPSDLayerSource;
}  // namespace psd

namespace convert {

// Where one conversion's source comes from and where its output goes: a file beside the
// source for the dialog, bytes in memory and a discarded output for fuzzing.
class IConversionIO {
public:
    virtual ~IConversionIO() = default;
    // Fills the new, empty document, as Data::Load does: a document that does not load
    // throws morva::reader::LoadError.
    virtual void Load(morva::Data& data) = 0;
    // Called once the document is known to be convertible, before the palette is chosen: finds
    // the output's place (free for the swatch files beside it too when `swatches`) and tells
    // the user `notice` (one of the program's messages; nullptr when there is none) first.
    // Throws ConversionError with messages::kNoOutputPath when there is no place for the output.
    virtual void Prepare(const morva::Data& data, const char* notice, bool swatches) = 0;
    // Writes the laid-out document. Failures are thrown.
    virtual void Write(psd::IPSDLayerSource& layers, const psd::PSDWriteOptions& options) = 0;
    // The palettes as swatches, to be written beside the output and together with it; called
    // after a Prepare with `swatches` and before Write. An output that has no files beside it
    // ignores them. Throws what the swatch formats cannot hold.
    virtual void AddSwatches(const swatch::SwatchSet& /*palettes*/) {}
};

}  // namespace convert
