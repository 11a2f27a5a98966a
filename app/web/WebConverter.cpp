#include "app/web/WebConverter.h"

#include <sstream>
#include <utility>

#include "app/web/WebFileSink.h"
#include "app/web/WebOutputSink.h"
#include "base/MemoryBudget.h"
#include "convert/ConversionError.h"
#include "convert/ConvertDocument.h"
#include "convert/FailureMessage.h"
#include "convert/IConversionIO.h"
#include "convert/JapaneseReason.h"
#include "convert/Messages.h"
#include "convert/OutputPath.h"
#include "convert/PaletteSwatches.h"
#include "convert/ProgressLayerSource.h"
#include "model/Data.h"
#include "psd/IPSDLayerSource.h"
#include "psd/PSDLayout.h"
#include "psd/PSDWriter.h"
#include "reader/LoadError.h"

namespace app::web {

namespace {

// The file as the loader reads it: the header, and the length of the compressed stream that
// follows (the stream itself the browser has inflated).
std::istringstream FileStream(const unsigned char* file, std::size_t size) {
    return std::istringstream(std::string(reinterpret_cast<const char*>(file), size),
                              std::ios_base::in | std::ios_base::binary);
}

// What a compressed file's buffer starts at, as a share of the raw file's length.
constexpr std::uint64_t kPackedShare = 8;

// Stands in for the inflater to learn what the loader would ask of it: the declared size,
// once the header has passed and the budget has let the payload in. Refuses every payload.
class PayloadRoomProbe final : public morva::reader::IInflater {
public:
    bool Inflate(std::istream&, std::uint32_t payloadSize, base::LargeBytes&) const override {
        if (payloadSize == 0) return false;
        base::MemoryBudget::Charge(payloadSize);  // throws past the budget: no room
        room_ = payloadSize;
        return false;
    }

    std::uint32_t Room() const { return room_; }

private:
    mutable std::uint32_t room_ = 0;
};

// One dropped file: its bytes from the worker, the payload from the browser, the output into
// memory under the name the desktop would give it beside its source.
class WebConversion final : public convert::IConversionIO {
public:
    WebConversion(const std::string& name, const unsigned char* file, std::size_t size,
                  const BrowserInflater& inflater, const std::set<std::string>& givenNames,
                  const WebConverter::Progress& progress, WebOutputFile* outputFile,
                  WebConverter::Result& result)
        : name_(name),
          file_(file),
          size_(size),
          inflater_(inflater),
          givenNames_(givenNames),
          progress_(progress),
          outputFile_(outputFile),
          result_(result) {}

    void Load(morva::Data& data) override {
        std::istringstream stream = FileStream(file_, size_);
        data.Load(stream, inflater_);
    }

    // The swatch files' names follow the output's: the names given in a drop are apart, and
    // so are theirs.
    void Prepare(const morva::Data&, const char* notice, bool /*swatches*/) override {
        // A browser keeps no folder, but the files of one drop share one download list and
        // one archive, where two of the same name must not meet.
        result_.outputName = convert::MakeOutputPath(
            name_, convert::PathCodePage::Utf8, convert::DefaultPathLimits(),
            [this](const std::string& path) { return givenNames_.count(path) > 0; });
        if (result_.outputName.empty()) {
            throw convert::ConversionError(convert::kNoOutputPath, "no usable name for the output");
        }
        if (notice != nullptr) result_.notice = notice;
    }

    void Write(psd::IPSDLayerSource& layers, const psd::PSDWriteOptions& options) override {
        // A document the format refuses must not first take a buffer of its size; the writer
        // then does not check it again.
        psd::PSDWriteOptions checked = options;
        psd::CheckPSDLimits(layers, checked);
        // In pixels, as the page counts (WebConverter::Progress).
        convert::ProgressLayerSource reporting(layers, psd::LayerPixels, progress_);
        reporting.Report();
        if (outputFile_ != nullptr) {
            WebFileSink sink(*outputFile_);
            psd::WritePSD(sink, reporting, checked);
            sink.Finish();
            result_.fileLength = sink.Length();
        } else {
            // Raw, the file's length is known from the layer headers; compressed, only at its
            // end, and pixel art packs to a few tenths of raw or less: the buffer then starts
            // small and grows, so that a document the tab cannot hold raw still converts.
            const std::uint64_t rawLength = psd::RawFileLength(layers);
            WebOutputSink sink(options.compression == psd::PSDCompression::Raw
                                   ? rawLength
                                   : rawLength / kPackedShare);
            psd::WritePSD(sink, reporting, checked);
            result_.output.swap(sink.Finish());
        }
        // Offered only with the output they belong to: a file that fails offers nothing.
        for (convert::SwatchFile& file : swatchFiles_) {
            result_.companions.push_back(
                {convert::CompanionPath(result_.outputName, file.extension),
                 std::move(file.bytes)});
        }
        reporting.Report();
        // The composite is the document's; it lives as long as this write.
        if (options.mergedImage) {
            result_.preview = WebPreview(*options.mergedImage, layers.Width(), layers.Height());
        }
    }

    // The output's names within a drop are apart, and so are theirs: each is the output's
    // name with another extension in place of ".psd".
    void AddSwatches(const swatch::SwatchSet& palettes) override {
        swatchFiles_ = convert::SwatchFiles(name_, convert::PathCodePage::Utf8, palettes);
    }

private:
    const std::string& name_;
    const unsigned char* file_;
    std::size_t size_;
    const BrowserInflater& inflater_;
    const std::set<std::string>& givenNames_;
    const WebConverter::Progress& progress_;
    WebOutputFile* outputFile_;
    WebConverter::Result& result_;
    std::vector<convert::SwatchFile> swatchFiles_;
};

}  // namespace

void WebConverter::BeginDrop(std::uint64_t budgetBytes) {
    budgetBytes_ = budgetBytes;
    givenNames_.clear();
}

std::uint32_t WebConverter::PayloadRoom(const unsigned char* file, std::size_t size) {
    const base::MemoryBudget::LimitOverride limit(budgetBytes_);
    const base::MemoryBudget::Scope account;
    PayloadRoomProbe probe;
    std::istringstream stream = FileStream(file, size);
    morva::Data data;
    try {
        data.Load(stream, probe);
    } catch (const morva::reader::LoadError&) {
        // Always: a header the loader refuses leaves no room, and the probe refuses every
        // payload once it knows its size.
    }
    payloadRefused_ = account.Refused();
    return probe.Room();
}

bool WebConverter::Convert(const std::string& name, const unsigned char* file, std::size_t size,
                           double inflated, const convert::ConversionOptions& options,
                           WebOutputFile* outputFile) {
    last_ = Result();
    inflater_.Delivered(inflated);
    const base::MemoryBudget::LimitOverride limit(budgetBytes_);
    const base::MemoryBudget::Scope account;  // the conversion's, to learn of a refusal
    WebConversion conversion(name, file, size, inflater_, givenNames_, progress_, outputFile,
                             last_);
    bool converted = false;
    try {
        convert::ConvertDocument(conversion, options);
        converted = true;
    } catch (...) {
        const convert::FailureMessage failure = convert::DescribeFailure(std::current_exception());
        last_.message = failure.text;
        // The page speaks Japanese only: its reasons too.
        last_.detail = convert::JapaneseReason(failure.detail);
        // A refusal while loading (the payload, the pixels) is the document's; a later one,
        // its output's.
        if (payloadRefused_) {
            last_.shortage = Shortage::Document;
        } else if (account.Refused()) {
            last_.shortage =
                last_.message == convert::kLoadFailed ? Shortage::Document : Shortage::Output;
            if (last_.shortage == Shortage::Output) last_.message = kOutputTooLarge;
        }
    }
    payloadRefused_ = false;
    inflater_.Clear();
    if (converted) givenNames_.insert(last_.outputName);
    return converted;
}

}  // namespace app::web
