#pragma once

#include <string>

namespace app {

// Where a window shows the progress of a long drop: a line and a bar.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    // `line`: UTF-8 text the file's name follows; `fileName`: the name's bytes as the path
    // gave them (the path's code page); `permille`: how much of the whole drop is done, 0-1000.
    virtual void ShowProgress(const std::string& line, const std::string& fileName,
                              int permille) = 0;
    virtual void HideProgress() = 0;
    // Called before each ShowProgress: file `number` (from 1) of `files` is converting. For a
    // window that shows the count elsewhere too, such as in its title.
    virtual void ShowFileCount(int /*number*/, int /*files*/) {}
};

}  // namespace app
