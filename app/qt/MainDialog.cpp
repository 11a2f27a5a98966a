#include "MainDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "AboutDialog.h"
#include "AppIcon.h"
#include "DialogUnits.h"

MainDialog::MainDialog(IMessageSink* messages, QWidget* parent)
    : QDialog(parent),
      transparent_(new QCheckBox(QStringLiteral("背景色を透過する(&T) "), this)),
      about_(new QAction(QStringLiteral("MRV2PSDについて(&A)..."), this)),
      choices_(new OutputChoiceActions(this)),
      boxes_(this),
      core_(messages != nullptr ? *messages : boxes_, *this) {
    setWindowTitle(QStringLiteral(".mrv → .psd コンバータ v1.00 Quenlow"));
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(true);

    const DialogUnits units(font());
    auto* text =
        new QLabel(QStringLiteral("※ここに変換したい.mrvファイルをドロップしてください。"), this);
    text->setObjectName(QStringLiteral("instructions"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    units.Place(*text, 7, 7, 211, 18);

    transparent_->setObjectName(QStringLiteral("transparent"));
    units.Place(*transparent_, 7, 31, 77, 10);

    // The window manager owns the window menu, so the About item lives in the dialog's own
    // right-click menu, with F1 as its key.
    about_->setObjectName(QStringLiteral("about"));
    about_->setShortcut(QKeySequence(Qt::Key_F1));
    about_->setShortcutContext(Qt::WindowShortcut);
    connect(about_, &QAction::triggered, this, &MainDialog::ShowAbout);
    addAction(about_);

    // Resizing leaves the controls where they are: no layout manages them.
    resize(units.ClientSize(*this, 225, 100, 7));
}

bool MainDialog::IsTransparentBackColor() {
    return transparent_->isChecked();
}

void MainDialog::QueueDrop(std::vector<std::string> paths) {
    busy_ = true;
    // The batch runs after the drop has been answered, so the program the files came from is
    // not kept waiting for the conversion and its message boxes.
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(paths)] { RunBatch(paths); }, Qt::QueuedConnection);
}

void MainDialog::RunBatch(const std::vector<std::string>& paths) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    core_.SetOutputChoices(choices_->Choices());  // read once per drop, like the check box
    const CMRV2PSDDlg::DropResult result = core_.OnDropFiles(paths);
    QApplication::restoreOverrideCursor();
    busy_ = false;
    emit batchFinished(result.converted);
}

std::vector<std::string> MainDialog::LocalPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // The file system's own bytes: a name that is not valid in the locale must still open.
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!busy_ && !LocalPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainDialog::dragMoveEvent(QDragMoveEvent* event) {
    if (!busy_ && !LocalPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (busy_ || paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    QueueDrop(std::move(paths));
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
    if (busy_) return;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape rejects
}

void MainDialog::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
    if (busy_) return;
    QMenu menu(this);
    choices_->AddTo(menu);
    menu.addSeparator();
    menu.addAction(about_);
    menu.exec(event->globalPos());
}

void MainDialog::ShowAbout() {
    if (busy_) return;
    AboutDialog box(this);
    box.exec();
}
