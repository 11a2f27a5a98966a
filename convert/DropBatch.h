#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/ConversionOptions.h"
#include "convert/OrderedBatch.h"
#include "convert/OutputPath.h"

namespace convert {

class IBatchProgress;
class IMessageSink;

// One drop's conversions, free of any window system: each front end (the command line, the Qt
// dialog, the Win32 dialog) hosts one and hands it its drops with the options read for them.
class DropBatch {
public:
    struct DropResult {
        int mrvFiles = 0;      // paths whose extension was ".mrv"
        int converted = 0;     // of those, how many were written
        bool stopped = false;  // the stop came before the drop's end: files were left
    };

    // `pathCodePage`: how dropped paths are scanned for separators and dots, the system's
    // narrow code page.
    explicit DropBatch(IMessageSink& messages, PathCodePage pathCodePage = PathCodePage::Utf8);

    // One drop: converts every ".mrv" path in order, each with `options` (read once, here),
    // then shows the closing count when at least one file was converted, or the stop and the
    // count when the drop was stopped.
    DropResult OnDropFiles(const std::vector<std::string>& paths, const ConversionOptions& options);

    // Converts one file beside itself (or into the output folder), as a drop of it alone does
    // but without the closing count (the fuzzer's way through real files). Shows its own
    // failure message; false after one.
    bool ConvertFile(const std::string& path, const ConversionOptions& options);

    // Who hears of the batch's progress; nullptr (the default) for nobody. Not owned.
    void SetProgress(IBatchProgress* progress) { progress_ = progress; }
    // The folder outputs go to, in the path code page; empty (the default) for beside the source.
    // The naming rules stay the same there.
    void SetOutputFolder(std::string folder) { outputFolder_ = std::move(folder); }
    // Makes the output folder (with its parents): "" when it is there, else the reason. Called
    // once, just before the first output is created in it, so that a batch that writes nothing
    // makes nothing; when it fails, every file that would go there fails with the reason.
    using FolderMaker = std::function<std::string(const std::string& folder)>;
    void SetOutputFolderMaker(FolderMaker make) { makeFolder_ = std::move(make); }

    // How many files of a drop convert at once; 1 (the default) converts them one after the
    // other. With more, the messages still come in the order of the files, from the thread
    // that called OnDropFiles, and each output gets the name a run one by one gives it.
    void SetJobs(int jobs) { jobs_ = jobs; }

    // Lets a drop be stopped: once `*stop` is true (set from any thread), no further file
    // begins and the files converting are abandoned, leaving no output and no message of their
    // own; the files finished before stay. nullptr (the default): every drop runs to its end.
    // Not owned.
    void SetStop(const std::atomic<bool>* stop) { stop_ = stop; }

private:
    // One file, its messages to `messages`, its bytes to `progress` (may be nullptr); `output`
    // gets the file written, empty after a failure. RetryAlone when memory that conversions
    // beside it held was missing.
    OrderedBatch::Outcome Convert(const std::string& path, const ConversionOptions& options,
                                  IMessageSink& messages, IBatchProgress* progress,
                                  std::string& output);

    PathCodePage pathCodePage_;
    IMessageSink& messages_;
    IBatchProgress* progress_ = nullptr;
    // Makes the output folder the first time; throws when it cannot be made.
    void MakeOutputFolder();

    std::string outputFolder_;
    FolderMaker makeFolder_;
    std::mutex folderLock_;
    std::optional<std::string> folderFailure_;  // nullopt: not tried yet
    int jobs_ = 1;
    const std::atomic<bool>* stop_ = nullptr;
    std::atomic<bool> abandoned_{false};  // in the drop running, a file was left for the stop
};

}  // namespace convert
