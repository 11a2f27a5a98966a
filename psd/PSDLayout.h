#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "psd/IPSDLayerSource.h"
#include "psd/PSDRect.h"

namespace psd {

// The lengths of the parts of a file, from the layer headers alone: what the writer checks
// against the format's limits, and what callers reserve or count before the writer runs.

// Every layer has four channels (red, green, blue, alpha).
constexpr std::uint16_t kLayerChannelCount = 4;
// The compression code before each channel's data.
constexpr std::uint64_t kCompressionBytes = 2;
// The most bytes of a name the record's Pascal string holds.
constexpr std::size_t kMaxNameBytes = 255;

// The bytes of the name the record keeps: all of it up to 255, a longer one cut after its last
// whole character of code page 932 within 255 (254 when the 255th byte starts a character).
std::size_t NameBytes(const std::string* name);
// The Pascal string of `nameBytes` bytes with its padding to a multiple of 4.
std::uint64_t NameFieldBytes(std::size_t nameBytes);
// The layer's record, Unicode name block and section divider setting included.
std::uint64_t LayerRecordBytes(const IPSDLayerSource::LayerHeader& header);

// The pixels of `rect`. An inverted rectangle counts as empty (the writer refuses it before
// this matters).
std::uint64_t LayerPixels(const PSDRect& rect);
// One raw channel of `rect`: its compression code and plane.
std::uint64_t RawChannelBytes(const PSDRect& rect);
// A layer's four raw channels.
std::uint64_t RawLayerChannelBytes(const PSDRect& rect);
// Every layer's raw channels: what a source writes in all.
std::uint64_t RawChannelBytes(const IPSDLayerSource& source);
// The whole file with raw channels and a raw merged image. Only meaningful for a source the
// format can hold (CheckPSDLimits).
std::uint64_t RawFileLength(const IPSDLayerSource& source);

}  // namespace psd
