#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "OutputChoiceActions.h"
#include "QtMessageSink.h"
#include "convert/CMRV2PSDDlg.h"
#include "convert/ITransparencyOption.h"

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

// The program's one window: files dropped on it are converted as one batch, the check box
// says whether the background colour becomes transparent. The conversion itself is the core's.
class MainDialog : public QDialog, public ITransparencyOption {
    Q_OBJECT
public:
    // Messages go to `messages` when given, otherwise to modal boxes over this window.
    explicit MainDialog(IMessageSink* messages = nullptr, QWidget* parent = nullptr);

    bool IsTransparentBackColor() override;

    // Runs `paths` as one drop as soon as control is back in the event loop.
    void QueueDrop(std::vector<std::string> paths);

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

private:
    void RunBatch(const std::vector<std::string>& paths);
    static std::vector<std::string> LocalPaths(const QMimeData* data);

    QCheckBox* transparent_;
    QAction* about_;
    OutputChoiceActions* choices_;
    QtMessageSink boxes_;
    CMRV2PSDDlg core_;
    // From a drop until its batch has ended: nothing else may start or close the window.
    bool busy_ = false;
};
