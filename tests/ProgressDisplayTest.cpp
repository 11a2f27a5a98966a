// What the dialogs show of a running drop: when, which file of how many, and how far.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/common/IProgressView.h"
#include "app/common/ProgressDisplay.h"

namespace {

class RecordingView : public app::IProgressView {
public:
    void ShowProgress(const std::string& line, const std::string& fileName, int permille) override {
        shown.push_back(line + fileName + " " + std::to_string(permille));
    }
    void HideProgress() override { shown.push_back("hide"); }

    std::vector<std::string> shown;
};

void RunDrop(app::ProgressDisplay& display) {
    display.BatchStarted(2);
    display.FileStarted(0, "dir/a.mrv");
    display.BytesWritten(50, 100);  // at once: too soon after the line above to redraw
    display.FileFinished("dir/a.mrv", "dir/a.psd");
    display.FileStarted(1, "C:\\x\\\x95\\.mrv");
    display.FileFinished("C:\\x\\\x95\\.mrv", "");
    display.BatchFinished();
}

TEST(ProgressDisplay, ShowsFileOfFilesAndTheShareDoneOnceTheDelayHasPassed) {
    RecordingView view;
    app::ProgressDisplay display(view, convert::PathCodePage::ShiftJis);
    display.SetDelay(std::chrono::milliseconds(0));
    RunDrop(display);
    EXPECT_EQ(view.shown,
              (std::vector<std::string>{"変換中 (1/2): a.mrv 0", "変換中 (1/2): a.mrv 500",
                                        "変換中 (2/2): \x95\\.mrv 500",
                                        "変換中 (2/2): \x95\\.mrv 1000", "hide"}));
}

TEST(ProgressDisplay, AQuickDropShowsNothing) {
    RecordingView view;
    app::ProgressDisplay display(view, convert::PathCodePage::Utf8);
    RunDrop(display);  // far quicker than the default half second
    EXPECT_EQ(view.shown, std::vector<std::string>{"hide"});
}

TEST(ProgressDisplay, BytesWrittenMoveTheBarWithinAFile) {
    RecordingView view;
    app::ProgressDisplay display(view, convert::PathCodePage::Utf8);
    display.SetDelay(std::chrono::milliseconds(0));
    display.BatchStarted(4);
    display.FileStarted(2, "big.mrv");
    // Wait out the redraw interval, so the bytes show.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    display.BytesWritten(1, 2);
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.shown[1], "変換中 (3/4): big.mrv 625");
}

}  // namespace
