#include "fuzz/FuzzConversion.h"

#include <algorithm>
#include <sstream>

#include "base/MemoryBudget.h"
#include "convert/ConvertDocument.h"
#include "convert/FailureMessage.h"
#include "convert/IConversionIO.h"
#include "psd/DiscardSink.h"
#include "psd/IPSDSink.h"
#include "psd/PSDWriter.h"

namespace mrvfuzz {

namespace {

struct OutputCut {};

// Counts what is written and stops the write past kMaxOutputBytes.
class CappedDiscardSink final : public IPSDSink {
public:
    void Write(const void* data, std::size_t size) override {
        if (size > kMaxOutputBytes - std::min(kMaxOutputBytes, sink_.Tell())) throw OutputCut();
        sink_.Write(data, size);
    }
    std::uint64_t Tell() override { return sink_.Tell(); }
    void Seek(std::uint64_t position) override { sink_.Seek(position); }
    std::uint64_t Size() const { return sink_.Size(); }

private:
    DiscardSink sink_;
};

// The source is a byte string; the output is counted and discarded.
class MemoryConversion final : public IConversionIO {
public:
    explicit MemoryConversion(std::string mrv) : mrv_(std::move(mrv)) {}

    morva::Data::ReadResults Load(morva::Data& data, std::string& reason) override {
        std::istringstream stream(mrv_, std::ios_base::in | std::ios_base::binary);
        load = data.Load(stream, &reason);
        return load;
    }
    void Prepare(const morva::Data&) override {}
    void Write(IPSDLayerSource& layers) override {
        CappedDiscardSink sink;
        try {
            WritePSD(sink, layers);
        } catch (const OutputCut&) {
            outputCut = true;
        }
        outputBytes = sink.Size();
    }

    morva::Data::ReadResults load = morva::Data::ReadResults::Success;
    std::uint64_t outputBytes = 0;
    bool outputCut = false;

private:
    std::string mrv_;
};

}  // namespace

Outcome ConvertInput(const std::uint8_t* input, std::size_t size) {
    Outcome outcome;
    if (size == 0) return outcome;
    const bool transparent = (input[size - 1] & 1) != 0;
    MemoryConversion io(std::string(reinterpret_cast<const char*>(input), size - 1));
    const base::MemoryBudget::LimitOverride budget(kBudgetBytes);
    // The same two handlers as the dialog's.
    try {
        ConvertDocument(io, transparent);
        outcome.outputBytes = io.outputBytes;
        outcome.outputCut = io.outputCut;
    } catch (...) {
        outcome.message = DescribeFailure(std::current_exception()).text;
    }
    outcome.load = io.load;
    return outcome;
}

Bytes MakeInput(const Bytes& mrv, bool transparent) {
    Bytes input = mrv;
    input.push_back(transparent ? 1 : 0);
    return input;
}

const char* ReadResultName(morva::Data::ReadResults result) {
    using R = morva::Data::ReadResults;
    switch (result) {
        case R::Success:
            return "Success";
        case R::Failed:
            return "Failed";
        case R::ReadError:
            return "ReadError";
        case R::OpenFailed:
            return "OpenFailed";
        case R::BadSignature:
            return "BadSignature";
        case R::UnsupportedVersion:
            return "UnsupportedVersion";
        case R::UnsupportedCompression:
            return "UnsupportedCompression";
        case R::DecompressionFailed:
            return "DecompressionFailed";
    }
    return "(unknown)";
}

}  // namespace mrvfuzz
