/*
 * Runs a drop of files through the conversion, one after the other. OnDropFiles reads the
 * transparency setting, counts the ".mrv" paths and passes each to ConvertFile, which gives
 * ConvertDocument a FileConversion for loading, naming and writing. Exceptions raised there end in
 * ConvertFile as a message and a false result, so one bad file does not stop the rest. The
 * progress listener is optional, hence the null checks before its calls.
 */
#include "convert/CMRV2PSDDlg.h"

#include <cstdio>

#include "convert/ConversionError.h"
#include "convert/ConvertDocument.h"
#include "convert/FailureMessage.h"
#include "convert/IBatchProgress.h"
#include "convert/IConversionIO.h"
#include "convert/IMessageSink.h"
#include "convert/ITransparencyOption.h"
#include "convert/Messages.h"
#include "convert/ProgressLayerSource.h"
#include "model/Data.h"
#include "psd/PSDWriter.h"

namespace {

// The dropped file is the source; the output goes beside it under a free name, written through
// a temporary that only a complete write moves into place.
class FileConversion final : public IConversionIO {
public:
    // Path and folder are kept as references, so both strings must outlive this object;
    // ConvertFile holds them for long enough.
    FileConversion(const std::string& path, PathCodePage codePage, const std::string& folder,
                   IMessageSink& messages, IBatchProgress* progress)
        : path_(path),
          codePage_(codePage),
          folder_(folder),
          messages_(messages),
          progress_(progress) {}

    const std::string& OutputPath() const { return outputPath_; }

    morva::Data::ReadResults Load(morva::Data& data, std::string& reason) override {
        return data.Load(path_, &reason);
    }

    // Sets outputPath_, which Write and OutputPath read, so it has to run before them. With an
    // output folder, the source's name is first moved into that folder and the output name is then
    // made from the result.
    void Prepare(const morva::Data& data) override {
        outputPath_ = MakeOutputPath(
            folder_.empty() ? path_ : PathInFolder(folder_, path_, codePage_), codePage_);
        // Checked before the palette notice, so a file that gets no output name shows only the
        // error.
        if (outputPath_.empty()) {
            throw ConversionError(messages::kNoOutputPath, "no usable name for the output");
        }
        if (data.pageFixedPalette) {
            messages_.ShowMessage(messages::kPageFixedPalette, IMessageSink::Kind::Information,
                                  path_, std::string());
        }
    }

    void Write(IPSDLayerSource& layers) override {
        // Without a listener the writer gets the layers directly, with no counting layer in
        // between.
        if (progress_ == nullptr) {
            WritePSDFile(outputPath_, layers);
            return;
        }
        ProgressLayerSource counted(layers, *progress_);
        WritePSDFile(outputPath_, counted);
    }

private:
    const std::string& path_;
    PathCodePage codePage_;
    const std::string& folder_;
    IMessageSink& messages_;
    IBatchProgress* progress_;
    std::string outputPath_;
};

}  // namespace

CMRV2PSDDlg::CMRV2PSDDlg(IMessageSink& messages, ITransparencyOption& option,
                         PathCodePage pathCodePage)
    : pathCodePage_(pathCodePage), messages_(messages), option_(option) {}

void CMRV2PSDDlg::UpdateData() {
    m_bTransparentBackColor = option_.IsTransparentBackColor() ? 1 : 0;
}

CMRV2PSDDlg::DropResult CMRV2PSDDlg::OnDropFiles(const std::vector<std::string>& paths) {
    UpdateData();  // once per drop: every file of the drop gets the same setting
    DropResult result;
    // A pass of its own, because BatchStarted needs the total before the first file starts.
    for (const std::string& path : paths) {
        if (HasMrvExtension(path, pathCodePage_)) ++result.mrvFiles;
    }
    if (progress_ != nullptr) progress_->BatchStarted(result.mrvFiles);
    int index = 0;
    // Dropping a.mrv, b.txt and c.mrv gives BatchStarted(2), FileStarted(0), FileSkipped and
    // FileStarted(1): the index counts ".mrv" files only and so stays below the announced total.
    for (const std::string& path : paths) {
        if (!HasMrvExtension(path, pathCodePage_)) {
            if (progress_ != nullptr) progress_->FileSkipped(path);
            continue;
        }
        if (progress_ != nullptr) progress_->FileStarted(index, path);
        ++index;
        if (ConvertFile(path)) ++result.converted;
    }
    // Failed files have shown their own messages by now, so a drop with no success ends without a
    // count.
    if (result.converted > 0) {
        char text[128];
        std::snprintf(text, sizeof text, messages::kConvertedFormat, result.converted);
        messages_.ShowMessage(text, IMessageSink::Kind::Information, std::string(), std::string());
    }
    return result;
}

bool CMRV2PSDDlg::ConvertFile(std::string path) {
    try {
        FileConversion file(path, pathCodePage_, outputFolder_, messages_, progress_);
        ConvertDocument(file, m_bTransparentBackColor != 0);
        if (progress_ != nullptr) progress_->FileFinished(path, file.OutputPath());
        // Reached only when nothing above threw, so true means that the conversion ran to its end.
        return true;
    } catch (...) {
        // The exception has to be fetched inside the handler, since std::current_exception returns
        // null once it is left.
        const FailureMessage failure = DescribeFailure(std::current_exception());
        messages_.ShowMessage(failure.text, IMessageSink::Kind::Error, path, failure.detail);
    }
    // The empty output name tells the listener that this file failed.
    if (progress_ != nullptr) progress_->FileFinished(path, std::string());
    return false;
}
