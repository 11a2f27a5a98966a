#pragma once

#include <windows.h>

#include <string>

#include "convert/IMessageSink.h"

// Shows the converter's messages in modal message boxes owned by the active window, captioned
// with the program's title (the executable's name without folder and extension), with one OK
// button: errors with the exclamation icon, everything else with the information icon.
class CMessageBoxSink : public IMessageSink {
public:
    void ShowMessage(const std::string& text, Kind kind, const std::string& path) override;

    // One box with `text` (UTF-8), owned by `owner`.
    static void Show(HWND owner, const std::string& text, Kind kind);

    // The executable's base name, the caption of every box.
    static std::wstring ApplicationTitle();
};
