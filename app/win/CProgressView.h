#pragma once

#include <string>

#include "app/common/IProgressView.h"
#include "base/WindowsApi.h"

namespace app::win {

// A line of text and a progress bar below the dialog's two controls. They are made the first
// time a drop takes a while, so the window has the template's controls alone until then, and
// are hidden again between drops. The batch holds the window's thread, so each change is
// painted here at once. While they show, the window's title (and so its taskbar button) starts
// with the file count, "i/n".
class CProgressView final : public IProgressView {
public:
    explicit CProgressView(HWND& dialog) : dialog_(dialog) {}

    void ShowProgress(const std::string& line, const std::string& fileName, int permille) override;
    void HideProgress() override;
    void ShowFileCount(int number, int files) override;

private:
    void Create();

    HWND& dialog_;  // the dialog's handle, once it exists
    HWND line_ = nullptr;
    HWND bar_ = nullptr;
    std::wstring title_;  // the window's own title, while the count stands before it
};

}  // namespace app::win
