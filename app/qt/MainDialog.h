#pragma once

#include <QDialog>
#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "OutputChoiceActions.h"
#include "QtMessageSink.h"
#include "QtProgressView.h"
#include "app/common/ProgressDisplay.h"
#include "convert/DropBatch.h"

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QMimeData;

namespace app::qt {

// The program's one window: files dropped on it are converted as one batch, the check box
// says whether the background colour becomes transparent. The conversion itself is the batch's.
class MainDialog : public QDialog {
    Q_OBJECT
public:
    // Messages go to `messages` when given, otherwise to modal boxes over this window.
    explicit MainDialog(convert::IMessageSink* messages = nullptr, QWidget* parent = nullptr);

    // Runs `paths` as one drop as soon as control is back in the event loop and the window
    // has been painted once, so that a drop given at start-up never leaves an empty window.
    void QueueDrop(std::vector<std::string> paths);

    // Ticks "背景色を透過する" or clears it, as a click does (the command line's -t).
    void SetTransparent(bool transparent);

    // How long a batch runs before its progress shows (tests make it 0).
    void SetProgressDelay(std::chrono::milliseconds delay) { progress_.SetDelay(delay); }

signals:
    // After every batch, with the number of files written.
    void batchFinished(int converted);

public slots:
    void ShowAbout();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void StartPendingDrop();
    void RunBatch(const std::vector<std::string>& paths);
    void ShowMenu(const QPoint& globalPosition);
    // "ファイルを開く…": the files picked in a file dialog, as one drop.
    void OpenFiles();
    // Stops the running drop: the file converting is abandoned, leaving nothing of it, and
    // the drop's closing line says how many files were converted.
    void CancelDrop();
    static std::vector<std::string> LocalPaths(const QMimeData* data);

    QCheckBox* transparent_;
    // Says what the files get, and switches between the file for editors and the plain one.
    QCheckBox* forEditors_;
    QAction* about_;
    QAction* open_;
    OutputChoiceActions* choices_;
    QtMessageSink boxes_;
    QLabel* progressLine_;
    QProgressBar* progressBar_;
    QPushButton* cancel_;
    QtProgressView progressView_;
    ProgressDisplay progress_;
    convert::DropBatch batch_;
    // From a drop until its batch has ended: nothing else may start or close the window.
    bool busy_ = false;
    // Set by CancelDrop, read by the batch; cleared when the batch has ended.
    std::atomic<bool> stop_{false};
    // The window was closed during a drop: it closes once the stopped drop has ended.
    bool closeWhenStopped_ = false;
    bool painted_ = false;
    std::vector<std::string> pendingDrop_;
    bool dropPending_ = false;
    // Drops made while a batch runs (over one of its message boxes), each run after it.
    std::deque<std::vector<std::string>> waitingDrops_;
};

}  // namespace app::qt
