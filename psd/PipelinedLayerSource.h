#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "base/MemoryBudget.h"
#include "psd/IPSDLayerSource.h"

namespace psd {

// Runs another source's channel data on a second thread, ahead of the writer: while the
// caller's thread writes one block of a layer to the sink, the other already produces the next
// ones (for a converted document, the palette lookup of the next rows). What the source writes
// and where it seeks is replayed on the real sink in the same order, so the output is byte for
// byte the source's own, whatever its encoding. Asked for encoded channels, the second thread
// packs them too, and the caller's only copies the packed bytes to the sink.
//
// Layers must be asked for in order, each once, and all raw or all with one compression. The
// source's other members are called from
// the caller's thread while the second one runs WriteChannelData: they must not touch what
// WriteChannelData changes. A failure of the source reaches the caller from the
// WriteChannelData call of the layer it happened in; a failure of the sink stops the second
// thread when this object goes, which waits for it.
class PipelinedLayerSource final : public IPSDLayerSource {
public:
    // Up to `blockBytes` of output travel from one thread to the other at a time, `blocks` at
    // most in flight; their memory is charged to the budget. The blocks of a small document
    // are smaller: their total is no more than its channel data.
    explicit PipelinedLayerSource(IPSDLayerSource& source, std::size_t blockBytes = 1 << 20,
                                  std::size_t blocks = 4);
    ~PipelinedLayerSource() override;
    PipelinedLayerSource(const PipelinedLayerSource&) = delete;
    PipelinedLayerSource& operator=(const PipelinedLayerSource&) = delete;

    std::int32_t Width() const override { return source_.Width(); }
    std::int32_t Height() const override { return source_.Height(); }
    std::size_t LayerCount() const override { return source_.LayerCount(); }
    LayerHeader Header(std::size_t index) const override { return source_.Header(index); }
    void WriteChannelData(std::size_t index, IPSDSink& sink) override;
    std::vector<std::uint64_t> WriteEncodedChannels(std::size_t index, PSDCompression compression,
                                                    IPSDSink& sink) override;

private:
    class BlockSink;
    // One step of the replay: bytes of a block, a seek (relative to the layer's first byte),
    // the end of a layer, or the source's failure.
    struct Step {
        enum class Kind { Bytes, Seek, LayerEnd, Failure };
        explicit Step(Kind stepKind = Kind::LayerEnd) : kind(stepKind) {}
        Kind kind;
        std::size_t block = 0;
        std::size_t size = 0;
        std::int64_t offset = 0;
        std::vector<std::uint64_t> lengths;  // of a layer's encoded channels, at its end
        std::exception_ptr failure;
    };

    void Produce(std::size_t first);
    // Replays the steps of layer `index` on `sink`, the second thread started with
    // `compression` if it has not been; returns the lengths of its end step.
    std::vector<std::uint64_t> Consume(std::size_t index, PSDCompression compression,
                                       IPSDSink& sink);
    void Push(Step step);
    std::size_t TakeFreeBlock();  // waits; throws Stopped once the consumer has gone

    IPSDLayerSource& source_;
    base::MemoryBudget::Scope* account_;
    std::size_t blockBytes_;
    std::vector<std::vector<unsigned char>> blocks_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Step> steps_;
    std::vector<std::size_t> freeBlocks_;
    bool stop_ = false;

    PSDCompression compression_ = PSDCompression::Raw;  // what the second thread produces
    std::thread worker_;
    std::size_t next_ = 0;  // the layer WriteChannelData expects
};

}  // namespace psd
