#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "base/LargeBuffer.h"
#include "base/MemoryBudget.h"
#include "base/Pool.h"
#include "base/ThreadGroup.h"
#include "psd/IPSDLayerSource.h"

namespace psd {

// Runs another source's channel data on producing threads, ahead of the writer: while the
// caller's thread writes one block of a layer to the sink, the producers already make the next
// ones (for a converted document, the palette lookup of the next rows). With several producers,
// producer k makes layers k, k + n, k + 2n, ... of n, each into blocks of its own, so that the
// next layers are made while one is written. What the source writes and where it seeks is
// replayed on the real sink, layer by layer in order, so the output is byte for byte the
// source's own, whatever its encoding. Asked for encoded channels, the producers pack them too,
// and the caller's thread only copies the packed bytes to the sink.
//
// More than one producer runs only for a source that supports concurrent layers
// (IPSDLayerSource::SupportsConcurrentLayers); any other gets one. A producer whose thread the
// system refuses is done without: the caller's thread makes that producer's layers itself,
// straight onto the sink, in their turn (with none at all, it is the source written directly).
//
// Layers must be asked for in order, each once, and all raw or all with one compression. The
// source's other members are called from the caller's thread while the producers run
// WriteChannelData: they must not touch what WriteChannelData changes. A failure of the source
// reaches the caller from the WriteChannelData call of the layer it happened in; a failure of
// the sink stops every producer, and this object's destructor waits for them all.
class PipelinedLayerSource final : public IPSDLayerSource {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    static constexpr std::size_t kBlocks = 4;

    // Up to `blockBytes` of output travel from a producer to the caller's thread at a time,
    // `blocks` at most in flight from each of `producers`; their memory is charged to the
    // budget. The blocks of a small document are smaller: their total is no more than its
    // channel data. The memory of the blocks is kept for the next pipelined source of the
    // process: fresh memory costs a page fault a page when first touched, more than a document
    // of a few megabytes takes to convert.
    explicit PipelinedLayerSource(IPSDLayerSource& source, std::size_t blockBytes = kBlockBytes,
                                  std::size_t blocks = kBlocks, std::size_t producers = 1);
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

    // The producers this object plans: 1 unless the source supports concurrent layers.
    std::size_t Producers() const { return lanes_.size(); }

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
    // One producer: its blocks and the steps of its layers the caller's thread has yet to
    // replay. Each has its own lock, so that producers never wait for each other.
    struct Lane {
        unsigned char* memory = nullptr;  // its blocks, one after the other
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Step> steps;
        std::vector<std::size_t> freeBlocks;
        bool stop = false;
        bool producing = false;  // its thread started; only the caller's thread uses this

        void Push(Step step);
        std::size_t TakeFreeBlock();  // waits; throws Stopped once the consumer has gone
        void GiveBack(std::size_t block);
        void Stop();
    };

    void Produce(Lane& lane, std::size_t first);
    // Has the source write layer `index` on `sink` as the producers were asked to; returns
    // the lengths of its encoded channels, if any.
    std::vector<std::uint64_t> Make(std::size_t index, IPSDSink& sink);
    // Replays the steps of layer `index` on `sink` (or makes the layer there, for a lane
    // without a thread), the producers started with `compression` if they have not been;
    // returns the lengths of its end step.
    std::vector<std::uint64_t> Consume(std::size_t index, PSDCompression compression,
                                       IPSDSink& sink);
    void Start(std::size_t first, PSDCompression compression);
    void StopAll();

    IPSDLayerSource& source_;
    base::MemoryBudget::Scope* account_;
    std::size_t blockBytes_;
    base::Pool<base::LargeBytes>::Lease memory_;  // every lane's blocks
    std::vector<std::unique_ptr<Lane>> lanes_;
    base::ThreadGroup producers_;  // gone before the lanes they fill

    PSDCompression compression_ = PSDCompression::Raw;  // what the producers produce
    bool started_ = false;
    bool failed_ = false;    // a call has thrown: the replay cannot go on
    std::size_t first_ = 0;  // the first layer asked for: lane 0's
    std::size_t next_ = 0;   // the layer WriteChannelData expects
};

}  // namespace psd
