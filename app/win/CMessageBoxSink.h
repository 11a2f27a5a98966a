#pragma once

#include <functional>
#include <string>

#include "base/WindowsApi.h"
#include "convert/IMessageSink.h"

namespace app::win {

// Shows the converter's messages in modal message boxes captioned with the program's title
// (the executable's name without folder and extension), with one OK button: errors with the
// exclamation icon, everything else with the information icon. A message about a file names
// the file below the text, with the reason when there is one.
class CMessageBoxSink : public convert::IMessageSink {
public:
    // `mainWindow` gives the window that owns the boxes (through its last active pop-up):
    // a box must hold that window still even when files were dropped on it while another
    // program was active. Without one, or while it gives none, the active window owns them.
    explicit CMessageBoxSink(std::function<HWND()> mainWindow = nullptr);

    void ShowMessage(const std::string& text, Kind kind, const std::string& path,
                     const std::string& detail) override;

    // One box with `text` (UTF-8), owned by `owner`.
    static void Show(HWND owner, const std::string& text, Kind kind);

    // The executable's base name, the caption of every box.
    static std::wstring ApplicationTitle();

private:
    std::function<HWND()> mainWindow_;
};

}  // namespace app::win
