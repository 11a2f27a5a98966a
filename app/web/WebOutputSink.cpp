#include "app/web/WebOutputSink.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/Error.h"
#include "base/MemoryBudget.h"

namespace {

// How often the page hears of the write: often enough for a bar to move smoothly, rarely
// enough to cost nothing.
constexpr std::uint64_t kReportEvery = std::uint64_t{4} << 20;

}  // namespace

WebOutputSink::WebOutputSink(std::uint64_t length, Progress progress)
    : progress_(std::move(progress)) {
    base::MemoryBudget::Charge(length);
    // A 32-bit address space ends before some files the format allows.
    if (length > bytes_.max_size()) throw std::bad_alloc();
    bytes_.resize(static_cast<std::size_t>(length));
}

void WebOutputSink::Write(const void* data, std::size_t size) {
    if (position_ > bytes_.size() || size > bytes_.size() - position_) {
        throw base::Error("the output is longer than announced");
    }
    std::memcpy(bytes_.data() + position_, data, size);
    position_ += size;
    if (position_ >= reported_ + kReportEvery || position_ == bytes_.size()) {
        reported_ = position_;
        if (progress_) progress_(position_, bytes_.size());
    }
}
