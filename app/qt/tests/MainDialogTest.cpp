#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AboutDialog.h"
#include "DialogUnits.h"
#include "MainDialog.h"
#include "SampleDocument.h"
#include "TestPaths.h"
#include "base/Version.h"
#include "convert/IMessageSink.h"
#include "convert/Messages.h"

namespace {

constexpr int kBatchTimeoutMs = 20000;

// One message as the dialog handed it over, with what the test could see at that moment.
struct Shown {
    QString text;
    convert::IMessageSink::Kind kind;
    QString file;            // base name of the file the message is about
    QStringList outputs;     // .psd files present when the message was shown
    Qt::CursorShape cursor;  // the override cursor, ArrowCursor when none
};

// Stands in for the message boxes; `during` runs inside the batch on every message.
class RecordingSink : public convert::IMessageSink {
public:
    explicit RecordingSink(const QTemporaryDir& dir) : dir_(dir) {}

    void ShowMessage(const std::string& text, Kind kind, const std::string& path,
                     const std::string& /*detail*/) override {
        const QCursor* cursor = QApplication::overrideCursor();
        shown.push_back({QString::fromStdString(text), kind,
                         QFileInfo(QFile::decodeName(path.c_str())).fileName(),
                         QDir(dir_.path()).entryList({"*.psd"}, QDir::Files, QDir::Name),
                         cursor != nullptr ? cursor->shape() : Qt::ArrowCursor});
        if (during) during();
    }

    std::vector<Shown> shown;
    std::function<void()> during;

private:
    const QTemporaryDir& dir_;
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drags `urls` over the dialog and drops them the way the window system delivers a drop.
// Returns whether the dialog took the drop.
bool Drop(app::qt::MainDialog& dialog, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(dialog.width() / 2, dialog.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    return drop.isAccepted();
}

// Drops and waits for the batch; returns the converted count, -1 when no batch ran.
int DropAndWait(app::qt::MainDialog& dialog, const QList<QUrl>& urls) {
    QSignalSpy finished(&dialog, &app::qt::MainDialog::batchFinished);
    if (!Drop(dialog, urls)) return -1;
    if (!finished.wait(kBatchTimeoutMs)) return -1;
    return finished.front().front().toInt();
}

// A shown dialog, by default with its messages recorded, and a fresh folder for its files.
// The folder's name is Japanese and ends in ".mrv", as a user's may.
struct Harness {
    explicit Harness(bool ownBoxes = false) : dialog(ownBoxes ? nullptr : &sink) { dialog.show(); }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QList<QUrl> Urls(const QStringList& names) const {
        QList<QUrl> urls;
        for (const QString& name : names) urls.push_back(QUrl::fromLocalFile(Path(name)));
        return urls;
    }
    void WriteMrv(const QString& name) const {
        qttest::WriteSampleMrv(QFile::encodeName(Path(name)).toStdString());
    }
    void WriteBroken(const QString& name) const {
        mrvwriter::MrvFile file(mrvwriter::Bytes{1, 2, 3});
        file.signature = "NOTMV";
        file.WriteTo(QFile::encodeName(Path(name)).toStdString());
    }
    int DropAndWait(const QStringList& names) { return ::DropAndWait(dialog, Urls(names)); }
    // Without a window manager nobody hands the focus back once a box has closed.
    bool Activate() {
        QApplication::setActiveWindow(&dialog);
        return QTest::qWaitForWindowActive(&dialog);
    }
    QCheckBox* CheckBox() const { return dialog.findChild<QCheckBox*>("transparent"); }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/絵の.mrvフォルダ-XXXXXX")};
    RecordingSink sink{dir};
    app::qt::MainDialog dialog;
};

// Runs `handle` on the first widget that `find` returns, from inside that widget's own event
// loop (a modal box's exec, a menu's popup). The watch ends with `owner` at the latest.
void WhenShown(QObject& owner, std::function<QWidget*()> find,
               std::function<void(QWidget*)> handle) {
    auto* timer = new QTimer(&owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, find, handle] {
        if (QWidget* widget = find()) {
            timer->stop();
            timer->deleteLater();
            handle(widget);
        }
    });
    timer->start();
}

QWidget* ModalBox() {
    return QApplication::activeModalWidget();
}
QWidget* Popup() {
    return QApplication::activePopupWidget();
}

}  // namespace

class MainDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dropConvertsMrvFilesInDropOrder();
    void failingFileIsReportedBetweenConversions();
    void checkBoxIsReadOncePerDrop();
    void dropWithoutLocalFilesIsRefused();
    void dialogTakesNoInputWhileBatchRuns();
    void cancelStopsTheDropAndKeepsTheFinishedFiles_data();
    void cancelStopsTheDropAndKeepsTheFinishedFiles();
    void openFilesConvertsThePickedFiles_data();
    void openFilesConvertsThePickedFiles();
    void altTTogglesCheckBox();
    void enterAndEscapeClose_data();
    void enterAndEscapeClose();
    void aboutBoxOpensAnewEachTime_data();
    void aboutBoxOpensAnewEachTime();
    void realMessageBoxes_data();
    void realMessageBoxes();
    void layoutFollowsDialogUnitsAndKeepsItsSize();
    void aboutBoxShowsItsTextUnclipped();
    void nameThatIsNotUtf8ConvertsFromItsUrlBytes();
    void commandLineDropWaitsForThePaintedWindow();
    void progressShowsFileOfFilesWhenTheBatchTakesLong();
    void quickDropShowsNoProgress();
    void aboutBoxSaysWhatTheWindowsOneSays();
    void outputChoicesAreOnFirstThenRememberedAndUsed();
};

void MainDialogTest::initTestCase() {
    // The output choices are remembered in the user's settings: never in the real ones here.
    static QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
}

// One program, one About text: the Qt box shows the lines of the Windows resource's box.
void MainDialogTest::aboutBoxSaysWhatTheWindowsOneSays() {
    QFile resource(QString::fromStdString(testpaths::SourceDir() + "/app/win/MRV2PSD.rc"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(resource.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("IDD_ABOUTBOX DIALOGEX"));
    QVERIFY(start >= 0);
    const QString box = text.mid(start, text.indexOf(QStringLiteral("\nEND"), start) - start);
    QStringList lines;
    const QRegularExpression ltext(QStringLiteral("LTEXT\\s+\"([^\"]*)\""));
    for (auto match = ltext.globalMatch(box); match.hasNext();) lines << match.next().captured(1);
    QCOMPARE(lines.size(), 2);

    app::qt::AboutDialog about;
    QCOMPARE(about.findChild<QLabel*>("version")->text(), lines[0]);
    QCOMPARE(about.findChild<QLabel*>("notice")->text(), lines[1]);
}

void MainDialogTest::nameThatIsNotUtf8ConvertsFromItsUrlBytes() {
    Harness h;
    // "テスト" in Shift-JIS: the bytes of a name from a Japanese Windows archive.
    const QByteArray name("\x83\x65\x83\x58\x83\x67");
    const QByteArray folder = QFile::encodeName(h.dir.path()) + '/';
    qttest::WriteSampleMrv((folder + name + ".mrv").toStdString());
    // What a file manager sends: the bytes on disk, percent-encoded.
    const QUrl url = QUrl::fromEncoded("file://" + (folder + name + ".mrv").toPercentEncoding("/"));
    QVERIFY(url.isLocalFile());

    QCOMPARE(DropAndWait(h.dialog, {url}), 1);
    QCOMPARE(h.sink.shown.size(), std::size_t{1});
    QCOMPARE(h.sink.shown[0].text, QStringLiteral("1個のファイルを変換しました。"));
    QCOMPARE(::access((folder + name + ".psd").constData(), F_OK), 0);
    // QTemporaryDir cannot remove names it cannot decode.
    ::unlink((folder + name + ".psd").constData());
    ::unlink((folder + name + ".mrv").constData());
}

void MainDialogTest::commandLineDropWaitsForThePaintedWindow() {
    QTemporaryDir dir;
    const QString file = dir.filePath("start.mrv");
    qttest::WriteSampleMrv(QFile::encodeName(file).toStdString());
    RecordingSink sink{dir};
    app::qt::MainDialog dialog(&sink);
    // Counts the window's paints; the first message must come after one.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    dialog.installEventFilter(&counter);
    int paintsAtMessage = -1;
    sink.during = [&] { paintsAtMessage = counter.paints; };
    QSignalSpy finished(&dialog, &app::qt::MainDialog::batchFinished);

    dialog.QueueDrop({QFile::encodeName(file).toStdString()});
    QCoreApplication::processEvents();  // a queued start would run now, before any paint
    dialog.show();
    QVERIFY(!finished.isEmpty() || finished.wait(kBatchTimeoutMs));
    QVERIFY2(paintsAtMessage > 0, "the batch ran before the window was painted");
}

void MainDialogTest::progressShowsFileOfFilesWhenTheBatchTakesLong() {
    Harness h;
    h.dialog.SetProgressDelay(std::chrono::milliseconds(0));
    h.WriteMrv("1.mrv");
    h.WriteBroken("2.mrv");
    h.WriteMrv("3.mrv");
    auto* line = h.dialog.findChild<QLabel*>("progressLine");
    auto* bar = h.dialog.findChild<QProgressBar*>("progressBar");
    QVERIFY(line != nullptr && bar != nullptr);
    QVERIFY(!line->isVisible() && !bar->isVisible());

    QStringList seen;
    h.sink.during = [&] {
        seen << (line->isVisible() ? line->text() : QStringLiteral("hidden")) +
                    QStringLiteral(" %1").arg(bar->isVisible() ? bar->value() : -1);
    };
    QCOMPARE(h.DropAndWait({"1.mrv", "2.mrv", "3.mrv"}), 2);
    // The failure of the second file shows while the first is done and the second begun;
    // the count, after all three, with nothing of the progress behind it.
    QCOMPARE(seen, QStringList({"変換中 (2/3): 2.mrv 333", "hidden -1"}));
    QVERIFY(!line->isVisible() && !bar->isVisible());
}

void MainDialogTest::quickDropShowsNoProgress() {
    Harness h;
    h.WriteMrv("one.mrv");
    auto* line = h.dialog.findChild<QLabel*>("progressLine");
    bool shown = true;
    h.sink.during = [&] { shown = line->isVisible(); };
    QCOMPARE(h.DropAndWait({"one.mrv"}), 1);
    QVERIFY(!shown);
}

void MainDialogTest::dropConvertsMrvFilesInDropOrder() {
    Harness h;
    h.WriteMrv("a.mrv");
    QFile text(h.Path("b.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    h.WriteMrv("c.MRV");

    QCOMPARE(h.DropAndWait({"a.mrv", "b.txt", "c.MRV"}), 2);

    QCOMPARE(h.sink.shown.size(), std::size_t{1});
    const Shown& count = h.sink.shown[0];
    QCOMPARE(count.text, QStringLiteral("2個のファイルを変換しました。"));
    QCOMPARE(count.kind, convert::IMessageSink::Kind::Information);
    QCOMPARE(count.outputs, QStringList({"a.psd", "c.psd"}));
    QCOMPARE(count.cursor, Qt::WaitCursor);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!QFile::exists(h.Path("b.psd")));
}

void MainDialogTest::failingFileIsReportedBetweenConversions() {
    Harness h;
    h.WriteMrv("1.mrv");
    h.WriteBroken("2.mrv");
    h.WriteMrv("3.mrv");

    QCOMPARE(h.DropAndWait({"1.mrv", "2.mrv", "3.mrv"}), 2);

    QCOMPARE(h.sink.shown.size(), std::size_t{2});
    const Shown& failure = h.sink.shown[0];
    QCOMPARE(failure.text, QString::fromUtf8(convert::kLoadFailed));
    QCOMPARE(failure.kind, convert::IMessageSink::Kind::Error);
    QCOMPARE(failure.file, QStringLiteral("2.mrv"));
    QCOMPARE(failure.outputs, QStringList({"1.psd"}));  // after 1, before 3
    QCOMPARE(h.sink.shown[1].text, QStringLiteral("2個のファイルを変換しました。"));
    QCOMPARE(h.sink.shown[1].outputs, QStringList({"1.psd", "3.psd"}));
}

void MainDialogTest::checkBoxIsReadOncePerDrop() {
    Harness h;
    h.WriteBroken("bad.mrv");
    for (const char* name : {"first.mrv", "cleared.mrv", "ticked.mrv"}) h.WriteMrv(name);
    QCheckBox* box = h.CheckBox();
    QVERIFY(!box->isChecked());  // clear at every start

    // Ticked when dropped, cleared while the batch is on its first file: the whole drop
    // keeps the state it was dropped with.
    box->setChecked(true);
    h.sink.during = [box] { box->setChecked(false); };
    QCOMPARE(h.DropAndWait({"bad.mrv", "first.mrv"}), 1);
    h.sink.during = nullptr;

    QVERIFY(!box->isChecked());
    QCOMPARE(h.DropAndWait({"cleared.mrv"}), 1);
    box->setChecked(true);
    QCOMPARE(h.DropAndWait({"ticked.mrv"}), 1);

    const QByteArray first = ReadAll(h.Path("first.psd"));
    QVERIFY(!first.isEmpty());
    QCOMPARE(first, ReadAll(h.Path("ticked.psd")));
    QVERIFY(first != ReadAll(h.Path("cleared.psd")));
}

void MainDialogTest::dropWithoutLocalFilesIsRefused() {
    Harness h;
    h.WriteMrv("x.mrv");
    const QUrl remote("https://example.org/remote.mrv");

    QVERIFY(!Drop(h.dialog, {remote}));
    QVERIFY(!Drop(h.dialog, {}));
    // A drop that carries some local files converts those and passes over the rest.
    QCOMPARE(DropAndWait(h.dialog, {remote, QUrl::fromLocalFile(h.Path("x.mrv"))}), 1);
    QVERIFY(QFile::exists(h.Path("x.psd")));

    // Only other files: the batch runs and says nothing.
    h.sink.shown.clear();
    QCOMPARE(h.DropAndWait({"x.psd"}), 0);
    QVERIFY(h.sink.shown.empty());
}

void MainDialogTest::dialogTakesNoInputWhileBatchRuns() {
    Harness h;
    h.WriteBroken("bad.mrv");
    h.WriteMrv("good.mrv");
    h.WriteMrv("later.mrv");
    QSignalSpy finished(&h.dialog, &app::qt::MainDialog::batchFinished);

    // Over the batch's box: two drops, which wait their turn, and keys, which must neither
    // close the window nor open another box (Escape and closing cancel: see below).
    bool dropsTaken = false;
    bool once = false;
    h.sink.during = [&] {
        if (std::exchange(once, true)) return;
        dropsTaken = Drop(h.dialog, h.Urls({"good.mrv"})) && Drop(h.dialog, h.Urls({"later.mrv"}));
        QTest::keyClick(&h.dialog, Qt::Key_Return);
        QTest::keyClick(&h.dialog, Qt::Key_F1);  // would open a box that nobody closes
        QTest::keyClick(&h.dialog, Qt::Key_O, Qt::ControlModifier);  // and a file dialog
    };
    QVERIFY(Drop(h.dialog, h.Urls({"bad.mrv"})));
    QVERIFY(finished.wait(kBatchTimeoutMs));
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QVERIFY(!QFile::exists(h.Path("good.psd")));

    // Then the waiting drops run, one batch each, in the order they were made.
    QVERIFY(dropsTaken);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, kBatchTimeoutMs);
    QCOMPARE(finished.at(1).at(0).toInt(), 1);
    QCOMPARE(finished.at(2).at(0).toInt(), 1);
    QVERIFY(QFile::exists(h.Path("good.psd")));
    QVERIFY(QFile::exists(h.Path("later.psd")));
    QVERIFY(h.dialog.isVisible());
    QCOMPARE(h.dialog.result(), 0);
}

// A long drop stops on the button by the progress bar, Escape, or closing the window: the files
// finished stay, nothing of the rest is written, and the closing line says how many were
// converted. Closing also closes the window once that line has shown.
void MainDialogTest::cancelStopsTheDropAndKeepsTheFinishedFiles_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << QStringLiteral("button");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("close") << QStringLiteral("close");
}

void MainDialogTest::cancelStopsTheDropAndKeepsTheFinishedFiles() {
    QFETCH(QString, how);
    Harness h;
    h.dialog.SetProgressDelay(std::chrono::milliseconds(0));
    for (const char* name : {"1.mrv", "2.mrv", "3.mrv"}) h.WriteMrv(name);
    auto* line = h.dialog.findChild<QLabel*>("progressLine");
    auto* cancel = h.dialog.findChild<QPushButton*>("cancel");
    QVERIFY(line != nullptr && cancel != nullptr);
    QVERIFY(!cancel->isVisible());
    QSignalSpy finished(&h.dialog, &app::qt::MainDialog::batchFinished);
    QSignalSpy closed(&h.dialog, &QDialog::finished);

    // The progress shows the second file: the first is written, the second not begun.
    bool buttonShown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!line->isVisible() || !line->text().startsWith(QStringLiteral("変換中 (2/3)"))) return;
        watch.stop();
        buttonShown = cancel->isVisible() && cancel->isEnabled();
        if (how == "button") {
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (how == "Escape") {
            QTest::keyClick(&h.dialog, Qt::Key_Escape);
        } else {
            h.dialog.close();
        }
    });
    watch.start();
    // The closing line's box has no progress behind it.
    bool progressBehindBox = true;
    h.sink.during = [&] {
        progressBehindBox = line->isVisible() || cancel->isVisible() ||
                            h.dialog.findChild<QProgressBar*>("progressBar")->isVisible();
    };
    QVERIFY(Drop(h.dialog, h.Urls({"1.mrv", "2.mrv", "3.mrv"})));
    QVERIFY(finished.wait(kBatchTimeoutMs));
    QVERIFY(buttonShown);
    QVERIFY(!progressBehindBox);

    QCOMPARE(finished.front().front().toInt(), 1);
    QCOMPARE(h.sink.shown.size(), std::size_t{1});
    QCOMPARE(h.sink.shown[0].text,
             QStringLiteral("変換を中止しました。1個のファイルを変換しました。"));
    QCOMPARE(h.sink.shown[0].outputs, QStringList({"1.psd"}));
    QCOMPARE(QDir(h.dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"1.mrv", "1.psd", "2.mrv", "3.mrv"}));
    QVERIFY(!cancel->isVisible());
    if (how == "close") {
        QCOMPARE(closed.size(), 1);
        QVERIFY(!h.dialog.isVisible());
        return;
    }
    QVERIFY(closed.isEmpty());
    QVERIFY(h.dialog.isVisible());
    // The next drop runs to its end again.
    QCOMPARE(h.DropAndWait({"2.mrv"}), 1);
    QVERIFY(QFile::exists(h.Path("2.psd")));
}

// "ファイルを開く…" (Ctrl+O or the right-click menu): the files picked are one drop.
void MainDialogTest::openFilesConvertsThePickedFiles_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("Ctrl+O") << false;
    QTest::newRow("menu") << true;
}

void MainDialogTest::openFilesConvertsThePickedFiles() {
    QFETCH(bool, fromMenu);
    Harness h;
    h.WriteMrv("one.mrv");
    h.WriteMrv("two.mrv");
    QVERIFY(h.Activate());
    QSignalSpy finished(&h.dialog, &app::qt::MainDialog::batchFinished);

    bool picked = false;
    WhenShown(
        h.dialog, [] { return qobject_cast<QWidget*>(qobject_cast<QFileDialog*>(ModalBox())); },
        [&](QWidget* widget) {
            auto* files = static_cast<QFileDialog*>(widget);
            files->setDirectory(h.dir.path());
            // Typed into the name box, as a user picks them: selectFile() leaves that box
            // alone while it has the focus, which the dialog gives it sooner or later.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name != nullptr) name->setText(QStringLiteral("\"one.mrv\" \"two.mrv\""));
            static_cast<QDialog*>(files)->accept();  // as its Open button does
            picked = !files->isVisible();
            // A dialog that kept the names back would wait for a user forever: fail instead.
            if (!picked) files->reject();
        });
    if (fromMenu) {
        WhenShown(h.dialog, Popup, [](QWidget* widget) {
            auto* menu = qobject_cast<QMenu*>(widget);
            QVERIFY(menu != nullptr);
            QAction* open = menu->actions().value(0);
            QCOMPARE(open->text(), QStringLiteral("ファイルを開く…"));
            menu->setActiveAction(open);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(&h.dialog, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        QTest::keyClick(&h.dialog, Qt::Key_O, Qt::ControlModifier);
    }
    QVERIFY(finished.wait(kBatchTimeoutMs));
    QVERIFY(picked);
    QCOMPARE(finished.at(0).at(0).toInt(), 2);
    QVERIFY(QFile::exists(h.Path("one.psd")));
    QVERIFY(QFile::exists(h.Path("two.psd")));
}

void MainDialogTest::altTTogglesCheckBox() {
    Harness h;
    QVERIFY(h.Activate());
    QCheckBox* box = h.CheckBox();
    QCOMPARE(box->text(), QStringLiteral("背景色を透過する(&T) "));

    // A mnemonic clicks the way the mouse does: pressed now, released a moment later.
    QTest::keyClick(&h.dialog, Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(box->isChecked());
    QTest::keyClick(&h.dialog, Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(!box->isChecked());
    QVERIFY(h.dialog.isVisible());
}

void MainDialogTest::enterAndEscapeClose_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Return") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
}

void MainDialogTest::enterAndEscapeClose() {
    QFETCH(int, key);
    QFETCH(int, result);
    Harness h;
    QVERIFY(h.Activate());
    // Focus on the check box, where the user's keys usually land.
    h.CheckBox()->setFocus();
    QSignalSpy finished(&h.dialog, &QDialog::finished);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.front().front().toInt(), result);
    QVERIFY(!h.dialog.isVisible());
}

void MainDialogTest::aboutBoxOpensAnewEachTime_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("right-click menu") << QStringLiteral("menu");
    QTest::newRow("F1") << QStringLiteral("F1");
    QTest::newRow("Shift+F10 menu") << QStringLiteral("Shift+F10");
    QTest::newRow("Menu key") << QStringLiteral("Menu");
}

void MainDialogTest::aboutBoxOpensAnewEachTime() {
    QFETCH(QString, how);
    Harness h;
    h.CheckBox()->setChecked(true);

    QList<QPointer<QWidget>> opened;
    QStringList boxes, menuItems;
    for (int round = 0; round < 2; ++round) {
        QVERIFY(h.Activate());
        WhenShown(h.dialog, ModalBox, [&](QWidget* widget) {
            opened.push_back(widget);
            boxes << QString(widget->metaObject()->className()) + ": " + widget->windowTitle();
            QTest::keyClick(widget, Qt::Key_Escape);
        });
        if (how != "F1") {
            WhenShown(h.dialog, Popup, [&](QWidget* widget) {
                for (QAction* action : static_cast<QMenu*>(widget)->actions()) {
                    menuItems << action->text();
                }
                QTest::keyClick(widget, Qt::Key_A);  // the item's mnemonic
            });
        }
        if (how == "menu") {
            const QPoint at(10, 10);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, h.dialog.mapToGlobal(at));
            QApplication::sendEvent(&h.dialog, &event);
        } else if (how == "Shift+F10") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
        } else if (how == "Menu") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
        } else {
            QTest::keyClick(&h.dialog, Qt::Key_F1);
        }
        QTRY_COMPARE(opened.size(), round + 1);
        QTRY_VERIFY(opened.back().isNull());  // closed and gone
    }
    QCOMPARE(boxes, QStringList(2, "app::qt::AboutDialog: MRV2PSD について"));
    if (how != "F1") {
        const QStringList items = {"ファイルを開く…",
                                   "",
                                   "レイヤー名をUnicodeでも書き込む(&U)",
                                   "プレビュー画像を書き込む(&P)",
                                   "RLE圧縮する(&R)",
                                   "ページごとのパレットを使う(&G)",
                                   "パレットをスウォッチとしても書き出す(&W)",
                                   "",
                                   "MRV2PSDについて(&A)..."};
        QCOMPARE(menuItems, items + items);
    }
    QVERIFY(h.CheckBox()->isChecked());
    QVERIFY(h.dialog.isVisible());
}

void MainDialogTest::realMessageBoxes_data() {
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("namesFile");
    QTest::newRow("error") << true << QString::fromUtf8(convert::kLoadFailed)
                           << int(QMessageBox::Warning) << true;
    QTest::newRow("count") << false << QStringLiteral("1個のファイルを変換しました。")
                           << int(QMessageBox::Information) << false;
}

void MainDialogTest::realMessageBoxes() {
    QFETCH(bool, broken);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(bool, namesFile);
    Harness h(/*ownBoxes=*/true);
    broken ? h.WriteBroken("file.mrv") : h.WriteMrv("file.mrv");

    struct {
        QString caption, text, informative;
        int icon = -1;
        bool modal = false;
        Qt::CursorShape cursor = Qt::BlankCursor;
    } seen;
    WhenShown(h.dialog, ModalBox, [&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr) return;
        seen = {box->windowTitle(),
                box->text(),
                box->informativeText(),
                int(box->icon()),
                box->isModal() && box->parentWidget() == &h.dialog,
                QApplication::overrideCursor()->shape()};
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(h.DropAndWait({"file.mrv"}), broken ? 0 : 1);

    QCOMPARE(seen.caption, QStringLiteral("MRV2PSD"));  // the application's name
    QCOMPARE(seen.text, text);
    // Five failures give five boxes: the secondary text, led by the file's name, tells them
    // apart.
    QCOMPARE(seen.informative.section(QStringLiteral(": "), 0, 0),
             namesFile ? QStringLiteral("file.mrv") : QString());
    QCOMPARE(seen.icon, icon);
    QVERIFY(seen.modal);
    QCOMPARE(seen.cursor, Qt::ArrowCursor);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void MainDialogTest::layoutFollowsDialogUnitsAndKeepsItsSize() {
    app::qt::MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const app::qt::DialogUnits units(dialog.font());
    auto* text = dialog.findChild<QLabel*>("instructions");
    auto* box = dialog.findChild<QCheckBox*>("transparent");
    QCOMPARE(text->text(), QStringLiteral("※ここに変換したい.mrvファイルをドロップしてください。"));
    QCOMPARE(dialog.windowTitle(),
             QStringLiteral(".mrv → .psd コンバータ %1 Quenlow").arg(base::kTitleVersion));
    QVERIFY(!dialog.windowIcon().isNull());

    QCOMPARE(text->pos(), QPoint(units.ToPixelsX(7), units.ToPixelsY(7)));
    QCOMPARE(box->pos(), QPoint(units.ToPixelsX(7), units.ToPixelsY(31)));
    QVERIFY(dialog.width() >= units.ToPixelsX(225));
    QVERIFY(dialog.height() >= units.ToPixelsY(100));
    // Nothing is cut off or overlaps in whatever font the machine has.
    QVERIFY(text->heightForWidth(text->width()) <= text->height());
    QVERIFY(box->width() >= box->sizeHint().width());
    QVERIFY(text->geometry().bottom() < box->geometry().top());
    QVERIFY(dialog.rect().contains(text->geometry()));
    QVERIFY(dialog.rect().contains(box->geometry()));

    // The controls have fixed places, so the window has a fixed size.
    const QSize fixed = dialog.size();
    QCOMPARE(dialog.minimumSize(), fixed);
    QCOMPARE(dialog.maximumSize(), fixed);
    for (const QSize size : {QSize(900, 600), QSize(120, 60)}) {
        dialog.resize(size);
        QCOMPARE(dialog.size(), fixed);
    }
}

void MainDialogTest::aboutBoxShowsItsTextUnclipped() {
    app::qt::AboutDialog box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.windowTitle(), QStringLiteral("MRV2PSD について"));
    auto* version = box.findChild<QLabel*>("version");
    auto* notice = box.findChild<QLabel*>("notice");
    auto* icon = box.findChild<QLabel*>("icon");
    auto* ok = box.findChild<QPushButton*>();
    QCOMPARE(version->text(), QStringLiteral("MRV2PSD、バージョン %1").arg(base::kVersion));
    QVERIFY(notice->text().contains("2023"));
    QVERIFY(!icon->pixmap().isNull());
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    for (QWidget* widget : std::initializer_list<QWidget*>{icon, version, notice, ok}) {
        QVERIFY(box.rect().contains(widget->geometry()));
        QVERIFY(widget->width() >= widget->sizeHint().width());
    }
    QVERIFY(notice->geometry().top() > version->geometry().bottom());
    QVERIFY(ok->geometry().top() > notice->geometry().bottom());
}

void MainDialogTest::outputChoicesAreOnFirstThenRememberedAndUsed() {
    QSettings(QStringLiteral("MRV2PSD"), QStringLiteral("mrv2psd-gui")).clear();
    const QStringList names = {"unicodeNames", "preview", "rle", "pagePalettes"};
    QByteArray editors;
    {
        Harness h;
        auto* box = h.dialog.findChild<QCheckBox*>("forEditors");
        QVERIFY(box != nullptr);
        QCOMPARE(box->checkState(), Qt::Checked);
        for (const QString& name : names) {
            QAction* action = h.dialog.findChild<QAction*>(name);
            QVERIFY(action != nullptr);
            QVERIFY(action->isCheckable());
            QVERIFY(action->isChecked());
        }
        // The swatch files are the one choice that starts off.
        QVERIFY(!h.dialog.findChild<QAction*>("swatches")->isChecked());
        h.WriteMrv("editors.mrv");
        QCOMPARE(h.DropAndWait({"editors.mrv"}), 1);
        QVERIFY(!QFile::exists(h.Path("editors.aco")));
        h.dialog.findChild<QAction*>("swatches")->trigger();
        editors = ReadAll(h.Path("editors.psd"));
        // The file for editors carries the names in Unicode too.
        QVERIFY(editors.contains("8BIMluni"));
        h.dialog.findChild<QAction*>("rle")->trigger();  // as the menu item does
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    }
    Harness h;
    QVERIFY(h.dialog.findChild<QAction*>("swatches")->isChecked());
    QVERIFY(!h.dialog.findChild<QAction*>("rle")->isChecked());
    QVERIFY(h.dialog.findChild<QAction*>("preview")->isChecked());
    QVERIFY(h.dialog.findChild<QAction*>("unicodeNames")->isChecked());
    auto* box = h.dialog.findChild<QCheckBox*>("forEditors");
    QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    // Some on: a click turns them all on; all on: all off, the plain file.
    box->click();
    QCOMPARE(box->checkState(), Qt::Checked);
    for (const QString& name : names) QVERIFY(h.dialog.findChild<QAction*>(name)->isChecked());
    box->click();
    QCOMPARE(box->checkState(), Qt::Unchecked);
    for (const QString& name : names) QVERIFY(!h.dialog.findChild<QAction*>(name)->isChecked());
    // The plain file and the swatch files beside it: the box leaves them on.
    QVERIFY(h.dialog.findChild<QAction*>("swatches")->isChecked());
    h.WriteMrv("plain.mrv");
    QCOMPARE(h.DropAndWait({"plain.mrv"}), 1);
    QVERIFY(QFile::exists(h.Path("plain.aco")));
    QVERIFY(QFile::exists(h.Path("plain.gpl")));
    const QByteArray plain = ReadAll(h.Path("plain.psd"));
    QVERIFY(!plain.contains("8BIMluni"));
    QVERIFY(plain != editors);
    QVERIFY(!QSettings(QStringLiteral("MRV2PSD"), QStringLiteral("mrv2psd-gui"))
                 .value(QStringLiteral("output/preview"))
                 .toBool());
}

QTEST_MAIN(MainDialogTest)
#include "MainDialogTest.moc"
