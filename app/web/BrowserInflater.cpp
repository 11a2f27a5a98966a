#include "app/web/BrowserInflater.h"

#include <new>

#include "base/MemoryBudget.h"

namespace app::web {

unsigned char* BrowserInflater::Room(std::uint32_t size) {
    Clear();
    try {
        room_.resize(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return room_.data();
}

void BrowserInflater::Delivered(double count) {
    delivered_ = count;
}

void BrowserInflater::Clear() {
    base::LargeBytes().swap(room_);
    delivered_ = -1;
}

bool BrowserInflater::Inflate(std::istream&, std::uint32_t payloadSize,
                              base::LargeBytes& payload) const {
    // The same order as an inflater that allocates: an empty payload holds no chunk list, and
    // the budget is asked before the payload counts as the load's.
    if (payloadSize == 0) {
        return false;
    }
    base::MemoryBudget::Charge(payloadSize);
    if (delivered_ != payloadSize || room_.size() != payloadSize) {
        return false;
    }
    payload.swap(room_);
    return true;
}

}  // namespace app::web
