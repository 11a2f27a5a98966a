#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "model/DrawBackColor.h"
#include "model/FrameCoordinateSystem.h"
#include "model/Items.h"
#include "model/LoadLimits.h"
#include "model/Page.h"
#include "model/Palette.h"
#include "reader/Decompress.h"
#include "reader/IChunkSerializable.h"
#include "reader/IInflater.h"
#include "reader/LoadError.h"

namespace morva {

// One source document. Filled once by Load; the model itself does no I/O.
class Data : public reader::IChunkSerializable {
public:
    Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    // The outcome a LoadError carries.
    using ReadResults = reader::ReadResults;

    // Fills the document, or throws reader::LoadError: what went wrong (the outcome and the
    // reason in a few English words), running out of memory or past the memory budget
    // included, which end the load as Failed. Anything else that escapes is a fault of the
    // program and passes unchanged. The document must be newly constructed; it is not cleared
    // on failure. The payload is inflated by `inflater`: the fastest this build has, or a
    // host's own (a browser inflates it for the page). The default is named at the call, never
    // in the loader, so that the page's build, which has no inflater of its own, links without
    // one.
    void Load(const std::string& path,
              const reader::IInflater& inflater = reader::DefaultInflater());
    // The same over an open stream standing at the file's first byte (tests, fuzzing, the page).
    void Load(std::istream& file, const reader::IInflater& inflater);
    // The same, `inflater` null for the fastest this build has.
    void Load(std::istream& file, const reader::IInflater* inflater = nullptr) {
        Load(file, inflater != nullptr ? *inflater : reader::DefaultInflater());
    }

    // True when the document or any page stores three bytes per pixel.
    bool IsFullColor() const;
    // The depth that makes it so, the document's before the pages'; 0 when none does.
    int FullColorDepth() const;

    void ReadChunk(reader::BinaryReader& reader, std::uint16_t id, std::uint32_t size) override;

    std::uint8_t colorDepth = 0;
    std::uint8_t imageOption = 0;
    bool pageFixedPalette = false;
    Items<Page> pages;
    std::int32_t pageIndex = 0;
    std::int32_t colorCount = 0;
    Items<Palette> palettes;
    std::int32_t paletteIndex = 0;
    DrawBackColor drawColor;
    DrawBackColor backColor;
    FrameCoordinateSystem frameCoordinateSystem;
    // Set before Load by a caller that cannot use more.
    LoadLimits limits;
};

}  // namespace morva
