/*
 * Draws a batch's progress into a label and a bar owned by the caller, both hidden at first.
 * BatchStarted sets the file count and starts the two timers that Update reads, so it comes before
 * the other events. Each file event stores its state and calls Update, which drops the call or
 * redraws and lets the window repaint. BatchFinished hides both widgets again.
 */
#include "BatchProgressView.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

namespace {

constexpr int kBarSteps = 1000;
// Repainting more often than this only slows the conversion down.
constexpr int kRepaintIntervalMs = 50;

}  // namespace

BatchProgressView::BatchProgressView(QLabel& line, QProgressBar& bar) : line_(line), bar_(bar) {
    bar_.setRange(0, kBarSteps);
    bar_.setTextVisible(false);
    line_.hide();
    bar_.hide();
}

void BatchProgressView::BatchStarted(int files) {
    files_ = files;
    index_ = 0;
    fileFraction_ = 0;
    sinceStart_.start();
    sinceRepaint_.start();
}

void BatchProgressView::FileStarted(int index, const std::string& path) {
    index_ = index;
    fileFraction_ = 0;
    name_ = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
    Update(true);
}

void BatchProgressView::BytesWritten(std::uint64_t written, std::uint64_t expected) {
    fileFraction_ = expected > 0 ? static_cast<double>(written) / static_cast<double>(expected) : 0;
    Update(false);
}

void BatchProgressView::FileFinished(const std::string&, const std::string&) {
    // Counts the file as complete even when no bytes were reported for it.
    fileFraction_ = 1;
    Update(true);
}

void BatchProgressView::BatchFinished() {
    line_.hide();
    bar_.hide();
    files_ = 0;
}

void BatchProgressView::Update(bool force) {
    if (files_ <= 0 || sinceStart_.elapsed() < delayMs_) return;
    if (!force && sinceRepaint_.elapsed() < kRepaintIntervalMs) return;
    line_.setText(QStringLiteral("変換中 (%1/%2): %3").arg(index_ + 1).arg(files_).arg(name_));
    // With index 2 of 3 files and a quarter written, (2 + 0.25) / 3 = 0.75 puts the bar at step
    // 750.
    const double done = (index_ + std::min(fileFraction_, 1.0)) / files_;
    bar_.setValue(static_cast<int>(done * kBarSteps));
    line_.show();
    bar_.show();
    sinceRepaint_.start();
    // Paint events are handled here, in the middle of the batch. Timers and queued calls can run
    // too, so their handlers must cope with a batch in progress.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
