#include "MainDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include "AboutDialog.h"
#include "AppIcon.h"
#include "DialogUnits.h"
#include "base/Version.h"

namespace app::qt {

MainDialog::MainDialog(convert::IMessageSink* messages, QWidget* parent)
    : QDialog(parent),
      transparent_(new QCheckBox(QStringLiteral("背景色を透過する(&T) "), this)),
      forEditors_(new QCheckBox(
          QStringLiteral("編集ソフト向け(&E) (Unicode名・プレビュー・RLE・ページ別パレット)"),
          this)),
      about_(new QAction(QStringLiteral("MRV2PSDについて(&A)..."), this)),
      open_(new QAction(QStringLiteral("ファイルを開く…"), this)),
      choices_(new OutputChoiceActions(this)),
      boxes_(this),
      progressLine_(new QLabel(this)),
      progressBar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("キャンセル"), this)),
      progressView_(*progressLine_, *progressBar_, *cancel_),
      progress_(progressView_, convert::PathCodePage::Utf8),
      batch_(messages != nullptr ? *messages : boxes_) {
    batch_.SetProgress(&progress_);
    batch_.SetStop(&stop_);
    setWindowTitle(QStringLiteral(".mrv → .psd コンバータ ") + QLatin1String(base::kTitleVersion) +
                   QStringLiteral(" Quenlow"));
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

    // The menu's choices, in sight: ticked when all are on, partly when some are; a click
    // turns them all on, or all off when all were on.
    forEditors_->setObjectName(QStringLiteral("forEditors"));
    units.Place(*forEditors_, 7, 43, 211, 10);
    const auto showChoices = [this] { forEditors_->setCheckState(choices_->State()); };
    showChoices();
    connect(choices_, &OutputChoiceActions::changed, this, showChoices);
    connect(forEditors_, &QCheckBox::clicked, this, [this, showChoices] {
        choices_->SetAll(choices_->State() != Qt::Checked);
        showChoices();
    });

    // The window manager owns the window menu, so the About item lives in the dialog's own
    // right-click menu, with F1 as its key.
    about_->setObjectName(QStringLiteral("about"));
    about_->setShortcut(QKeySequence(Qt::Key_F1));
    about_->setShortcutContext(Qt::WindowShortcut);
    connect(about_, &QAction::triggered, this, &MainDialog::ShowAbout);
    addAction(about_);

    // For touch screens and for those who do not drag: the same drop from a file dialog.
    open_->setObjectName(QStringLiteral("open"));
    open_->setShortcut(QKeySequence::Open);
    open_->setShortcutContext(Qt::WindowShortcut);
    connect(open_, &QAction::triggered, this, &MainDialog::OpenFiles);
    addAction(open_);

    // Below the template's controls, and hidden until a batch takes a while.
    progressLine_->setObjectName(QStringLiteral("progressLine"));
    progressLine_->setTextFormat(Qt::PlainText);
    units.Place(*progressLine_, 7, 56, 211, 10);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    units.Place(*progressBar_, 7, 70, 160, 10);
    // Escape is the keyboard's way: the button takes no focus, and Enter never presses it.
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    cancel_->setFocusPolicy(Qt::NoFocus);
    units.Place(*cancel_, 171, 68, 47, 14);
    connect(cancel_, &QPushButton::clicked, this, &MainDialog::CancelDrop);

    // The controls sit at fixed places, so the window keeps its size: a larger one would only
    // leave them in its corner.
    setFixedSize(units.ClientSize(*this, 225, 100, 7));
}

void MainDialog::SetTransparent(bool transparent) {
    transparent_->setChecked(transparent);
}

void MainDialog::QueueDrop(std::vector<std::string> paths) {
    busy_ = true;
    pendingDrop_ = std::move(paths);
    dropPending_ = true;
    if (painted_) StartPendingDrop();
}

void MainDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    // Files from the command line wait for this: the window is on the screen before the
    // batch holds the thread.
    if (dropPending_) StartPendingDrop();
}

void MainDialog::StartPendingDrop() {
    dropPending_ = false;
    // The batch runs after the drop has been answered, so the program the files came from is
    // not kept waiting for the conversion and its message boxes.
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(pendingDrop_)] { RunBatch(paths); }, Qt::QueuedConnection);
    pendingDrop_.clear();
}

void MainDialog::RunBatch(const std::vector<std::string>& paths) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The options are read once per drop: every file of it gets the same ones.
    convert::ConversionOptions options;
    options.transparent = transparent_->isChecked();
    choices_->Apply(options);
    cancel_->setEnabled(true);
    const convert::DropBatch::DropResult result = batch_.OnDropFiles(paths, options);
    progress_.BatchFinished();
    QApplication::restoreOverrideCursor();
    stop_ = false;
    busy_ = false;
    emit batchFinished(result.converted);
    if (closeWhenStopped_) {
        close();
        return;
    }
    if (!waitingDrops_.empty()) {
        std::vector<std::string> next = std::move(waitingDrops_.front());
        waitingDrops_.pop_front();
        QueueDrop(std::move(next));
    }
}

std::vector<std::string> MainDialog::LocalPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // A file URL carries the name's bytes on disk, percent-encoded: a name that is not
        // valid UTF-8 (Shift-JIS from a Windows archive) must open as it is, which its
        // decoded text cannot promise.
        if (url.isLocalFile()) {
            paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                                .toStdString());
        }
    }
    return paths;
}

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainDialog::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // A drop over a message box of the running batch waits its turn rather than being lost.
    if (busy_) {
        waitingDrops_.push_back(std::move(paths));
        return;
    }
    QueueDrop(std::move(paths));
}

void MainDialog::OpenFiles() {
    if (busy_) return;
    const QStringList names = QFileDialog::getOpenFileNames(
        this, QStringLiteral("ファイルを開く"), QString(), QStringLiteral("Morva (*.mrv *.MRV)"));
    std::vector<std::string> paths;
    for (const QString& name : names) paths.push_back(QFile::encodeName(name).toStdString());
    if (!paths.empty()) QueueDrop(std::move(paths));
}

void MainDialog::CancelDrop() {
    if (!busy_) return;
    stop_ = true;
    cancel_->setEnabled(false);  // taken: the batch stops at its next step
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
    if (busy_) {
        if (event->key() == Qt::Key_Escape) CancelDrop();
        return;
    }
    // The keyboard's ways to the right-click menu.
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (shiftF10 || event->key() == Qt::Key_Menu) {
        QWidget* at = focusWidget() != nullptr ? focusWidget() : this;
        ShowMenu(at->mapToGlobal(at->rect().center()));
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape rejects
}

void MainDialog::closeEvent(QCloseEvent* event) {
    // Closing during a drop cancels it, and the drops waiting after it; the window closes
    // once the batch has said how many files were converted.
    if (busy_) {
        closeWhenStopped_ = true;
        waitingDrops_.clear();
        CancelDrop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
    ShowMenu(event->globalPos());
}

void MainDialog::ShowMenu(const QPoint& globalPosition) {
    if (busy_) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("contextMenu"));
    menu.addAction(open_);
    menu.addSeparator();
    choices_->AddTo(menu);
    menu.addSeparator();
    menu.addAction(about_);
    menu.exec(globalPosition);
}

void MainDialog::ShowAbout() {
    if (busy_) return;
    AboutDialog box(this);
    box.exec();
}

}  // namespace app::qt
