#pragma once

#include <string>
#include <vector>

#include "base/WindowsApi.h"

namespace app::win {

// Explorer starts a command verb once per selected file. Starts given `kFlag` gather their files
// into one drop: the first to come collects the files of those that follow until none has come
// for `kQuietMs`, and then converts them all, in the order they came; the others hand their files
// over and end at once.
class CDropGatherer {
public:
    // The first argument that asks a start to join the others.
    static constexpr char kFlag[] = "/gather";
    // How long the gathering start waits after the last file before the drop begins: Explorer
    // starts the processes together, but each takes its own time to load (far longer on a busy
    // machine), and a start that comes after the drop began makes a drop of its own.
    static constexpr UINT kQuietMs = 1000;

    CDropGatherer();
    ~CDropGatherer();
    CDropGatherer(const CDropGatherer&) = delete;
    CDropGatherer& operator=(const CDropGatherer&) = delete;

    // False when `paths` went to the start already gathering (this start has nothing left to
    // do); true when this start is the one to convert: `paths` then holds every gathered file.
    bool Gather(std::vector<std::string>& paths);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    bool HandOver(HWND gatherer, const std::vector<std::string>& paths) const;
    void Collect(std::vector<std::string>& paths);
    void Lock() const;

    HANDLE mutex_;
    HWND window_ = nullptr;
    std::vector<std::string> paths_;
    bool quiet_ = false;
};

}  // namespace app::win
