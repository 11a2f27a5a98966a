#pragma once

#include <string>

#include "app/common/IProgressView.h"

class QLabel;
class QProgressBar;

namespace app::qt {

// The progress line and bar below the dialog's controls, hidden between drops. The batch runs
// on the window's own thread, so while they show, the window is repainted from here; user
// input stays queued until the batch ends.
class QtProgressView final : public IProgressView {
public:
    QtProgressView(QLabel& line, QProgressBar& bar);

    void ShowProgress(const std::string& line, const std::string& fileName, int permille) override;
    void HideProgress() override;

private:
    QLabel& line_;
    QProgressBar& bar_;
};

}  // namespace app::qt
