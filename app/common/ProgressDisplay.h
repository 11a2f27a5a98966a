#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "convert/IBatchProgress.h"
#include "convert/OutputPath.h"

namespace app {

class IProgressView;

// What a window shows of a drop while it runs, the same for every dialog: nothing until the
// drop has taken `delay` (a quick drop shows only the wait cursor), then which file of how many
// is converting and how much of the whole drop is done, moving within a file as its layer
// data is written. The view is updated at most every 50 ms, or when a file begins or ends.
class ProgressDisplay final : public convert::IBatchProgress {
public:
    static constexpr std::chrono::milliseconds kDefaultDelay{500};

    ProgressDisplay(IProgressView& view, convert::PathCodePage codePage);

    void SetDelay(std::chrono::milliseconds delay) { delay_ = delay; }

    void BatchStarted(int files) override;
    void FileStarted(int index, const std::string& path) override;
    void BytesWritten(std::uint64_t written, std::uint64_t expected) override;
    void FileFinished(const std::string& path, const std::string& output) override;
    // The drop has ended: the view hides its line and bar.
    void BatchFinished() override;

private:
    using Clock = std::chrono::steady_clock;
    void Update(bool force);

    IProgressView& view_;
    convert::PathCodePage codePage_;
    std::chrono::milliseconds delay_ = kDefaultDelay;
    Clock::time_point started_;
    Clock::time_point lastUpdate_;
    int files_ = 0;
    int index_ = 0;
    double fileDone_ = 0;
    std::string fileName_;
};

}  // namespace app
