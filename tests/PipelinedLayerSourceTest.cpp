// The pipelined layer source, with one producing thread and with several: the file it writes is
// the source's own byte for byte, for any block size, with the source's seeks replayed; the
// source's failures and the sink's reach the caller, and nothing waits forever.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "PSDTestSupport.h"
#include "base/Error.h"
#include "base/SystemError.h"
#include "base/ThreadGroup.h"
#include "psd/IPSDLayerSource.h"
#include "psd/MemorySink.h"
#include "psd/PSDBigEndian.h"
#include "psd/PSDChannelEncoder.h"
#include "psd/PSDWriter.h"
#include "psd/PipelinedLayerSource.h"

namespace {

using psdtest::Bytes;

// Layers of different sizes, markers among them, whose bytes tell where they are. With
// `patches`, each channel is written with a wrong first row that is then overwritten through
// a seek back, as encoders that patch a table do. `failAt` throws inside that layer's data.
// With `concurrent`, its layers may be made at the same time; `mostAtOnce` counts how many
// were.
class PatternSource final : public psd::IPSDLayerSource {
public:
    bool patches = false;
    bool concurrent = false;
    std::size_t failAt = SIZE_MAX;
    std::atomic<int> mostAtOnce{0};

    PatternSource() {
        const psd::PSDRect rects[] = {{0, 0, 3, 5},   {0, 0, 0, 0}, {0, 0, 40, 33}, {0, 0, 1, 1},
                                      {0, 0, 64, 64}, {0, 0, 0, 0}, {0, 0, 7, 2}};
        for (const psd::PSDRect& rect : rects) {
            LayerHeader header;
            header.rect = rect;
            header.kind =
                rect.Width() == 0 ? psd::PSDLayerKind::SectionDivider : psd::PSDLayerKind::Normal;
            header.name = &name_;
            headers_.push_back(header);
        }
    }
    std::int32_t Width() const override { return 64; }
    std::int32_t Height() const override { return 64; }
    std::size_t LayerCount() const override { return headers_.size(); }
    LayerHeader Header(std::size_t index) const override { return headers_.at(index); }
    bool SupportsConcurrentLayers() const override { return concurrent; }

    void WriteChannelData(std::size_t index, psd::IPSDSink& sink) override {
        const InFlight counted(*this);
        const psd::PSDRect& r = headers_.at(index).rect;
        const auto width = static_cast<std::size_t>(r.Width());
        const auto height = static_cast<std::size_t>(r.Height());
        std::vector<unsigned char> row(width);
        for (std::size_t channel = 0; channel < 4; ++channel) {
            psd::PutU16(sink, 0);
            const std::uint64_t firstRow = sink.Tell();
            for (std::size_t y = 0; y < height; ++y) {
                Fill(index, channel, y, row);
                if (patches && y == 0) {
                    const std::vector<unsigned char> wrong(width, 0xEE);
                    sink.Write(wrong.data(), width);
                } else {
                    sink.Write(row.data(), width);
                }
            }
            if (patches && height > 0) {
                const std::uint64_t end = sink.Tell();
                Fill(index, channel, 0, row);
                sink.Seek(firstRow);
                sink.Write(row.data(), width);
                sink.Seek(end);
            }
        }
    }

    std::vector<std::uint64_t> WriteEncodedChannels(std::size_t index,
                                                    psd::PSDCompression compression,
                                                    psd::IPSDSink& sink) override {
        const InFlight counted(*this);
        const psd::PSDRect& r = headers_.at(index).rect;
        const auto width = static_cast<std::uint32_t>(r.Width());
        const auto height = static_cast<std::uint32_t>(r.Height());
        psd::PSDChannelEncoder encoder(
            sink, compression, psd::PSDChannelEncoder::Layout::LayerChannels, width, height, 4);
        std::vector<unsigned char> row(width);
        for (std::size_t channel = 0; channel < 4; ++channel) {
            for (std::size_t y = 0; y < height; ++y) {
                Fill(index, channel, y, row);
                encoder.WriteRows(row.data(), 1);
            }
        }
        return encoder.Finish();
    }

private:
    // Counts a layer being made while it lives, and keeps the most made at once.
    class InFlight {
    public:
        explicit InFlight(PatternSource& source) : source_(source) {
            const int atOnce = ++source.inFlight_;
            int most = source.mostAtOnce.load();
            while (atOnce > most && !source.mostAtOnce.compare_exchange_weak(most, atOnce)) {
            }
        }
        ~InFlight() { --source_.inFlight_; }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

    private:
        PatternSource& source_;
    };

    // Row y of a channel of layer `index`; throws halfway through the failing layer's third.
    void Fill(std::size_t index, std::size_t channel, std::size_t y,
              std::vector<unsigned char>& row) const {
        if (index == failAt && channel == 2 &&
            y == static_cast<std::size_t>(headers_.at(index).rect.Height()) / 2) {
            throw base::Error("source failed");
        }
        for (std::size_t x = 0; x < row.size(); ++x) {
            row[x] = static_cast<unsigned char>(index * 31 + channel * 7 + y * 3 + x);
        }
    }

    std::atomic<int> inFlight_{0};
    std::string name_ = "layer";
    std::vector<LayerHeader> headers_;
};

Bytes Direct(PatternSource& source, const psd::PSDWriteOptions& options) {
    psd::MemorySink sink;
    psd::WritePSD(sink, source, options);
    return sink.Bytes();
}

// Raw, and packed by the producers (the channels' lengths travel with their layers), with one
// producer and with several, each making every second or third layer.
TEST(PipelinedLayerSource, WritesTheSourcesBytesForAnyBlockSize) {
    struct Case {
        bool patches;
        psd::PSDCompression compression;
    };
    for (const Case c :
         {Case{false, psd::PSDCompression::Raw}, Case{true, psd::PSDCompression::Raw},
          Case{false, psd::PSDCompression::Rle}}) {
        PatternSource source;
        source.patches = c.patches;
        source.concurrent = true;
        psd::PSDWriteOptions options;
        options.compression = c.compression;
        const Bytes expected = Direct(source, options);
        for (const std::size_t producers : {1, 2, 3}) {
            for (const std::size_t blockBytes : {5, 64, 4096, 1 << 20}) {
                for (const std::size_t blocks : {1, 2, 4}) {
                    SCOPED_TRACE(testing::Message()
                                 << "patches " << c.patches << " compression "
                                 << static_cast<int>(c.compression) << " producers " << producers
                                 << " block " << blockBytes << " x " << blocks);
                    psd::PipelinedLayerSource pipelined(source, blockBytes, blocks, producers);
                    EXPECT_EQ(pipelined.Producers(), producers);
                    psd::MemorySink sink;
                    psd::WritePSD(sink, pipelined, options);
                    EXPECT_EQ(sink.Bytes(), expected);
                }
            }
        }
    }
}

// Producers whose threads the system refuses (from the `allowed`-th start on) are done
// without: the caller's thread makes their layers itself, and the bytes stay the source's
// own, down to no producer at all.
TEST(PipelinedLayerSource, TheCallerMakesTheLayersOfProducersThatCouldNotStart) {
    // Raw with the source's seeks, and packed (a packing source never seeks).
    for (const psd::PSDCompression compression :
         {psd::PSDCompression::Raw, psd::PSDCompression::Rle}) {
        PatternSource source;
        source.patches = compression == psd::PSDCompression::Raw;
        source.concurrent = true;
        psd::PSDWriteOptions options;
        options.compression = compression;
        const Bytes expected = Direct(source, options);
        for (const std::size_t producers : {1, 2, 3}) {
            for (std::size_t allowed = 0; allowed < producers; ++allowed) {
                SCOPED_TRACE(testing::Message()
                             << "compression " << static_cast<int>(compression) << " producers "
                             << producers << " started " << allowed);
                std::size_t asked = 0;
                const base::ThreadGroup::StartOverride limit([&](std::size_t start) {
                    asked = start + 1;
                    return start < allowed;
                });
                psd::PipelinedLayerSource pipelined(source, 64, 2, producers);
                psd::MemorySink sink;
                psd::WritePSD(sink, pipelined, options);
                EXPECT_EQ(sink.Bytes(), expected);
                EXPECT_EQ(asked, allowed + 1);  // none asked again once refused
            }
        }
    }
}

// A source that does not say its layers may be made at the same time gets one producer,
// however many are asked for.
TEST(PipelinedLayerSource, OnlyAConcurrentSourceGetsSeveralProducers) {
    PatternSource source;
    psd::PipelinedLayerSource pipelined(source, 64, 1, 3);
    EXPECT_EQ(pipelined.Producers(), 1u);
    psd::MemorySink sink;
    psd::WritePSD(sink, pipelined);
    EXPECT_EQ(sink.Bytes(), Direct(source, {}));
    EXPECT_EQ(source.mostAtOnce.load(), 1);
}

// Layer by layer: every layer before the failing one is the source's own, the failing one's
// call throws the source's error, and a call after it is refused rather than left waiting.
TEST(PipelinedLayerSource, TheSourcesFailureReachesTheCallOfItsLayer) {
    for (const psd::PSDCompression compression :
         {psd::PSDCompression::Raw, psd::PSDCompression::Rle}) {
        for (const std::size_t producers : {1, 2, 3}) {
            for (std::size_t failAt = 0; failAt < 7; ++failAt) {
                // Made by the producers, or by the caller's thread in their place.
                for (const std::size_t allowed : {std::size_t{0}, std::size_t{1}, SIZE_MAX}) {
                    SCOPED_TRACE(testing::Message()
                                 << "compression " << static_cast<int>(compression) << " producers "
                                 << producers << " layer " << failAt << " started " << allowed);
                    const base::ThreadGroup::StartOverride limit(
                        [allowed](std::size_t start) { return start < allowed; });
                    PatternSource source;
                    source.concurrent = true;
                    source.failAt = failAt;
                    const auto write = [compression](psd::IPSDLayerSource& from, std::size_t index,
                                                     psd::IPSDSink& sink) {
                        if (compression == psd::PSDCompression::Raw) {
                            from.WriteChannelData(index, sink);
                        } else {
                            from.WriteEncodedChannels(index, compression, sink);
                        }
                    };
                    psd::PipelinedLayerSource pipelined(source, 64, 2, producers);
                    psd::MemorySink direct;
                    psd::MemorySink sink;
                    std::size_t index = 0;
                    for (; index < source.LayerCount(); ++index) {
                        if (index == failAt && source.Header(index).rect.Height() > 0) break;
                        write(source, index, direct);
                        ASSERT_NO_THROW(write(pipelined, index, sink));
                    }
                    EXPECT_EQ(sink.Bytes(), direct.Bytes());
                    if (index == source.LayerCount()) continue;  // the layer has no rows to fail in
                    EXPECT_THROW(write(pipelined, index, sink), base::Error);
                    EXPECT_THROW(write(pipelined, index + 1, sink), std::logic_error);
                }
            }
        }
    }
}

// The writer stops at the sink's failure, and so does every producer: the pipelined source's
// destructor returns.
TEST(PipelinedLayerSource, TheSinksFailureReachesTheCallerAndStopsEveryProducer) {
    PatternSource source;
    source.concurrent = true;
    const std::size_t size = Direct(source, {}).size();
    for (const std::size_t producers : {1, 2, 3}) {
        for (std::uint64_t limit = 0; limit < size; limit += 97) {
            SCOPED_TRACE(testing::Message() << "producers " << producers << " limit " << limit);
            // One block each: the producers are mostly waiting for the writer when it fails.
            psd::PipelinedLayerSource pipelined(source, 256, 1, producers);
            psdtest::ExpectWriteStopsAtFullDisk(pipelined, limit);
        }
    }
}

TEST(PipelinedLayerSource, LayersAreAskedForInOrder) {
    PatternSource source;
    source.concurrent = true;
    for (const std::size_t producers : {1, 2}) {
        psd::PipelinedLayerSource pipelined(source, 64, 2, producers);
        psd::MemorySink sink;
        pipelined.WriteChannelData(0, sink);
        EXPECT_THROW(pipelined.WriteChannelData(2, sink), std::logic_error);
        // and all in the compression the first was asked for
        EXPECT_THROW(pipelined.WriteEncodedChannels(1, psd::PSDCompression::Rle, sink),
                     std::logic_error);
    }
}

}  // namespace
