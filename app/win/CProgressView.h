#pragma once

#include <string>

#include "app/common/IProgressView.h"
#include "base/WindowsApi.h"

namespace app::win {

// A line of text and a progress bar below the dialog's two controls. They are made the first
// time a drop takes a while, so the window has the template's controls alone until then, and
// are hidden again between drops. The batch holds the window's thread, so each change is
// painted here at once.
class CProgressView final : public IProgressView {
public:
    explicit CProgressView(HWND& dialog) : dialog_(dialog) {}

    void ShowProgress(const std::string& line, const std::string& fileName, int permille) override;
    void HideProgress() override;

private:
    void Create();

    HWND& dialog_;  // the dialog's handle, once it exists
    HWND line_ = nullptr;
    HWND bar_ = nullptr;
};

}  // namespace app::win
