#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/OutputFileOptions.h"
#include "psd/PSDWriteOptions.h"

namespace psd {

class IPSDLayerSource;

constexpr std::int32_t kPSDMaxSide = 30000;   // version 1 files; readers refuse larger sides
constexpr std::size_t kPSDMaxLayers = 32767;  // the count is a positive signed 16-bit value

class IPSDSink;

// Throws PSDFormatError when `pixels` is not a side the format holds (0 to 30000), telling
// which `side` it is: "width 40000 > 30000".
void CheckPSDSide(const std::string& side, std::int32_t pixels);

// Throws PSDFormatError when the format cannot hold the document: a side outside 0 to 30000,
// more than 32767 layers, an inverted layer rectangle, or a channel, the layer info or the
// layer and mask section longer than 32 bits (with RLE, as long as rows that do not compress
// would make them), a row too long for its 16-bit byte count. Writes nothing. Once the
// document has passed, `options` say so (limitsChecked), and neither this nor the writer
// checks it again: a caller that must refuse before it takes memory or a place for the output
// checks first, and the check still runs once.
void CheckPSDLimits(const IPSDLayerSource& source, PSDWriteOptions& options);

// Writes a version 1, RGB, 8-bit Photoshop document: by default raw channels and an all-black
// merged image. Checks the format's limits (PSDFormatError) before writing a byte, unless
// `options` say they were.
void WritePSD(IPSDSink& sink, IPSDLayerSource& source, const PSDWriteOptions& options = {});

// The one way to a file: writes `source` to `path` through a temporary file beside it that is
// moved into place only when complete and never replaces an existing file. The format's
// limits are checked (unless `writeOptions` say they were) before any file-system call. Every
// failure throws (base::Error), and leaves neither `path` nor the temporary behind.
// `writeOptions` choose the compression and the merged image.
void WritePSDFile(std::string path, IPSDLayerSource& source, base::OutputFileOptions options = {},
                  const PSDWriteOptions& writeOptions = {});

}  // namespace psd
