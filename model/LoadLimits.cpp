/*
 * Holds a document against the caller's limits while it is read, with a running layer count.
 */
#include "model/LoadLimits.h"

namespace morva {

bool LoadLimits::BeyondSide(std::int32_t width, std::int32_t height) const {
    return pageSide > 0 && (width > pageSide || height > pageSide);
}

bool LoadLimits::CountLayers(std::uint64_t more) {
    // Added even past the limit, so that LayerReason can give the whole total.
    counted_ += more;
    return layers == 0 || counted_ <= layers;
}

std::string LoadLimits::LayerReason() const {
    if (layers == 0 || counted_ <= layers) return std::string();
    return std::to_string(counted_) + " layers > " + std::to_string(layers);
}

}  // namespace morva
