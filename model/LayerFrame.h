/*
 * Adds the flag that a layer reads from its chunk 2003.
 */
#pragma once

#include "model/Frame.h"

namespace morva {

class LayerFrame : public Frame {
public:
    bool layerFrameFlag = false;
};

}  // namespace morva
