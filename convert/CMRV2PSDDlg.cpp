#include "convert/CMRV2PSDDlg.h"

#include <cstdio>

#include "convert/DocumentConverter.h"
#include "convert/IMessageSink.h"
#include "convert/ITransparencyOption.h"
#include "convert/Messages.h"
#include "convert/PaletteChoice.h"
#include "model/Data.h"
#include "psd/PSDOutputFile.h"
#include "psd/PSDWriter.h"

CMRV2PSDDlg::CMRV2PSDDlg(IMessageSink& messages, ITransparencyOption& option)
    : messages_(messages), option_(option) {}

void CMRV2PSDDlg::UpdateData() {
    m_bTransparentBackColor = option_.IsTransparentBackColor() ? 1 : 0;
}

CMRV2PSDDlg::DropResult CMRV2PSDDlg::OnDropFiles(const std::vector<std::string>& paths) {
    UpdateData();  // once per drop: every file of the drop gets the same setting
    DropResult result;
    for (const std::string& path : paths) {
        if (!HasMrvExtension(path, pathCodePage)) continue;
        ++result.mrvFiles;
        if (ConvertFile(path)) ++result.converted;
    }
    if (result.converted > 0) {
        char text[128];
        std::snprintf(text, sizeof text, messages::kConvertedFormat, result.converted);
        messages_.ShowMessage(text, IMessageSink::Kind::Information, std::string());
    }
    return result;
}

bool CMRV2PSDDlg::ConvertFile(std::string path) {
    try {
        morva::Data data;
        if (data.Load(path) != morva::Data::ReadResults::Success) throw messages::kLoadFailed;
        if (DocumentConverter::IsFullColor(data)) throw messages::kFullColor;

        const std::string outputPath = MakeOutputPath(path, pathCodePage);
        if (outputPath.empty()) throw messages::kNoOutputPath;

        if (data.pageFixedPalette) {
            messages_.ShowMessage(messages::kPageFixedPalette, IMessageSink::Kind::Information,
                                  path);
        }
        // Without its palette the colours of the file are unknown: it is as unreadable as a
        // damaged one.
        const morva::Palette* palette = ChoosePalette(data);
        if (palette == nullptr) throw messages::kLoadFailed;

        DocumentConverter converter(data, *palette, m_bTransparentBackColor != 0);
        PSDOutputFile output(outputPath);
        WritePSD(output, converter);
        output.Commit();
        return true;
    } catch (const char* text) {
        messages_.ShowMessage(text, IMessageSink::Kind::Error, path);
    } catch (...) {
        messages_.ShowMessage(messages::kUnexpected, IMessageSink::Kind::Error, path);
    }
    return false;
}
