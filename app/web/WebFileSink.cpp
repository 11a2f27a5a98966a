#include "app/web/WebFileSink.h"

#include <algorithm>

namespace app::web {

void WebFileSink::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A piece that does not follow the gathered ones (the writer went back for a length) or
    // does not fit beside them sends those first, so that the file sees every piece in order.
    if (position_ != gatheredAt_ + gathered_.size() || gathered_.size() + size > kGatherBytes) {
        Finish();
    }
    if (size >= kGatherBytes) {
        file_.Write(bytes, size, position_);
    } else {
        if (gathered_.capacity() < kGatherBytes) gathered_.reserve(kGatherBytes);
        gathered_.insert(gathered_.end(), bytes, bytes + size);
    }
    position_ += size;
    length_ = std::max(length_, position_);
}

void WebFileSink::Finish() {
    if (!gathered_.empty()) file_.Write(gathered_.data(), gathered_.size(), gatheredAt_);
    gathered_.clear();
    gatheredAt_ = position_;
}

}  // namespace app::web
