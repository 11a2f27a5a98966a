#include "app/web/WebFileSink.h"

#include <algorithm>

namespace app::web {

void WebFileSink::Write(const void* data, std::size_t size) {
    file_.Write(data, size, position_);
    position_ += size;
    length_ = std::max(length_, position_);
}

}  // namespace app::web
