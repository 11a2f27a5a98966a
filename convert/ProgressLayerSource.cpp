#include "convert/ProgressLayerSource.h"

#include <algorithm>
#include <utility>

#include "psd/IPSDSink.h"
#include "psd/PSDLayout.h"

namespace convert {

namespace {

// Counts what passes through on its way to the real sink, and tells `passed` the total.
class CountingSink final : public psd::IPSDSink {
public:
    CountingSink(psd::IPSDSink& sink, std::function<void(std::uint64_t)> passed)
        : sink_(sink), passed_(std::move(passed)) {}

    void Write(const void* data, std::size_t size) override {
        sink_.Write(data, size);
        written_ += size;
        passed_(written_);
    }
    std::uint64_t Tell() override { return sink_.Tell(); }
    void Seek(std::uint64_t position) override { sink_.Seek(position); }

private:
    psd::IPSDSink& sink_;
    std::function<void(std::uint64_t)> passed_;
    std::uint64_t written_ = 0;
};

}  // namespace

ProgressLayerSource::ProgressLayerSource(psd::IPSDLayerSource& source, Amount amount, Told told)
    : source_(source), amount_(amount), told_(std::move(told)) {
    for (std::size_t i = 0; i < source.LayerCount(); ++i) total_ += amount_(source.Header(i).rect);
}

void ProgressLayerSource::WriteChannelData(std::size_t index, psd::IPSDSink& sink) {
    const psd::PSDRect rect = source_.Header(index).rect;
    const std::uint64_t layer = amount_(rect);
    const std::uint64_t raw = psd::RawLayerChannelBytes(rect);
    // The layer's share of its amount as its share of its bytes. Within the format's limits
    // both are below 2^32, so the product fits.
    CountingSink counting(
        sink, [&](std::uint64_t passed) { MoveTo(done_ + layer * std::min(passed, raw) / raw); });
    source_.WriteChannelData(index, counting);
    done_ += layer;
    MoveTo(done_);
}

std::vector<std::uint64_t> ProgressLayerSource::WriteEncodedChannels(
    std::size_t index, psd::PSDCompression compression, psd::IPSDSink& sink) {
    std::vector<std::uint64_t> lengths = source_.WriteEncodedChannels(index, compression, sink);
    done_ += amount_(source_.Header(index).rect);
    MoveTo(done_);
    return lengths;
}

void ProgressLayerSource::Report() const {
    if (told_) told_(shown_, total_);
}

void ProgressLayerSource::MoveTo(std::uint64_t done) {
    if (done == shown_) return;
    shown_ = done;
    Report();
}

}  // namespace convert
