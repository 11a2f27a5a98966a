#include "psd/PipelinedLayerSource.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/LargeBuffer.h"
#include "base/MemoryBudget.h"
#include "psd/IPSDSink.h"
#include "psd/PSDLayout.h"

namespace psd {

namespace {
// Unwinds a producing thread once nobody will read what it produces.
struct Stopped {};

// The blocks' memory of the pipelined sources that have gone, for the next ones: a batch of
// documents touches it once, not once a document. Each buffer serves one source at a time; a
// batch converting several documents at once keeps one for each.
base::Pool<base::LargeBytes>& KeptBlocks() {
    static base::Pool<base::LargeBytes> kept;
    return kept;
}
}  // namespace

// The source's sink on a producing thread: gathers its writes into its lane's blocks and
// records its seeks. Positions count from the lane's first layer's first byte.
class PipelinedLayerSource::BlockSink final : public IPSDSink {
public:
    BlockSink(Lane& lane, std::size_t blockBytes) : lane_(lane), blockBytes_(blockBytes) {}

    void BeginLayer() { layerStart_ = position_; }

    void Write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        while (size > 0) {
            if (!hasBlock_) {
                block_ = lane_.TakeFreeBlock();
                hasBlock_ = true;
                used_ = 0;
            }
            const std::size_t take = std::min(size, blockBytes_ - used_);
            std::memcpy(lane_.memory + block_ * blockBytes_ + used_, bytes, take);
            used_ += take;
            bytes += take;
            size -= take;
            position_ += take;
            if (used_ == blockBytes_) Flush();
        }
    }

    std::uint64_t Tell() override { return position_; }

    void Seek(std::uint64_t position) override {
        Flush();
        Step step(Step::Kind::Seek);
        step.offset = static_cast<std::int64_t>(position - layerStart_);
        lane_.Push(step);
        position_ = position;
    }

    // Hands the block in progress over, if it holds anything.
    void Flush() {
        if (!hasBlock_) return;
        Step step(Step::Kind::Bytes);
        step.block = block_;
        step.size = used_;
        hasBlock_ = false;
        lane_.Push(step);
    }

private:
    Lane& lane_;
    std::size_t blockBytes_;
    std::uint64_t position_ = 0;
    std::uint64_t layerStart_ = 0;
    bool hasBlock_ = false;
    std::size_t block_ = 0;
    std::size_t used_ = 0;
};

void PipelinedLayerSource::Lane::Push(Step step) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(std::move(step));
    }
    changed.notify_all();
}

std::size_t PipelinedLayerSource::Lane::TakeFreeBlock() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return stop || !freeBlocks.empty(); });
    if (stop) throw Stopped();
    const std::size_t block = freeBlocks.back();
    freeBlocks.pop_back();
    return block;
}

void PipelinedLayerSource::Lane::GiveBack(std::size_t block) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        freeBlocks.push_back(block);
    }
    changed.notify_all();
}

void PipelinedLayerSource::Lane::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
}

PipelinedLayerSource::PipelinedLayerSource(IPSDLayerSource& source, std::size_t blockBytes,
                                           std::size_t blocks, std::size_t producers)
    : source_(source), account_(base::MemoryBudget::Current()), memory_(KeptBlocks().Borrow()) {
    blocks = std::max<std::size_t>(1, blocks);
    // Layers are made at the same time only where the source allows it; more producers than
    // layers would have nothing to make.
    producers = source.SupportsConcurrentLayers()
                    ? std::clamp<std::size_t>(producers, 1, std::max<std::size_t>(1, LayerCount()))
                    : 1;
    // No larger blocks than a small document needs: its channel data in all of them.
    const std::uint64_t total = RawChannelBytes(source);
    blockBytes_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(
        total / (blocks * producers) + 1, 1, std::max<std::size_t>(1, blockBytes)));
    const std::size_t laneBytes = blockBytes_ * blocks;
    base::MemoryBudget::Charge(static_cast<std::uint64_t>(laneBytes) * producers);
    // Kept memory large enough is used as it is: a block's bytes are written before they are
    // read.
    if (memory_->size() < laneBytes * producers) {
        base::SizeForFilling(*memory_, laneBytes * producers);
    }
    for (std::size_t p = 0; p < producers; ++p) {
        auto lane = std::make_unique<Lane>();
        lane->memory = memory_->data() + p * laneBytes;
        for (std::size_t i = 0; i < blocks; ++i) lane->freeBlocks.push_back(i);
        lanes_.push_back(std::move(lane));
    }
}

PipelinedLayerSource::~PipelinedLayerSource() {
    StopAll();
    producers_.Join();
}

void PipelinedLayerSource::StopAll() {
    for (const auto& lane : lanes_) lane->Stop();
}

void PipelinedLayerSource::Produce(Lane& lane, std::size_t first) {
    const base::MemoryBudget::Join account(account_);  // the conversion's, not a new one
    BlockSink sink(lane, blockBytes_);
    try {
        for (std::size_t index = first; index < source_.LayerCount(); index += lanes_.size()) {
            sink.BeginLayer();
            Step end(Step::Kind::LayerEnd);
            end.lengths = Make(index, sink);
            sink.Flush();
            lane.Push(std::move(end));
        }
    } catch (const Stopped&) {
    } catch (...) {
        Step step(Step::Kind::Failure);
        step.failure = std::current_exception();
        try {
            lane.Push(std::move(step));
        } catch (...) {
            // Out of memory for the queue: the consumer waits for nothing once stopped, and
            // a consumer still waiting is woken to find no step; see Consume.
            lane.Stop();
        }
    }
}

std::vector<std::uint64_t> PipelinedLayerSource::Make(std::size_t index, IPSDSink& sink) {
    if (compression_ != PSDCompression::Raw) {
        return source_.WriteEncodedChannels(index, compression_, sink);
    }
    source_.WriteChannelData(index, sink);
    return {};
}

void PipelinedLayerSource::Start(std::size_t first, PSDCompression compression) {
    first_ = first;
    next_ = first;
    compression_ = compression;
    started_ = true;
    // A lane without a layer of its own has nothing to make. Once the system refuses a
    // thread, the next would fare no better: the lanes left are the caller's.
    for (std::size_t p = 0; p < lanes_.size() && first + p < source_.LayerCount(); ++p) {
        Lane& lane = *lanes_[p];
        lane.producing = producers_.Start([this, &lane, p, first] { Produce(lane, first + p); });
        if (!lane.producing) break;
    }
}

void PipelinedLayerSource::WriteChannelData(std::size_t index, IPSDSink& sink) {
    Consume(index, PSDCompression::Raw, sink);
}

std::vector<std::uint64_t> PipelinedLayerSource::WriteEncodedChannels(std::size_t index,
                                                                      PSDCompression compression,
                                                                      IPSDSink& sink) {
    return Consume(index, compression, sink);
}

std::vector<std::uint64_t> PipelinedLayerSource::Consume(std::size_t index,
                                                         PSDCompression compression,
                                                         IPSDSink& sink) {
    if (failed_) throw std::logic_error("a pipelined source asked for more after a failure");
    if (started_ ? index != next_ || compression != compression_ : index >= source_.LayerCount()) {
        throw std::logic_error("layers of a pipelined source asked for out of order");
    }
    try {
        if (!started_) Start(index, compression);
        Lane& lane = *lanes_[(index - first_) % lanes_.size()];
        if (!lane.producing) {
            // Its layers are made here; the source allows it beside the other producers, or
            // there are none.
            std::vector<std::uint64_t> lengths = Make(index, sink);
            ++next_;
            return lengths;
        }
        const std::uint64_t layerStart = sink.Tell();
        for (;;) {
            Step step;
            {
                std::unique_lock<std::mutex> lock(lane.mutex);
                lane.changed.wait(lock, [&lane] { return lane.stop || !lane.steps.empty(); });
                if (lane.steps.empty())
                    throw std::runtime_error("layer data could not be produced");
                step = std::move(lane.steps.front());
                lane.steps.pop_front();
            }
            switch (step.kind) {
                case Step::Kind::Bytes: {
                    // The block goes back to its producer whether or not the write succeeds.
                    struct Release {
                        Lane& lane;
                        std::size_t block;
                        ~Release() { lane.GiveBack(block); }
                    } release{lane, step.block};
                    sink.Write(lane.memory + step.block * blockBytes_, step.size);
                    break;
                }
                case Step::Kind::Seek:
                    sink.Seek(static_cast<std::uint64_t>(static_cast<std::int64_t>(layerStart) +
                                                         step.offset));
                    break;
                case Step::Kind::LayerEnd:
                    ++next_;
                    return std::move(step.lengths);
                case Step::Kind::Failure:
                    std::rethrow_exception(step.failure);
            }
        }
    } catch (...) {
        // Nothing more will be replayed: the producers stop at their next block.
        failed_ = true;
        StopAll();
        throw;
    }
}

}  // namespace psd
