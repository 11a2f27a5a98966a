#pragma once

#include <string>

#include "app/common/IProgressView.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace app::qt {

// The progress line and bar below the dialog's controls, with the button that cancels the drop,
// hidden between drops. The batch runs on the window's own thread, so while they show, the
// window's events are handled from here: it repaints, and the button and the keys can stop the
// drop (the window keeps everything else from starting until the batch ends).
class QtProgressView final : public IProgressView {
public:
    QtProgressView(QLabel& line, QProgressBar& bar, QPushButton& cancel);

    void ShowProgress(const std::string& line, const std::string& fileName, int permille) override;
    void HideProgress() override;

private:
    QLabel& line_;
    QProgressBar& bar_;
    QPushButton& cancel_;
};

}  // namespace app::qt
