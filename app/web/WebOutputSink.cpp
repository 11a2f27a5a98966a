#include "app/web/WebOutputSink.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/MemoryBudget.h"

namespace app::web {

WebOutputSink::WebOutputSink(std::uint64_t expected) {
    Reserve(expected);
}

void WebOutputSink::Reserve(std::uint64_t bytes) {
    if (bytes <= bytes_.capacity()) return;
    base::MemoryBudget::Charge(bytes - bytes_.capacity());
    // A 32-bit address space ends before some files the format allows.
    if (bytes > bytes_.max_size()) throw std::bad_alloc();
    bytes_.reserve(static_cast<std::size_t>(bytes));
}

void WebOutputSink::Write(const void* data, std::size_t size) {
    const std::uint64_t end = position_ + size;
    if (end > bytes_.capacity()) {
        // Past the expected length: grow by half again, not twice, in a tab's little memory.
        Reserve(std::max<std::uint64_t>(end, bytes_.capacity() + bytes_.capacity() / 2));
    }
    if (end > bytes_.size()) bytes_.resize(static_cast<std::size_t>(end));
    std::memcpy(bytes_.data() + position_, data, size);
    position_ = end;
}

std::vector<unsigned char>& WebOutputSink::Finish() {
    return bytes_;
}

}  // namespace app::web
