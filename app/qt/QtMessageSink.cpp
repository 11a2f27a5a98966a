#include "QtMessageSink.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "convert/JapaneseReason.h"

namespace app::qt {

QtMessageSink::QtMessageSink(QWidget* parent) : parent_(parent) {}

void QtMessageSink::ShowMessage(const std::string& text, Kind kind, const std::string& path,
                                const std::string& detail) {
    QMessageBox box(kind == Kind::Error ? QMessageBox::Warning : QMessageBox::Information,
                    Caption(), QString::fromStdString(text), QMessageBox::Ok, parent_);
    // Five failed files must not give five boxes that read the same: name the file, and say
    // why beside the program's own message.
    if (!path.empty()) {
        QString secondary = QFileInfo(QFile::decodeName(path.c_str())).fileName();
        if (!detail.empty()) {
            // In the message's language: the program's reasons in Japanese, the system's as
            // the system gives them (Qt has set the process's locale).
            secondary +=
                QStringLiteral(": ") + QString::fromStdString(convert::JapaneseReason(detail));
        }
        box.setInformativeText(secondary);
    }
    // The batch's wait cursor stays underneath; the box itself waits for a click, so it shows
    // the arrow, as a box of the window system does over a busy program.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
}

QString QtMessageSink::Caption() {
    return QStringLiteral("MRV2PSD");
}

}  // namespace app::qt
