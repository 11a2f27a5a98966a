#include "convert/DropBatch.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "base/CompanionFiles.h"
#include "base/MemoryBudget.h"
#include "base/OutputFile.h"
#include "convert/ConversionError.h"
#include "convert/ConvertDocument.h"
#include "convert/FailureMessage.h"
#include "convert/IBatchProgress.h"
#include "convert/IConversionIO.h"
#include "convert/IMessageSink.h"
#include "convert/Messages.h"
#include "convert/PaletteSwatches.h"
#include "convert/ProgressLayerSource.h"
#include "model/Data.h"
#include "psd/PSDLayout.h"
#include "psd/PSDWriter.h"

namespace convert {

namespace {

// Thrown where a stopped drop abandons the file converting; Convert shows nothing for it.
struct Abandoned {};

// Passes the byte counts on (to nobody when `progress` is nullptr) and abandons the file once
// the drop is stopped: the writer's temporary goes with the exception.
class StoppableProgress final : public IBatchProgress {
public:
    StoppableProgress(IBatchProgress* progress, const std::atomic<bool>& stop)
        : progress_(progress), stop_(stop) {}

    void BytesWritten(std::uint64_t written, std::uint64_t expected) override {
        if (stop_.load()) throw Abandoned();
        if (progress_ != nullptr) progress_->BytesWritten(written, expected);
    }

private:
    IBatchProgress* progress_;
    const std::atomic<bool>& stop_;
};

// The swatch files are a few kilobytes at most: one write each.
constexpr std::size_t kSwatchBuffer = std::size_t{64} << 10;

std::vector<std::string> Companions(bool swatches) {
    if (!swatches) return {};
    return {kAcoExtension, kGplExtension};
}

// Where the outputs of a drop go: the same for each of its files.
struct OutputPlace {
    PathCodePage codePage;
    const std::string& folder;  // empty: beside the source
    // Run just before an output is created (makes the folder); may be empty.
    std::function<void()> beforeCreate;
};

// Who hears of one file's conversion, and whether the drop has been stopped.
struct Listeners {
    IMessageSink& messages;
    IBatchProgress* progress;       // may be nullptr
    const std::atomic<bool>* stop;  // may be nullptr
};

// The dropped file is the source; the output goes beside it under a free name, written through
// a temporary that only a complete write moves into place.
class FileConversion final : public IConversionIO {
public:
    FileConversion(const std::string& path, const ConversionOptions& options,
                   const OutputPlace& place, const Listeners& listeners)
        : path_(path), options_(options), place_(place), listeners_(listeners) {}

    const std::string& OutputPath() const { return outputPath_; }

    void Load(morva::Data& data) override { data.Load(path_); }

    void Prepare(const morva::Data&, const char* notice, bool swatches) override {
        // A stop that came while the document loaded: nothing of it is written.
        if (listeners_.stop != nullptr && listeners_.stop->load()) throw Abandoned();
        names_.emplace(
            place_.folder.empty() ? path_ : PathInFolder(place_.folder, path_, place_.codePage),
            place_.codePage, DefaultPathLimits(), PathExists, Companions(swatches));
        outputPath_ = names_->Next();
        if (outputPath_.empty()) {
            throw ConversionError(kNoOutputPath, "no usable name for the output");
        }
        if (notice != nullptr) {
            listeners_.messages.ShowMessage(notice, IMessageSink::Kind::Information, path_,
                                            std::string());
        }
    }

    void Write(psd::IPSDLayerSource& layers, const psd::PSDWriteOptions& writeOptions) override {
        base::OutputFileOptions options;
        // Another conversion of the same document may take the name while this one writes:
        // the output then takes the next free name instead of failing.
        // outputPath_ follows it: it is the name the file ends up with.
        options.nextPath = [this] {
            outputPath_ = names_->Next();
            return outputPath_;
        };
        options.sync = options_.sync;
        options.beforeCreate = place_.beforeCreate;
        // The output and its swatch files appear all or none, whatever stops the conversion.
        base::CompanionFiles together;
        if (!swatchFiles_.empty()) options.companions = &together;
        IBatchProgress* told = listeners_.progress;
        std::optional<StoppableProgress> stoppable;
        if (listeners_.stop != nullptr)
            told = &stoppable.emplace(listeners_.progress, *listeners_.stop);
        if (told == nullptr) {
            psd::WritePSDFile(outputPath_, layers, std::move(options), writeOptions);
        } else {
            ProgressLayerSource counted(layers, psd::RawLayerChannelBytes,
                                        [told](std::uint64_t written, std::uint64_t expected) {
                                            told->BytesWritten(written, expected);
                                        });
            psd::WritePSDFile(outputPath_, counted, std::move(options), writeOptions);
        }
        if (!swatchFiles_.empty()) WriteSwatches(together);
        together.Keep();
    }

    void AddSwatches(const swatch::SwatchSet& palettes) override {
        // What they cannot hold fails the file before its output exists.
        swatchFiles_ = SwatchFiles(path_, place_.codePage, palettes);
    }

private:
    // The swatch files get the output's final name, which the chooser found free for them
    // too. They are written once the output is complete; when one of them fails (its name
    // taken meanwhile, a full disk), the output and those written before it go again with
    // `together`, so that a failed file leaves nothing, as a failed output alone does.
    void WriteSwatches(base::CompanionFiles& together) {
        for (const auto& [extension, bytes] : swatchFiles_) {
            base::OutputFileOptions options;
            options.sync = options_.sync;
            options.companions = &together;
            base::OutputFile file(CompanionPath(outputPath_, extension), kSwatchBuffer,
                                  std::move(options));
            file.Write(bytes.data(), bytes.size());
            file.Commit();
        }
    }

    const std::string& path_;
    const ConversionOptions& options_;
    const OutputPlace& place_;
    Listeners listeners_;
    std::optional<OutputPathChooser> names_;  // once Prepare knows what goes beside the output
    std::string outputPath_;
    std::vector<SwatchFile> swatchFiles_;
};

}  // namespace

DropBatch::DropBatch(IMessageSink& messages, PathCodePage pathCodePage)
    : pathCodePage_(pathCodePage), messages_(messages) {}

DropBatch::DropResult DropBatch::OnDropFiles(const std::vector<std::string>& paths,
                                             const ConversionOptions& options) {
    DropResult result;
    abandoned_ = false;
    std::vector<std::size_t> positions;  // in `paths`, of each file converted
    std::vector<std::string> keys;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        if (!HasMrvExtension(paths[p], pathCodePage_)) continue;
        positions.push_back(p);
        // Outputs into one folder may meet there even when their sources are far apart.
        keys.push_back(OutputKey(
            outputFolder_.empty() ? paths[p] : PathInFolder(outputFolder_, paths[p], pathCodePage_),
            pathCodePage_));
    }
    result.mrvFiles = static_cast<int>(positions.size());

    // Within a file, progress is told only when the files convert here, one after the other.
    IBatchProgress* const live = jobs_ <= 1 ? progress_ : nullptr;
    std::vector<std::string> outputs(positions.size());
    std::vector<OrderedBatch::Conversion> conversions;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        conversions.push_back(
            [this, &paths, &options, &outputs, &positions, live, i](IMessageSink& sink) {
                return Convert(paths[positions[i]], options, sink, live, outputs[i]);
            });
    }

    // The listener hears of every path in drop order, here, whatever thread converted it.
    std::size_t told = 0;  // paths told so far
    const auto tellSkipped = [&](std::size_t end) {
        for (; told < end; ++told) progress_->FileSkipped(paths[told]);
    };
    OrderedBatch::Turn turn;
    if (progress_ != nullptr) {
        progress_->BatchStarted(result.mrvFiles);
        turn = [&](std::size_t i, bool starting) {
            if (starting) {
                tellSkipped(positions[i]);
                progress_->FileStarted(static_cast<int>(i), paths[positions[i]]);
            } else {
                progress_->FileFinished(paths[positions[i]], outputs[i]);
                told = positions[i] + 1;
            }
        };
    }
    for (const bool converted : OrderedBatch(jobs_).Run(keys, conversions, messages_, turn)) {
        if (converted) ++result.converted;
    }
    if (progress_ != nullptr) {
        tellSkipped(paths.size());
        // Before the closing count's box: nothing of the last file stays behind it.
        progress_->BatchFinished();
    }
    result.stopped = abandoned_;
    // A stopped drop always says so, and how many of its files are there.
    if (result.converted > 0 || result.stopped) {
        char text[160];
        std::snprintf(text, sizeof text, result.stopped ? kStoppedFormat : kConvertedFormat,
                      result.converted);
        messages_.ShowMessage(text, IMessageSink::Kind::Information, std::string(), std::string());
    }
    return result;
}

bool DropBatch::ConvertFile(const std::string& path, const ConversionOptions& options) {
    std::string output;
    return Convert(path, options, messages_, progress_, output) == OrderedBatch::Outcome::Converted;
}

OrderedBatch::Outcome DropBatch::Convert(const std::string& path, const ConversionOptions& options,
                                         IMessageSink& messages, IBatchProgress* progress,
                                         std::string& output) {
    output.clear();
    if (stop_ != nullptr && stop_->load()) {
        abandoned_ = true;
        return OrderedBatch::Outcome::Failed;
    }
    // The conversion's account, opened here to learn after a failure whether memory was missing
    // only because other conversions held it.
    const base::MemoryBudget::Scope account;
    try {
        OutputPlace place{pathCodePage_, outputFolder_, nullptr};
        if (!outputFolder_.empty() && makeFolder_)
            place.beforeCreate = [this] { MakeOutputFolder(); };
        FileConversion file(path, options, place, {messages, progress, stop_});
        ConvertDocument(file, options);
        output = file.OutputPath();
        return OrderedBatch::Outcome::Converted;
    } catch (const Abandoned&) {
        abandoned_ = true;
        return OrderedBatch::Outcome::Failed;
    } catch (...) {
        const FailureMessage failure = DescribeFailure(std::current_exception());
        messages.ShowMessage(failure.text, IMessageSink::Kind::Error, path, failure.detail);
    }
    return account.RefusedInCompany() ? OrderedBatch::Outcome::RetryAlone
                                      : OrderedBatch::Outcome::Failed;
}

void DropBatch::MakeOutputFolder() {
    const std::lock_guard<std::mutex> guard(folderLock_);
    if (!folderFailure_) folderFailure_ = makeFolder_(outputFolder_);
    if (!folderFailure_->empty()) {
        throw ConversionError(kNoOutputPath, "cannot create the folder: " + *folderFailure_);
    }
}

}  // namespace convert
