#include "convert/ByteCountingLayerSource.h"

#include "convert/IBatchProgress.h"
#include "psd/IPSDSink.h"

namespace convert {

namespace {

constexpr std::uint64_t kChannels = 4;
constexpr std::uint64_t kCompressionField = 2;

// Counts what passes through on its way to the real sink.
class CountingSink final : public IPSDSink {
public:
    CountingSink(IPSDSink& sink, std::uint64_t& written, std::uint64_t expected,
                 IBatchProgress& progress)
        : sink_(sink), written_(written), expected_(expected), progress_(progress) {}

    void Write(const void* data, std::size_t size) override {
        sink_.Write(data, size);
        written_ += size;
        progress_.BytesWritten(written_, expected_);
    }
    std::uint64_t Tell() override { return sink_.Tell(); }
    void Seek(std::uint64_t position) override { sink_.Seek(position); }

private:
    IPSDSink& sink_;
    std::uint64_t& written_;
    std::uint64_t expected_;
    IBatchProgress& progress_;
};

}  // namespace

ByteCountingLayerSource::ByteCountingLayerSource(IPSDLayerSource& source, IBatchProgress& progress)
    : source_(source), progress_(progress), expected_(ExpectedChannelBytes(source)) {}

void ByteCountingLayerSource::WriteChannelData(std::size_t index, IPSDSink& sink) {
    CountingSink counting(sink, written_, expected_, progress_);
    source_.WriteChannelData(index, counting);
}

std::uint64_t ByteCountingLayerSource::ExpectedChannelBytes(const IPSDLayerSource& source) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < source.LayerCount(); ++i) {
        const PSDRect rect = source.Header(i).rect;
        // Sides are below 2^32, so their product fits; the writer refuses what is too big.
        const std::uint64_t area = rect.Width() > 0 && rect.Height() > 0
                                       ? static_cast<std::uint64_t>(rect.Width()) *
                                             static_cast<std::uint64_t>(rect.Height())
                                       : 0;
        total += kChannels * (kCompressionField + area);
    }
    return total;
}

}  // namespace convert
