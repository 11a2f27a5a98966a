/*
 * Wraps a layer source so that a progress listener hears how much channel data has gone out. Raw
 * data passes through a CountingSink made for one layer, which reports after each write; encoded
 * channels go straight to the real sink and are counted when their layer is done. Both ways add to
 * the same written_, which grows across layers towards the total worked out in the constructor.
 */
#include "convert/ByteCountingLayerSource.h"

#include "convert/IBatchProgress.h"
#include "psd/IPSDSink.h"
#include "psd/PSDLayout.h"

namespace convert {

namespace {

// Counts what passes through on its way to the real sink.
class CountingSink final : public psd::IPSDSink {
public:
    CountingSink(psd::IPSDSink& sink, std::uint64_t& written, std::uint64_t expected,
                 IBatchProgress& progress)
        : sink_(sink), written_(written), expected_(expected), progress_(progress) {}

    // The real sink writes first, so a write that throws is not counted.
    void Write(const void* data, std::size_t size) override {
        sink_.Write(data, size);
        written_ += size;
        progress_.BytesWritten(written_, expected_);
    }
    std::uint64_t Tell() override { return sink_.Tell(); }
    // The count sums the bytes written and is not a file position, so seeking leaves it alone.
    void Seek(std::uint64_t position) override { sink_.Seek(position); }

private:
    psd::IPSDSink& sink_;
    // Refers to the layer source's own counter, because this sink lasts for one layer only.
    std::uint64_t& written_;
    std::uint64_t expected_;
    IBatchProgress& progress_;
};

}  // namespace

ByteCountingLayerSource::ByteCountingLayerSource(psd::IPSDLayerSource& source,
                                                 IBatchProgress& progress)
    : source_(source), progress_(progress), expected_(ExpectedChannelBytes(source)) {}

void ByteCountingLayerSource::WriteChannelData(std::size_t index, psd::IPSDSink& sink) {
    CountingSink counting(sink, written_, expected_, progress_);
    source_.WriteChannelData(index, counting);
}

std::vector<std::uint64_t> ByteCountingLayerSource::WriteEncodedChannels(
    std::size_t index, psd::PSDCompression compression, psd::IPSDSink& sink) {
    std::vector<std::uint64_t> lengths = source_.WriteEncodedChannels(index, compression, sink);
    // The returned lengths are encoded sizes, while expected_ is a raw total; adding raw sizes
    // keeps the two comparable.
    written_ += psd::RawLayerChannelBytes(source_.Header(index).rect);
    progress_.BytesWritten(written_, expected_);
    return lengths;
}

std::uint64_t ByteCountingLayerSource::ExpectedChannelBytes(const psd::IPSDLayerSource& source) {
    return psd::RawChannelBytes(source);
}

}  // namespace convert
