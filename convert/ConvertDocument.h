#pragma once

#include "convert/ConversionOptions.h"

namespace convert {

class IConversionIO;

// One file's conversion, whatever its source and output: loads the document, refuses full
// colour, lets `io` prepare the output, chooses the palette and writes the layers through `io`.
// A document that does not load throws the load's morva::reader::LoadError, another refusal
// ConversionError with its message; anything else that goes wrong (writing, the format's
// limits, memory) passes unchanged (DescribeFailure tells the user). The load and the output
// share one memory budget. `options` add to the plain file; the preview's composite is charged
// to the same budget. What `options` ask of the content is decided here and only here; `io` is
// told what concerns it (whether swatch files go beside the output).
void ConvertDocument(IConversionIO& io, const ConversionOptions& options = {});

}  // namespace convert
