#include "model/LoadLimits.h"

namespace morva {

void LoadLimits::CheckSide(const char* what, std::int32_t pixels) const {
    if (pageSide > 0 && pixels > pageSide) {
        throw Exceeded(std::string(what) + " " + std::to_string(pixels) + " > " +
                       std::to_string(pageSide));
    }
}

void LoadLimits::CountLayers(std::uint64_t more) {
    counted_ += more;
    if (layers > 0 && counted_ > layers) {
        throw Exceeded(std::to_string(counted_) + " layers > " + std::to_string(layers));
    }
}

}  // namespace morva
