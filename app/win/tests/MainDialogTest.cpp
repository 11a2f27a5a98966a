// The main dialog and its About box, made from the program's own resources, driven through
// their messages as the system sends them.

#include <gtest/gtest.h>
// clang-format off
#include "base/WindowsApi.h"
#include <commctrl.h>  // needs windows.h first
// clang-format on

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "WindowTestSupport.h"
#include "app/win/CMRV2PSDDlg.h"
#include "app/win/COutputChoiceMenu.h"
#include "app/win/CUserSettings.h"
#include "app/win/resource.h"
#include "base/WidePath.h"
#include "convert/IMessageSink.h"
#include "convert/Messages.h"
#include "mrvwriter/MrvWriter.h"

// The menu command of an output choice, by its command-line option.
static UINT ChoiceCommand(const char* option) {
    return app::win::COutputChoiceMenu::CommandOf(option);
}

namespace {

using Kind = convert::IMessageSink::Kind;
using testfiles::TempDir;
using wintest::DialogWatcher;
using wintest::DropFiles;
using wintest::StaticTexts;
using wintest::WindowText;

constexpr UINT kShiftJisCodePage = 932;
constexpr UINT kMenuTimeoutMs = 3000;

struct Message {
    std::string text;
    Kind kind;
    std::string path;

    bool operator==(const Message& other) const {
        return text == other.text && kind == other.kind && path == other.path;
    }
};

void PrintTo(const Message& message, std::ostream* out) {
    *out << "{\"" << message.text << "\", "
         << (message.kind == Kind::Error ? "Error" : "Information") << ", \"" << message.path
         << "\"}";
}

class RecordingSink : public convert::IMessageSink {
public:
    void ShowMessage(const std::string& text, Kind kind, const std::string& path,
                     const std::string& /*detail*/) override {
        messages.push_back({text, kind, path});
        if (during) during();
    }
    std::vector<Message> messages;
    std::function<void()> during;  // runs inside the batch, on every message
};

std::string Converted(int count) {
    char text[128];
    std::snprintf(text, sizeof text, convert::kConvertedFormat, count);
    return text;
}

// A 2 x 1 document whose left pixel has the background colour. Its page-fixed palette makes
// the converter show a notice naming the file, which marks when each file is converted.
mrvwriter::Bytes NoticeDocument() {
    mrvwriter::MrvDocument document;
    document.pageFixedPalette = true;
    document.backColorPlain = 0;
    document.palettes.push_back(
        {7,
         {mrvwriter::Color::Rgb(0xFF, 0xFF, 0xFF), mrvwriter::Color::Rgb(0x30, 0x20, 0x10)},
         {}});
    mrvwriter::MrvPage page;
    page.name = "page";
    page.width = 2;
    page.height = 1;
    page.paletteId = 7;
    page.layers.push_back({"layer", true, {0, 1}, {}});
    document.pages.push_back(page);
    return mrvwriter::MrvFile(document).ToBytes();
}

// Narrow paths go to the narrow file functions, which take them in the system's code page
// (std::filesystem::path would read them byte by byte as if they were Latin-1).
testfiles::Bytes ReadNarrow(const std::string& path) {
    std::ifstream file(path, std::ios_base::binary);
    return testfiles::Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool IsPsd(const std::string& path) {
    const testfiles::Bytes bytes = ReadNarrow(path);
    return bytes.size() > 4 && std::string(bytes.begin(), bytes.begin() + 4) == "8BPS";
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The key of the output choices for one test: its own, so that tests running side by side
// and the user's own settings stay apart. Deleted when the test ends.
std::wstring TestSettingsKey() {
    return std::wstring(app::win::CUserSettings::kKeyPath) + L"-test-" +
           std::to_wstring(GetCurrentProcessId());
}

// A stored choice as the registry holds it: absent -1, else the DWORD.
long long StoredValue(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return -1;
    }
    return value;
}

// The output choices: command, registry value, text of the item.
struct ChoiceItem {
    UINT command;
    const wchar_t* value;
    const char* text;
};
const ChoiceItem kChoiceItems[] = {
    {ChoiceCommand("unicode-names"), L"UnicodeNames", "レイヤー名をUnicodeでも書き込む(&U)"},
    {ChoiceCommand("preview"), L"Preview", "プレビュー画像を書き込む(&P)"},
    {ChoiceCommand("rle"), L"Rle", "RLE圧縮する(&R)"},
    {ChoiceCommand("page-palettes"), L"PagePalettes", "ページごとのパレットを使う(&G)"},
    {ChoiceCommand("swatches"), L"Swatches", "パレットをスウォッチとしても書き出す(&W)"},
};
constexpr int kChoiceCount = static_cast<int>(std::size(kChoiceItems));

std::string MenuText(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return base::Utf8FromWide(text);
}

bool IsChecked(HMENU menu, UINT command) {
    return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_.c_str());  // left by a crashed run
        ASSERT_TRUE(dialog_.Create());
        window_ = dialog_.GetSafeHwnd();
        folder_ = dir_.path().string() + "\\";
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_.c_str()); }

    // A narrow path in the temporary folder, as the shell would drop it.
    std::string WriteFile(const std::string& name, const testfiles::Bytes& bytes) {
        const std::string path = folder_ + name;
        std::ofstream file(path, std::ios_base::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) ADD_FAILURE() << "cannot write " << path;
        return path;
    }

    // Opens the right-click menu from the keyboard and picks an item by its access key. The
    // menu's own loop takes the key from the queue; a timer closes the menu should it not.
    void PickFromContextMenu(char key) {
        PostMessageA(window_, WM_CHAR, static_cast<WPARAM>(key), 0);
        const UINT_PTR timer =
            SetTimer(nullptr, 0, kMenuTimeoutMs, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
        SendMessageA(window_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_), -1);
        KillTimer(nullptr, timer);
    }

    bool IsTicked() const { return IsDlgButtonChecked(window_, IDC_TRANSPARENT) == BST_CHECKED; }

    // Alt+T as the dialog's message loop passes it on.
    void PressAltT() {
        MSG message{window_, WM_SYSCHAR, 't', 1 << 29, 0, {}};
        ASSERT_TRUE(IsDialogMessageA(window_, &message));
    }

    // The system menu as the user opens it: the system sends WM_INITMENUPOPUP first.
    HMENU OpenSystemMenu() const {
        const HMENU menu = GetSystemMenu(window_, FALSE);
        SendMessageA(window_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     MAKELPARAM(0, TRUE));
        return menu;
    }

    long long Stored(const wchar_t* name) const { return StoredValue(settingsKey_, name); }

    RecordingSink sink_;
    std::wstring settingsKey_ = TestSettingsKey();
    app::win::CMRV2PSDDlg dialog_{sink_, nullptr, app::win::CUserSettings(settingsKey_)};
    HWND window_ = nullptr;
    TempDir dir_{"mrv2psd-win"};
    std::string folder_;
};

TEST_F(MainDialogTest, DropConvertsTheMrvFilesInDropOrderAndCountsThem) {
    const testfiles::Bytes mrv = NoticeDocument();
    const std::string a = WriteFile("a.mrv", mrv);
    const std::string b = WriteFile("b.txt", mrv);
    const std::string c = WriteFile("c.MRV", mrv);
    std::vector<std::string> dropped{a, b, c};
    std::string sjis;
    if (GetACP() == kShiftJisCodePage) {
        // "ソフト\表.mrv": the second byte of both ソ and 表 is the code of '\'.
        ASSERT_TRUE(CreateDirectoryA((folder_ + "\x83\x5C\x83\x74\x83\x67").c_str(), nullptr));
        sjis = wintest::Utf8FromAnsi(WriteFile("\x83\x5C\x83\x74\x83\x67\\\x95\x5C.mrv", mrv));
        dropped.push_back(sjis);
    }

    DropFiles(window_, dropped);

    std::vector<Message> expected{{convert::kPageFixedPalette, Kind::Information, a},
                                  {convert::kPageFixedPalette, Kind::Information, c}};
    if (!sjis.empty()) expected.push_back({convert::kPageFixedPalette, Kind::Information, sjis});
    expected.push_back({Converted(static_cast<int>(expected.size())), Kind::Information, ""});
    EXPECT_EQ(sink_.messages, expected);
    EXPECT_TRUE(IsPsd(folder_ + "a.psd"));
    EXPECT_TRUE(IsPsd(folder_ + "c.psd"));
    EXPECT_FALSE(Exists(folder_ + "b.psd"));
    if (!sjis.empty()) {
        EXPECT_TRUE(IsPsd(folder_ + "\x83\x5C\x83\x74\x83\x67\\\x95\x5C.psd"));
    } else {
        std::printf("ANSI code page %u, not 932: the Shift-JIS path was left out\n", GetACP());
    }
}

// Names no narrow code page holds together come whole through a drop: "café" is not read as
// "cafe" (which here does not load); Hangul and an emoji pass too.
TEST_F(MainDialogTest, DropTakesNamesInAnyScriptEachFromItsOwnFile) {
    const auto write = [this](const std::string& name, const testfiles::Bytes& bytes) {
        const std::string path = base::Utf8FromWide(dir_.path().wstring()) + "\\" + name;
        std::ofstream(std::filesystem::path(base::WideFromUtf8(path)), std::ios_base::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    const auto exists = [](const std::string& path) {
        return GetFileAttributesW(base::WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    const std::string accented = write("caf\xC3\xA9.mrv", NoticeDocument());
    const std::string plain = write("cafe.mrv", {'n', 'o'});
    const std::string hangul =
        write("\xED\x95\x9C\xEA\xB8\x80\xF0\x9F\x8E\xA8.mrv", NoticeDocument());

    DropFiles(window_, {accented, plain, hangul});

    const std::vector<Message> expected{{convert::kPageFixedPalette, Kind::Information, accented},
                                        {convert::kLoadFailed, Kind::Error, plain},
                                        {convert::kPageFixedPalette, Kind::Information, hangul},
                                        {Converted(2), Kind::Information, ""}};
    EXPECT_EQ(sink_.messages, expected);
    EXPECT_TRUE(exists(accented.substr(0, accented.size() - 4) + ".psd"));
    EXPECT_TRUE(exists(hangul.substr(0, hangul.size() - 4) + ".psd"));
    EXPECT_FALSE(exists(plain.substr(0, plain.size() - 4) + ".psd"));
}

TEST_F(MainDialogTest, FailedFileShowsItsMessageInTurnAndIsNotCounted) {
    const std::string first = WriteFile("1.mrv", NoticeDocument());
    const std::string broken = WriteFile("2.mrv", {'n', 'o', 't', ' ', 'm', 'r', 'v'});
    const std::string third = WriteFile("3.mrv", NoticeDocument());

    DropFiles(window_, {first, broken, third});

    const std::vector<Message> expected{{convert::kPageFixedPalette, Kind::Information, first},
                                        {convert::kLoadFailed, Kind::Error, broken},
                                        {convert::kPageFixedPalette, Kind::Information, third},
                                        {Converted(2), Kind::Information, ""}};
    EXPECT_EQ(sink_.messages, expected);
    EXPECT_FALSE(Exists(folder_ + "2.psd"));
}

TEST_F(MainDialogTest, ALongDropShowsFileOfFilesAndABarBelowTheControls) {
    const std::string first = WriteFile("1.mrv", NoticeDocument());
    const std::string broken = WriteFile("2.mrv", {'n', 'o'});
    EXPECT_EQ(GetDlgItem(window_, IDC_PROGRESS_LINE), nullptr);  // the template's controls
    dialog_.Progress().SetDelay(std::chrono::milliseconds(0));

    std::vector<std::string> seen;
    std::vector<std::string> titles;
    sink_.during = [&] {
        titles.push_back(WindowText(window_));
        const HWND line = GetDlgItem(window_, IDC_PROGRESS_LINE);
        const HWND bar = GetDlgItem(window_, IDC_PROGRESS_BAR);
        if (line == nullptr || bar == nullptr || !IsWindowVisible(line)) {
            seen.push_back("hidden");
            return;
        }
        wchar_t text[128] = {};
        GetWindowTextW(line, text, 128);
        seen.push_back(base::Utf8FromWide(text) + " " +
                       std::to_string(SendMessageW(bar, PBM_GETPOS, 0, 0)));
    };
    DropFiles(window_, {first, broken});

    // The notice of the first file comes before any of its bytes are written; the closing count
    // comes once the line, the bar and the title's count are gone, so none stays behind its box.
    EXPECT_EQ(seen, (std::vector<std::string>{"変換中 (1/2): 1.mrv 0", "変換中 (2/2): 2.mrv 500",
                                              "hidden"}));
    // The count comes first in the title, so that the taskbar button shows it too.
    const std::string title = ".mrv → .psd コンバータ v1.00 Quenlow";
    EXPECT_EQ(titles, (std::vector<std::string>{"1/2 - " + title, "2/2 - " + title, title}));
    EXPECT_EQ(WindowText(window_), title);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window_, IDC_PROGRESS_LINE)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window_, IDC_PROGRESS_BAR)));
}

TEST_F(MainDialogTest, FolderNamedLikeADocumentFailsWithTheLoadMessage) {
    std::vector<std::string> folders{folder_ + "old.mrv"};
    if (GetACP() == kShiftJisCodePage) folders.push_back(folder_ + "\x95\x5C.mrv");  // 表.mrv
    for (const std::string& folder : folders) {
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    }
    std::vector<Message> expected;
    for (std::string& folder : folders) {
        folder = wintest::Utf8FromAnsi(folder);
        expected.push_back({convert::kLoadFailed, Kind::Error, folder});
    }
    DropFiles(window_, folders);
    EXPECT_EQ(sink_.messages, expected);
    EXPECT_FALSE(Exists(folder_ + "old.psd"));
}

TEST_F(MainDialogTest, DropWithoutConversionsShowsNothing) {
    const std::string text = WriteFile("notes.txt", {'x'});
    const std::string broken = WriteFile("broken.mrv", {'x'});
    DropFiles(window_, {text});
    EXPECT_TRUE(sink_.messages.empty());
    DropFiles(window_, {broken});
    EXPECT_EQ(sink_.messages, (std::vector<Message>{{convert::kLoadFailed, Kind::Error, broken}}));
}

TEST_F(MainDialogTest, CheckBoxStartsClearAndAltTTogglesIt) {
    EXPECT_FALSE(IsTicked());
    PressAltT();
    EXPECT_TRUE(IsTicked());
    PressAltT();
    EXPECT_FALSE(IsTicked());
}

TEST_F(MainDialogTest, EachDropReadsTheCheckBoxAndTheChoicesOnce) {
    const std::string first = WriteFile("first.mrv", NoticeDocument());
    const std::string second = WriteFile("second.mrv", NoticeDocument());
    const std::string cleared = WriteFile("cleared.mrv", NoticeDocument());

    // Ticked and on when dropped, cleared and off while the batch is on its first file: the
    // whole drop keeps the state it was dropped with.
    PressAltT();
    SendMessageA(window_, WM_SYSCOMMAND, ChoiceCommand("rle"), 0);
    sink_.during = [this] {
        if (!IsTicked()) return;
        PressAltT();
        SendMessageA(window_, WM_SYSCOMMAND, ChoiceCommand("rle"), 0);
    };
    DropFiles(window_, {first, second});
    sink_.during = nullptr;
    EXPECT_FALSE(IsTicked());
    EXPECT_EQ(dialog_.m_bTransparentBackColor, 1);
    DropFiles(window_, {cleared});
    EXPECT_EQ(dialog_.m_bTransparentBackColor, 0);

    const testfiles::Bytes transparent = ReadNarrow(folder_ + "first.psd");
    ASSERT_FALSE(transparent.empty());
    EXPECT_EQ(ReadNarrow(folder_ + "second.psd"), transparent);
    EXPECT_NE(ReadNarrow(folder_ + "cleared.psd"), transparent);
}

TEST_F(MainDialogTest, ShowsTheResourceTextsInJapanese) {
    EXPECT_EQ(WindowText(window_), ".mrv → .psd コンバータ v1.00 Quenlow");
    EXPECT_EQ(WindowText(GetDlgItem(window_, IDC_TRANSPARENT)), "背景色を透過する(&T) ");
    EXPECT_EQ(StaticTexts(window_),
              std::vector<std::string>{"※ここに変換したい.mrvファイルをドロップしてください。"});
    const LONG_PTR exStyle = GetWindowLongPtrA(window_, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_ACCEPTFILES);
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
}

TEST_F(MainDialogTest, CarriesTheProgramIcon) {
    const auto big = reinterpret_cast<HICON>(SendMessageA(window_, WM_GETICON, ICON_BIG, 0));
    EXPECT_NE(big, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window_, WM_GETICON, ICON_SMALL, 0)), big);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window_, WM_QUERYDRAGICON, 0, 0)), big);
}

TEST_F(MainDialogTest, ResizingLeavesTheControlsInPlace) {
    auto controlRects = [this] {
        std::vector<RECT> rects;
        for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            RECT rect;
            GetWindowRect(child, &rect);
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
            rects.push_back(rect);
        }
        return rects;
    };
    const std::vector<RECT> before = controlRects();
    ASSERT_EQ(before.size(), 2u);
    RECT window;
    GetWindowRect(window_, &window);
    SetWindowPos(window_, nullptr, 0, 0, window.right - window.left + 150,
                 window.bottom - window.top + 90, SWP_NOMOVE | SWP_NOZORDER);
    const std::vector<RECT> after = controlRects();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(EqualRect(&before[i], &after[i])) << "control " << i;
    }
}

TEST_F(MainDialogTest, SystemMenuOffersTheChoicesThenEndsWithTheAboutItem) {
    const HMENU menu = GetSystemMenu(window_, FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, kChoiceCount + 3);
    // Wine adds an About item of its own among the system's items: only the last ones are ours.
    auto isSeparator = [menu](int position) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE;
        return GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item) &&
               (item.fType & MFT_SEPARATOR);
    };
    EXPECT_TRUE(isSeparator(count - kChoiceCount - 3));
    for (int i = 0; i < kChoiceCount; ++i) {
        const int position = count - kChoiceCount - 2 + i;
        EXPECT_EQ(GetMenuItemID(menu, position), kChoiceItems[i].command);
        EXPECT_EQ(MenuText(menu, static_cast<UINT>(position)), kChoiceItems[i].text);
    }
    EXPECT_TRUE(isSeparator(count - 2));
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(MenuText(menu, static_cast<UINT>(count - 1)), "MRV2PSDについて(&A)...");
}

// Each choice starts off, is turned over by its item in either menu (the right-click menu
// by its access key), stored at once, and shown checked as stored.
TEST_F(MainDialogTest, EachChoiceStartsOffAndTogglesInBothMenus) {
    for (const ChoiceItem& item : kChoiceItems) {
        SCOPED_TRACE(item.text);
        EXPECT_FALSE(IsChecked(OpenSystemMenu(), item.command));
        EXPECT_EQ(Stored(item.value), -1);

        SendMessageA(window_, WM_SYSCOMMAND, item.command, 0);
        EXPECT_EQ(Stored(item.value), 1);
        EXPECT_TRUE(IsChecked(OpenSystemMenu(), item.command));

        // The access key is the letter before the closing parenthesis: "(&U)".
        const std::string text = item.text;
        PickFromContextMenu(text[text.size() - 2]);
        EXPECT_EQ(Stored(item.value), 0);
        EXPECT_FALSE(IsChecked(OpenSystemMenu(), item.command));

        // The system may set the low four bits of a system command.
        SendMessageA(window_, WM_SYSCOMMAND, item.command | 0x3, 0);
        EXPECT_EQ(Stored(item.value), 1);
    }
    for (const ChoiceItem& item : kChoiceItems) EXPECT_EQ(Stored(item.value), 1) << item.text;
}

// A 4 x 2 document with a Shift-JIS layer name ("レイヤー") and visible pixels, and a second
// page that fixes a palette of its own: each choice changes its file.
mrvwriter::Bytes ChoicesDocument() {
    mrvwriter::MrvDocument document;
    document.palettes.push_back(
        {0,
         {mrvwriter::Color::Rgb(0x10, 0x20, 0x30), mrvwriter::Color::Rgb(0xF0, 0xE0, 0xD0)},
         {}});
    mrvwriter::MrvPage page;
    page.name = "page";
    page.width = 4;
    page.height = 2;
    page.layers.push_back({"\x83\x8C\x83\x43\x83\x84\x81\x5B", true, {0, 1, 1, 1, 1, 1, 1, 0}, {}});
    document.pages.push_back(page);
    document.pageFixedPalette = true;
    document.palettes.push_back(
        {5,
         {mrvwriter::Color::Rgb(0x50, 0x60, 0x70), mrvwriter::Color::Rgb(0x00, 0xA0, 0xFF)},
         {}});
    page.name = "other";
    page.paletteId = 5;
    document.pages.push_back(page);
    return mrvwriter::MrvFile(document).ToBytes();
}

TEST_F(MainDialogTest, DropWithEachChoiceGivesTheCommandLinesBytes) {
    struct Case {
        std::vector<UINT> commands;
        const char* options;  // the command line's for the same choices
        bool swatches = false;
    };
    const Case cases[] = {
        {{}, "--plain "},
        {{ChoiceCommand("unicode-names")}, "--plain --unicode-names "},
        {{ChoiceCommand("preview")}, "--plain --preview "},
        {{ChoiceCommand("rle")}, "--plain --rle "},
        {{ChoiceCommand("page-palettes")}, "--plain --page-palettes "},
        {{ChoiceCommand("swatches")}, "--plain --swatches ", true},
        {{ChoiceCommand("unicode-names"), ChoiceCommand("preview"), ChoiceCommand("rle"),
          ChoiceCommand("page-palettes")},
         "--plain --unicode-names --preview --rle --page-palettes "},
    };
    const testfiles::Bytes document = ChoicesDocument();
    testfiles::Bytes plain;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& test = cases[i];
        SCOPED_TRACE(test.options);
        RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey_.c_str());
        for (const UINT command : test.commands) SendMessageA(window_, WM_SYSCOMMAND, command, 0);
        const std::string name = std::to_string(i);
        DropFiles(window_, {WriteFile("drop" + name + ".mrv", document)});
        const wintest::CliRun run =
            wintest::RunCli(WriteFile("cli" + name + ".mrv", document), test.options);
        ASSERT_EQ(run.exitCode, 0u) << run.err;

        const testfiles::Bytes dropped = ReadNarrow(folder_ + "drop" + name + ".psd");
        ASSERT_FALSE(dropped.empty());
        EXPECT_EQ(dropped, ReadNarrow(folder_ + "cli" + name + ".psd"));
        if (i == 0) {
            plain = dropped;
        } else if (!test.swatches) {
            EXPECT_NE(dropped, plain) << "the choice made no difference";
        }
        // The swatch files beside the output; the palette's name is the source's, and only
        // the names of the two sources differ.
        for (const char* extension : {".aco", ".gpl"}) {
            testfiles::Bytes swatches = ReadNarrow(folder_ + "drop" + name + extension);
            EXPECT_EQ(!swatches.empty(), test.swatches) << extension;
            if (!test.swatches) continue;
            testfiles::Bytes cli = ReadNarrow(folder_ + "cli" + name + extension);
            if (std::string(extension) == ".gpl") {
                const std::string dropName = "Name: drop" + name + "\n";
                const std::string cliName = "Name: cli" + name + "\n";
                std::string text(swatches.begin(), swatches.end());
                ASSERT_NE(text.find(dropName), std::string::npos);
                text.replace(text.find(dropName), dropName.size(), cliName);
                swatches.assign(text.begin(), text.end());
            }
            EXPECT_EQ(swatches, cli) << extension;
        }
    }
}

// The About box's content and behaviour, as seen from inside its modal loop.
struct AboutBoxSeen {
    HWND window = nullptr;
    HWND owner = nullptr;
    bool ownerEnabled = true;
    std::string caption;
    std::vector<std::string> texts;
    POINT centre{};
};

POINT Centre(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST_F(MainDialogTest, AboutCommandOpensAFreshModalAboutBoxEachTime) {
    PressAltT();  // the box's state must survive the About box
    std::vector<AboutBoxSeen> seen;
    // 16 itself, and 16 with the low four bits that the system may set.
    for (const WPARAM command : {WPARAM{IDM_ABOUTBOX}, WPARAM{IDM_ABOUTBOX | 0x3}}) {
        AboutBoxSeen about;
        DialogWatcher watcher(window_, [&](HWND box) {
            about.window = box;
            about.owner = GetWindow(box, GW_OWNER);
            about.ownerEnabled = IsWindowEnabled(window_) != FALSE;
            about.caption = WindowText(box);
            about.texts = StaticTexts(box);
            about.centre = Centre(box);
            PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        });
        SendMessageA(window_, WM_SYSCOMMAND, command, 0);
        ASSERT_TRUE(watcher.Acted()) << "no About box for command " << command;
        EXPECT_FALSE(IsWindow(about.window)) << "the box is gone once the command returns";
        seen.push_back(about);
    }
    const POINT ownerCentre = Centre(window_);
    for (const AboutBoxSeen& about : seen) {
        EXPECT_EQ(about.owner, window_);
        EXPECT_FALSE(about.ownerEnabled) << "the main dialog waits for the box";
        EXPECT_EQ(about.caption, "MRV2PSD について");
        ASSERT_EQ(about.texts.size(), 2u);
        EXPECT_EQ(about.texts[0], "MRV2PSD、バージョン 1.0");
        EXPECT_NE(about.texts[1].find("2023"), std::string::npos) << about.texts[1];
        EXPECT_LE(std::abs(about.centre.x - ownerCentre.x), 1);
        EXPECT_LE(std::abs(about.centre.y - ownerCentre.y), 1);
    }
    EXPECT_TRUE(IsWindowEnabled(window_));
    EXPECT_TRUE(IsTicked());
}

TEST_F(MainDialogTest, OtherSystemCommandsGoToTheSystem) {
    SendMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(window_));
    SendMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(window_));
    SendMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    wintest::PumpMessages(window_);
    EXPECT_FALSE(IsWindow(window_));
}

// Enter and Escape end the modal dialog, which starts with the box clear every time.
TEST(MainDialogModalTest, EnterAndEscapeCloseTheDialog) {
    struct Case {
        WPARAM key;
        INT_PTR result;
    };
    for (const Case& test : {Case{VK_RETURN, IDOK}, Case{VK_ESCAPE, IDCANCEL}}) {
        RecordingSink sink;
        app::win::CMRV2PSDDlg dialog(sink);
        bool startedClear = false;
        DialogWatcher watcher(nullptr, [&](HWND window) {
            startedClear = IsDlgButtonChecked(window, IDC_TRANSPARENT) == BST_UNCHECKED;
            HWND focus = GetFocus();
            PostMessageA(focus != nullptr ? focus : window, WM_KEYDOWN, test.key, 0);
        });
        EXPECT_EQ(dialog.DoModal(), test.result) << "key " << test.key;
        EXPECT_TRUE(watcher.Acted());
        EXPECT_TRUE(startedClear);
    }
}

}  // namespace
