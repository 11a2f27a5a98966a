#pragma once

#include <cstdint>
#include <string>

namespace convert {

// What a front end may want to know while a drop runs: which file of how many, how far into
// the current file's output, which paths were passed over and what each file became. Every
// call comes from the thread that runs the batch; the defaults ignore it.
class IBatchProgress {
public:
    virtual ~IBatchProgress() = default;
    // The drop holds `files` paths that will be converted.
    virtual void BatchStarted(int /*files*/) {}
    // A path of the drop that is passed over (its extension is not ".mrv"), in drop order.
    virtual void FileSkipped(const std::string& /*path*/) {}
    // The conversion of file `index` (from 0) of the batch begins.
    virtual void FileStarted(int /*index*/, const std::string& /*path*/) {}
    // Of the current file's layer data, `written` of `expected` bytes are written.
    virtual void BytesWritten(std::uint64_t /*written*/, std::uint64_t /*expected*/) {}
    // The current file is done: `output` is the file written, empty when it failed.
    virtual void FileFinished(const std::string& /*path*/, const std::string& /*output*/) {}
    // Every file of the drop is done or abandoned; the closing count, if any, follows.
    virtual void BatchFinished() {}
};

}  // namespace convert
