#include "app/web/WebOutputSink.h"

#include <emscripten.h>

#include <cstring>
#include <new>

#include "base/Error.h"
#include "base/MemoryBudget.h"

namespace {

// How often the page hears of the write: often enough for a bar to move smoothly, rarely
// enough to cost nothing.
constexpr std::uint64_t kReportEvery = std::uint64_t{4} << 20;

// clang-format off
EM_JS(void, ReportWriteProgress, (double written, double total), {
    if (self.mrv2psdWriteProgress) self.mrv2psdWriteProgress(written, total);
});
// clang-format on

}  // namespace

WebOutputSink::WebOutputSink(std::uint64_t length) {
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
        ReportWriteProgress(static_cast<double>(position_), static_cast<double>(bytes_.size()));
    }
}
