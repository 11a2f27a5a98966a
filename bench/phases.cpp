// Where one conversion's time goes: prints the median of several runs of each phase, each run
// on a fresh process-level state as far as one process allows (buffers are freed in between).
//
//   read      the .mrv file into memory
//   inflate   its payload (libdeflate where built with it, else zlib), from memory
//   load      read, inflate and the walk over the chunks into the document (Data::Load)
//   lookup    the palette lookup of every layer into channel planes, written nowhere
//   write     the whole PSD file from the loaded document, lookup and writing on one thread
//   pipelined the same with the lookup on a second thread
//   pipelined x2  the same with two producers, each looking up every other layer (what the
//              program does alone on two cores)
//   ... rle    the last four with RLE, as the file for editors has it: the lookup packs its
//              rows where it makes them
//   preview    the merged image composed from the layers and packed, written nowhere
//
// Usage: phases FILE.mrv OUT.psd [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "convert/CompositeImage.h"
#include "convert/DocumentConverter.h"
#include "convert/PaletteChoice.h"
#include "model/Data.h"
#include "psd/DiscardSink.h"
#include "psd/PSDWriter.h"
#include "psd/PipelinedLayerSource.h"
#include "reader/LoadError.h"
#include "reader/SourceFile.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median seconds of `runs` calls of `phase`; `prepare` runs untimed before each.
double Time(int runs, const std::function<void()>& prepare, const std::function<void()>& phase) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        phase();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(seconds);
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios_base::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "phases: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) Fail("usage: phases FILE.mrv OUT.psd [RUNS]");
    const std::string source = argv[1];
    const std::string output = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const auto nothing = [] {};

    std::string bytes;
    const double read = Time(
        runs, [&] { bytes = std::string(); }, [&] { bytes = ReadAll(source); });

    base::LargeBytes payload;
    const double inflate = Time(
        runs, [&] { base::LargeBytes().swap(payload); },
        [&] {
            std::istringstream stream(bytes, std::ios_base::binary);
            try {
                morva::reader::ReadSourceStream(stream, payload);
            } catch (const morva::reader::LoadError&) {
                Fail("cannot inflate " + source);
            }
        });
    base::LargeBytes().swap(payload);

    std::unique_ptr<morva::Data> data;
    const double load = Time(
        runs, [&] { data.reset(); },
        [&] {
            data = std::make_unique<morva::Data>();
            try {
                data->Load(source);
            } catch (const morva::reader::LoadError&) {
                Fail("cannot load " + source);
            }
        });
    const morva::Palette* palette = convert::ChoosePalette(*data);
    if (palette == nullptr || data->IsFullColor()) Fail("not convertible: " + source);

    convert::DocumentConverter converter(*data, *palette, false);
    const double lookup = Time(runs, nothing, [&] {
        psd::DiscardSink sink;
        psd::WritePSD(sink, converter);
    });
    const auto removeOutput = [&] { std::remove(output.c_str()); };
    const double write = Time(runs, removeOutput, [&] { psd::WritePSDFile(output, converter); });
    // The pipelined write with `producers` making the layers.
    const auto pipelinedWrite = [&](std::size_t producers, const psd::PSDWriteOptions& options) {
        return Time(runs, removeOutput, [&] {
            psd::PipelinedLayerSource pipeline(converter, psd::PipelinedLayerSource::kBlockBytes,
                                               psd::PipelinedLayerSource::kBlocks, producers);
            psd::WritePSDFile(output, pipeline, {}, options);
        });
    };
    const double pipelined = pipelinedWrite(1, {});
    const double pipelined2 = pipelinedWrite(2, {});
    psd::PSDWriteOptions rle;
    rle.compression = psd::PSDCompression::Rle;
    const double lookupRle = Time(runs, nothing, [&] {
        psd::DiscardSink sink;
        psd::WritePSD(sink, converter, rle);
    });
    const double writeRle =
        Time(runs, removeOutput, [&] { psd::WritePSDFile(output, converter, {}, rle); });
    const double pipelinedRle = pipelinedWrite(1, rle);
    const double pipelinedRle2 = pipelinedWrite(2, rle);
    removeOutput();
    // The merged image alone: the whole file with it, less the file without it.
    convert::CompositeImage composite(converter.Width(), converter.ShownLayers());
    psd::PSDWriteOptions preview = rle;
    preview.mergedImage = &composite;
    const double withPreview = Time(runs, nothing, [&] {
        psd::DiscardSink sink;
        psd::WritePSD(sink, converter, preview);
    });

    std::printf("%-17s %8s\n", "phase", "median s");
    const std::pair<const char*, double> rows[] = {
        {"read", read},
        {"inflate", inflate},
        {"load", load},
        {"lookup", lookup},
        {"write", write},
        {"pipelined", pipelined},
        {"pipelined x2", pipelined2},
        {"lookup rle", lookupRle},
        {"write rle", writeRle},
        {"pipelined rle", pipelinedRle},
        {"pipelined rle x2", pipelinedRle2},
        {"preview", std::max(0.0, withPreview - lookupRle)},
    };
    for (const auto& [name, seconds] : rows) std::printf("%-17s %8.3f\n", name, seconds);
    return 0;
}
