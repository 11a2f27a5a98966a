#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oracle/CPSDLayer.h"
#include "psd/PSDLayerKind.h"
#include "psd/PSDRect.h"

// An in-memory Photoshop document: a size and its layers, bottom-most first.
class CPSDDocument {
public:
    // Appends a layer with zeroed pixels above all earlier ones. Throws PSDFormatError for an
    // inverted rectangle or a pixel buffer of 2^31 bytes or more.
    std::shared_ptr<CPSDLayer> AddLayer(const psd::PSDRect& rect, psd::PSDLayerKind kind,
                                        std::uint8_t visible, std::string name);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::shared_ptr<CPSDLayer>> layers;
};
