/*
 * Shows a batch's progress in three borrowed widgets and lets the window's events run at each
 * step.
 */
#include "QtProgressView.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace app::qt {

namespace {

// The bar counts in permille: one file of three done is 333.
constexpr int kBarSteps = 1000;

}  // namespace

QtProgressView::QtProgressView(QLabel& line, QProgressBar& bar, QPushButton& cancel)
    : line_(line), bar_(bar), cancel_(cancel) {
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
    cancel_.show();
    // Repaints and delivers a waiting click or key before returning, so slots can run in the
    // middle of the caller's work.
    QCoreApplication::processEvents();
}

void QtProgressView::HideProgress() {
    line_.hide();
    bar_.hide();
    cancel_.hide();
}

}  // namespace app::qt
