#include "convert/CMRV2PSDDlg.h"

#include <cstdio>

#include "convert/ConversionError.h"
#include "convert/ConvertDocument.h"
#include "convert/FailureMessage.h"
#include "convert/IConversionIO.h"
#include "convert/IMessageSink.h"
#include "convert/ITransparencyOption.h"
#include "convert/Messages.h"
#include "convert/OrderedBatch.h"
#include "model/Data.h"
#include "psd/PSDWriter.h"

namespace {

// The dropped file is the source; the output goes beside it under a free name, written through
// a temporary that only a complete write moves into place.
class FileConversion final : public IConversionIO {
public:
    FileConversion(const std::string& path, PathCodePage codePage, bool sync,
                   IMessageSink& messages)
        : path_(path), names_(path, codePage), sync_(sync), messages_(messages) {}

    morva::Data::ReadResults Load(morva::Data& data, std::string& reason) override {
        return data.Load(path_, &reason);
    }

    void Prepare(const morva::Data& data) override {
        outputPath_ = names_.Next();
        if (outputPath_.empty()) {
            throw ConversionError(messages::kNoOutputPath, "no usable name for the output");
        }
        if (data.pageFixedPalette) {
            messages_.ShowMessage(messages::kPageFixedPalette, IMessageSink::Kind::Information,
                                  path_, std::string());
        }
    }

    void Write(IPSDLayerSource& layers, const PSDWriteOptions& writeOptions) override {
        PSDFileOptions options;
        // Another conversion of the same document may take the name while this one writes:
        // the output then takes the next free name instead of failing.
        options.nextPath = [this] { return names_.Next(); };
        options.sync = sync_;
        WritePSDFile(outputPath_, layers, std::move(options), writeOptions);
    }

private:
    const std::string& path_;
    OutputPathChooser names_;
    bool sync_;
    IMessageSink& messages_;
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
    std::vector<std::string> keys;
    std::vector<OrderedBatch::Conversion> conversions;
    for (const std::string& path : paths) {
        if (!HasMrvExtension(path, pathCodePage_)) continue;
        ++result.mrvFiles;
        keys.push_back(OutputKey(path, pathCodePage_));
        conversions.push_back([this, &path](IMessageSink& sink) { return Convert(path, sink); });
    }
    for (const bool converted : OrderedBatch(jobs_).Run(keys, conversions, messages_)) {
        if (converted) ++result.converted;
    }
    if (result.converted > 0) {
        char text[128];
        std::snprintf(text, sizeof text, messages::kConvertedFormat, result.converted);
        messages_.ShowMessage(text, IMessageSink::Kind::Information, std::string(), std::string());
    }
    return result;
}

bool CMRV2PSDDlg::ConvertFile(std::string path) {
    return Convert(path, messages_);
}

bool CMRV2PSDDlg::Convert(const std::string& path, IMessageSink& messages) {
    try {
        FileConversion file(path, pathCodePage_, sync_, messages);
        ConvertDocument(file, m_bTransparentBackColor != 0, choices_);
        return true;
    } catch (...) {
        const FailureMessage failure = DescribeFailure(std::current_exception());
        messages.ShowMessage(failure.text, IMessageSink::Kind::Error, path, failure.detail);
    }
    return false;
}
