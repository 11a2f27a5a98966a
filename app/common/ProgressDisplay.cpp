/*
 * Turns the events of a batch into throttled calls on a progress view. BatchStarted has to come
 * first, as it sets the file count and restarts both clocks. The events of a file record how far
 * it has got and go through Update, which decides whether to draw. BatchFinished hides the
 * progress and zeroes the count, after which Update does nothing.
 */
#include "app/common/ProgressDisplay.h"

#include <algorithm>
#include <cstdio>

#include "app/common/IProgressView.h"
#include "convert/Messages.h"

namespace app {

namespace {

constexpr int kPermille = 1000;
// Redrawing more often than this only slows the conversion down.
constexpr std::chrono::milliseconds kUpdateInterval{50};

}  // namespace

ProgressDisplay::ProgressDisplay(IProgressView& view, convert::PathCodePage codePage)
    : view_(view), codePage_(codePage) {}

void ProgressDisplay::BatchStarted(int files) {
    files_ = files;
    index_ = 0;
    fileDone_ = 0;
    started_ = lastUpdate_ = Clock::now();
}

void ProgressDisplay::FileStarted(int index, const std::string& path) {
    index_ = index;
    fileDone_ = 0;
    fileName_ = convert::PathInFolder(std::string(), path, codePage_);  // the last component
    Update(true);
}

void ProgressDisplay::BytesWritten(std::uint64_t written, std::uint64_t expected) {
    // An expected size of 0 counts as no progress, which avoids dividing by zero.
    fileDone_ = expected > 0 ? static_cast<double>(written) / static_cast<double>(expected) : 0;
    Update(false);
}

void ProgressDisplay::FileFinished(const std::string&, const std::string&) {
    fileDone_ = 1;
    Update(true);
}

void ProgressDisplay::BatchFinished() {
    view_.HideProgress();
    files_ = 0;
}

void ProgressDisplay::Update(bool force) {
    const Clock::time_point now = Clock::now();
    // The delay holds even for forced updates; `force` skips just the interval check below.
    if (files_ <= 0 || now - started_ < delay_) return;
    if (!force && now - lastUpdate_ < kUpdateInterval) return;
    lastUpdate_ = now;
    char line[64];
    std::snprintf(line, sizeof line, convert::kProgressFormat, index_ + 1, files_);
    // Files before this one plus its own share: index 1 of 4, half written, gives (1 + 0.5) / 4 =
    // 0.375, shown as 375. The cap keeps a file that outgrows its expected size out of the next
    // file's share.
    const double done = (index_ + std::min(fileDone_, 1.0)) / files_;
    view_.ShowFileCount(index_ + 1, files_);
    view_.ShowProgress(line, fileName_, static_cast<int>(done * kPermille));
}

}  // namespace app
