#include "QtMessageSink.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

QtMessageSink::QtMessageSink(QWidget* parent) : parent_(parent) {}

void QtMessageSink::ShowMessage(const std::string& text, Kind kind, const std::string& path) {
    QMessageBox box(kind == Kind::Error ? QMessageBox::Warning : QMessageBox::Information,
                    Caption(), QString::fromStdString(text), QMessageBox::Ok, parent_);
    // The message's own text stays the main line; which file it is about goes below, so that
    // the boxes of several failed files can be told apart.
    if (!path.empty()) {
        box.setInformativeText(
            QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path))));
    }
    // The batch's wait cursor stays underneath; the box itself waits for a click, so it shows
    // the arrow, as a box of the window system does over a busy program.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
}

QString QtMessageSink::Caption() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
