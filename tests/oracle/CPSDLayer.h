#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oracle/CPSDLayerChannel.h"
#include "psd/PSDLayerKind.h"
#include "psd/PSDRect.h"

class CPSDLayer {
public:
    // Replaces the channel records by four built from `pixels`: ids 0, 1, 2, -1.
    void BuildChannels();

    psd::PSDRect rect;
    std::vector<unsigned char> pixels;  // width * height * 4: blue, green, red, alpha
    psd::PSDLayerKind kind = psd::PSDLayerKind::Normal;
    std::uint8_t visible = 1;
    std::string name;  // bytes as given; the writer keeps at most 255
    std::vector<std::shared_ptr<CPSDLayerChannel>> channels;
};
