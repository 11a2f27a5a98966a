#include "app/web/WebOutputSink.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "base/MemoryBudget.h"

namespace {

// How often the page hears of the write: often enough for a bar to move smoothly, rarely
// enough to cost nothing.
constexpr std::uint64_t kReportEvery = std::uint64_t{4} << 20;

}  // namespace

WebOutputSink::WebOutputSink(std::uint64_t expected, Progress progress)
    : expected_(std::max<std::uint64_t>(expected, 1)), progress_(std::move(progress)) {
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
    if (progress_ && position_ >= reported_ + kReportEvery) {
        reported_ = position_;
        progress_(position_, std::max(expected_, position_));
    }
}

std::vector<unsigned char>& WebOutputSink::Finish() {
    if (progress_) progress_(bytes_.size(), bytes_.size());
    return bytes_;
}
