#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <string>

#include "convert/IBatchProgress.h"

class QLabel;
class QProgressBar;

// A line "変換中 (i/n): NAME" and a bar over the whole batch, moving within a file as its
// layer data is written. Both stay hidden until a batch has run for `delayMs`: a quick drop
// shows nothing but the wait cursor. The batch runs on the window's own thread, so while they
// show, the window is repainted here (user input stays queued until the batch ends).
class BatchProgressView final : public IBatchProgress {
public:
    static constexpr int kDefaultDelayMs = 500;

    BatchProgressView(QLabel& line, QProgressBar& bar);

    void SetDelay(int delayMs) { delayMs_ = delayMs; }

    void BatchStarted(int files) override;
    void FileStarted(int index, const std::string& path) override;
    void BytesWritten(std::uint64_t written, std::uint64_t expected) override;
    void FileFinished(const std::string& path, const std::string& output) override;
    // Hides the line and the bar again; the batch has ended.
    void BatchFinished();

private:
    void Update(bool force);

    QLabel& line_;
    QProgressBar& bar_;
    int delayMs_ = kDefaultDelayMs;
    QElapsedTimer sinceStart_;
    QElapsedTimer sinceRepaint_;
    int files_ = 0;
    int index_ = 0;
    double fileFraction_ = 0;
    QString name_;
};
