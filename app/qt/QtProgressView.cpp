#include "QtProgressView.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>

namespace app::qt {

namespace {

constexpr int kBarSteps = 1000;

}  // namespace

QtProgressView::QtProgressView(QLabel& line, QProgressBar& bar) : line_(line), bar_(bar) {
    bar_.setRange(0, kBarSteps);
    bar_.setTextVisible(false);
    HideProgress();
}

void QtProgressView::ShowProgress(const std::string& line, const std::string& fileName,
                                  int permille) {
    line_.setText(QString::fromStdString(line) +
                  QFile::decodeName(QByteArray::fromStdString(fileName)));
    bar_.setValue(permille);
    line_.show();
    bar_.show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtProgressView::HideProgress() {
    line_.hide();
    bar_.hide();
}

}  // namespace app::qt
