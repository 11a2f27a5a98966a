// The real message boxes: caption, text and icon, read from inside their modal loop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app/win/CAboutDlg.h"
#include "app/win/CMessageBoxSink.h"
#include "base/WindowsApi.h"
#include "convert/Messages.h"

namespace {

using Kind = convert::IMessageSink::Kind;

// A message about a file names it below the text, with the reason when there is one: the boxes
// of several failed files tell them apart. (Run once more on an English Windows: the reasons
// stay Japanese there too.)
TEST(MessageBoxSinkTest, BoxHasTheProgramTitleTheTextTheFileAndTheKindsIcon) {
    const std::string text = convert::kLoadFailed;
    struct Case {
        Kind kind;
        LPCSTR icon;
        std::string path;
        std::string detail;
        std::string shown;
    };
    for (const Case& test : {
             Case{Kind::Error, IDI_EXCLAMATION, "C:\\dir\\x.mrv", "reason",
                  text + "\n\nx.mrv: reason"},
             // The program's own reason in the language of the message, on any Windows; the
             // system's (above) as it came.
             Case{Kind::Error, IDI_EXCLAMATION, "C:\\dir\\y.mrv", "the document ends early",
                  text + "\n\ny.mrv: 文書が途中で終わっています"},
             Case{Kind::Error, IDI_EXCLAMATION, "C:\\\xE7\xB5\xB5\xF0\x9F\x8E\xA8.mrv", "",
                  text + "\n\n\xE7\xB5\xB5\xF0\x9F\x8E\xA8.mrv"},
             Case{Kind::Information, IDI_INFORMATION, "", "", text},
         }) {
        std::string caption;
        std::vector<std::string> texts;
        HICON icon = nullptr;
        bool hasCancel = true;
        wintest::DialogWatcher watcher(nullptr, [&](HWND box) {
            caption = wintest::WindowText(box);
            texts = wintest::StaticTexts(box);
            EnumChildWindows(
                box,
                [](HWND child, LPARAM found) -> BOOL {
                    if (GetWindowLongPtrA(child, GWL_STYLE) & SS_ICON) {
                        const LRESULT handle = SendMessageA(child, STM_GETICON, 0, 0);
                        if (handle != 0) *reinterpret_cast<HICON*>(found) = HICON(handle);
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&icon));
            hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        app::win::CMessageBoxSink sink;
        sink.ShowMessage(text, test.kind, test.path, test.detail);
        ASSERT_TRUE(watcher.Acted());
        EXPECT_EQ(caption, "mrv2psd_win_tests");
        EXPECT_EQ(texts, std::vector<std::string>{test.shown});
        EXPECT_EQ(icon, LoadIconA(nullptr, test.icon));
        EXPECT_FALSE(hasCancel) << "one OK button only";
    }
}

TEST(MessageBoxSinkTest, BoxIsOwnedByTheMainWindowEvenWhenItIsNotActive) {
    app::win::CAboutDlg main(nullptr);  // any dialog will do as the main window
    ASSERT_TRUE(main.Create());
    ShowWindow(main.GetSafeHwnd(), SW_SHOWNOACTIVATE);
    SetActiveWindow(nullptr);
    ASSERT_NE(GetActiveWindow(), main.GetSafeHwnd());
    HWND owner = nullptr;
    bool mainEnabled = true;
    wintest::DialogWatcher watcher(main.GetSafeHwnd(), [&](HWND box) {
        owner = GetWindow(box, GW_OWNER);
        mainEnabled = IsWindowEnabled(main.GetSafeHwnd()) != FALSE;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    app::win::CMessageBoxSink sink([&main] { return main.GetSafeHwnd(); });
    sink.ShowMessage(convert::kUnexpected, Kind::Error, "C:\\x.mrv", "reason");
    ASSERT_TRUE(watcher.Acted());
    EXPECT_EQ(owner, main.GetSafeHwnd());
    EXPECT_FALSE(mainEnabled) << "the main window waits for the box";
}

}  // namespace
