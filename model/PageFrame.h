/*
 * Adds a page's own frame fields; each value shares one chunk with its Set flag.
 */
#pragma once

#include <cstdint>

#include "model/Frame.h"

namespace morva {

class PageFrame : public Frame {
public:
    std::int32_t firstValue = 0;
    bool firstValueSet = false;
    std::int32_t secondValue = 0;
    bool secondValueSet = false;
    bool pageFrameFlag = true;
};

}  // namespace morva
