#pragma once

#include <string>
#include <utility>
#include <vector>

#include "convert/OutputChoices.h"
#include "convert/OutputPath.h"

class IBatchProgress;
class IMessageSink;
class ITransparencyOption;

// The conversion side of the main dialog, free of any window system: each front end (the
// command line, the Qt dialog, the Win32 dialog) hosts one and hands it its drops.
class CMRV2PSDDlg {
public:
    struct DropResult {
        int mrvFiles = 0;   // paths whose extension was ".mrv"
        int converted = 0;  // of those, how many were written
    };

    // `pathCodePage`: how dropped paths are scanned for separators and dots, the system's
    // narrow code page.
    CMRV2PSDDlg(IMessageSink& messages, ITransparencyOption& option,
                PathCodePage pathCodePage = PathCodePage::Utf8);

    // One drop: reads the check box once, converts every ".mrv" path in order, then shows
    // the closing count when at least one file was converted.
    DropResult OnDropFiles(const std::vector<std::string>& paths);

    // Converts one file beside itself (or into the output folder). Shows its own failure
    // message; false after one.
    bool ConvertFile(std::string path);

    PathCodePage PathCodePageInUse() const { return pathCodePage_; }

    // Who hears of the batch's progress; nullptr (the default) for nobody. Not owned.
    void SetProgress(IBatchProgress* progress) { progress_ = progress; }
    // The folder outputs go to, in the path code page; empty (the default) for beside the source.
    // The naming rules stay the same there.
    void SetOutputFolder(std::string folder) { outputFolder_ = std::move(folder); }
    // What the outputs of the next drops offer beyond the plain file (none by default).
    void SetOutputChoices(const OutputChoices& choices) { choices_ = choices; }

    // How many files of a drop convert at once; 1 (the default) converts them one after the
    // other. With more, the messages still come in the order of the files, from the thread
    // that called OnDropFiles, and each output gets the name a run one by one gives it.
    void SetJobs(int jobs) { jobs_ = jobs; }

    // With sync on, each output is flushed to the disk before it gets its name, so that after
    // a power cut a converted file is complete or absent (costs 15-20 % on large documents).
    void SetSync(bool sync) { sync_ = sync; }

    int m_bTransparentBackColor = 0;

private:
    void UpdateData();
    // One file, its messages to `messages`, its bytes to `progress` (may be nullptr); `output`
    // gets the file written, empty after a failure.
    bool Convert(const std::string& path, IMessageSink& messages, IBatchProgress* progress,
                 std::string& output);

    PathCodePage pathCodePage_;
    IMessageSink& messages_;
    ITransparencyOption& option_;
    IBatchProgress* progress_ = nullptr;
    std::string outputFolder_;
    OutputChoices choices_;
    int jobs_ = 1;
    bool sync_ = false;
};
