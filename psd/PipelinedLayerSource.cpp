#include "psd/PipelinedLayerSource.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/MemoryBudget.h"
#include "psd/IPSDSink.h"
#include "psd/PSDLayout.h"

namespace psd {

namespace {
// Unwinds the producing thread once nobody will read what it produces.
struct Stopped {};
}  // namespace

// The source's sink on the producing thread: gathers its writes into blocks and records its
// seeks. Positions count from the first layer's first byte.
class PipelinedLayerSource::BlockSink final : public IPSDSink {
public:
    explicit BlockSink(PipelinedLayerSource& owner) : owner_(owner) {}

    void BeginLayer() { layerStart_ = position_; }

    void Write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        while (size > 0) {
            if (!hasBlock_) {
                block_ = owner_.TakeFreeBlock();
                hasBlock_ = true;
                used_ = 0;
            }
            const std::size_t take = std::min(size, owner_.blockBytes_ - used_);
            std::memcpy(owner_.blocks_[block_].data() + used_, bytes, take);
            used_ += take;
            bytes += take;
            size -= take;
            position_ += take;
            if (used_ == owner_.blockBytes_) Flush();
        }
    }

    std::uint64_t Tell() override { return position_; }

    void Seek(std::uint64_t position) override {
        Flush();
        Step step(Step::Kind::Seek);
        step.offset = static_cast<std::int64_t>(position - layerStart_);
        owner_.Push(step);
        position_ = position;
    }

    // Hands the block in progress over, if it holds anything.
    void Flush() {
        if (!hasBlock_) return;
        Step step(Step::Kind::Bytes);
        step.block = block_;
        step.size = used_;
        hasBlock_ = false;
        owner_.Push(step);
    }

private:
    PipelinedLayerSource& owner_;
    std::uint64_t position_ = 0;
    std::uint64_t layerStart_ = 0;
    bool hasBlock_ = false;
    std::size_t block_ = 0;
    std::size_t used_ = 0;
};

PipelinedLayerSource::PipelinedLayerSource(IPSDLayerSource& source, std::size_t blockBytes,
                                           std::size_t blocks)
    : source_(source), account_(base::MemoryBudget::Current()) {
    blocks = std::max<std::size_t>(1, blocks);
    // No larger blocks than a small document needs: its channel data in all of them.
    const std::uint64_t total = RawChannelBytes(source);
    blockBytes_ = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(total / blocks + 1, 1, std::max<std::size_t>(1, blockBytes)));
    base::MemoryBudget::Charge(static_cast<std::uint64_t>(blockBytes_) * blocks);
    blocks_.resize(blocks);
    for (std::size_t i = 0; i < blocks; ++i) {
        blocks_[i].resize(blockBytes_);
        freeBlocks_.push_back(i);
    }
}

PipelinedLayerSource::~PipelinedLayerSource() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void PipelinedLayerSource::Push(Step step) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        steps_.push_back(std::move(step));
    }
    changed_.notify_all();
}

std::size_t PipelinedLayerSource::TakeFreeBlock() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return stop_ || !freeBlocks_.empty(); });
    if (stop_) throw Stopped();
    const std::size_t block = freeBlocks_.back();
    freeBlocks_.pop_back();
    return block;
}

void PipelinedLayerSource::Produce(std::size_t first) {
    const base::MemoryBudget::Join account(account_);  // the conversion's, not a new one
    BlockSink sink(*this);
    try {
        for (std::size_t index = first; index < source_.LayerCount(); ++index) {
            sink.BeginLayer();
            Step end(Step::Kind::LayerEnd);
            if (compression_ == PSDCompression::Raw) {
                source_.WriteChannelData(index, sink);
            } else {
                end.lengths = source_.WriteEncodedChannels(index, compression_, sink);
            }
            sink.Flush();
            Push(std::move(end));
        }
    } catch (const Stopped&) {
    } catch (...) {
        Step step(Step::Kind::Failure);
        step.failure = std::current_exception();
        try {
            Push(std::move(step));
        } catch (...) {
            // Out of memory for the queue: the consumer waits for nothing once stopped, and
            // a consumer still waiting is woken below to find no step; see WriteChannelData.
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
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
    if (!worker_.joinable()) {
        next_ = index;
        compression_ = compression;
        worker_ = std::thread(&PipelinedLayerSource::Produce, this, index);
    }
    if (index != next_ || compression != compression_) {
        throw std::logic_error("layers of a pipelined source asked for out of order");
    }
    const std::uint64_t layerStart = sink.Tell();
    for (;;) {
        Step step;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || !steps_.empty(); });
            if (steps_.empty()) throw std::runtime_error("layer data could not be produced");
            step = std::move(steps_.front());
            steps_.pop_front();
        }
        switch (step.kind) {
            case Step::Kind::Bytes: {
                // The block goes back to the producer whether or not the write succeeds.
                struct Release {
                    PipelinedLayerSource& owner;
                    std::size_t block;
                    ~Release() {
                        {
                            const std::lock_guard<std::mutex> lock(owner.mutex_);
                            owner.freeBlocks_.push_back(block);
                        }
                        owner.changed_.notify_all();
                    }
                } release{*this, step.block};
                sink.Write(blocks_[step.block].data(), step.size);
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
}

}  // namespace psd
