#include "app/win/CDropGatherer.h"

#include <string>
#include <utility>
#include <vector>

#include "base/WidePath.h"

namespace app::win {

namespace {

// One of each per logon session: the starts of one user's selection meet there, another
// user's starts gather apart.
constexpr wchar_t kMutexName[] = L"Local\\MRV2PSD.Gather";
constexpr wchar_t kWindowClass[] = L"MRV2PSD.Gather";
// Marks WM_COPYDATA's block as a list of paths: UTF-16, each ended by a NUL.
constexpr ULONG_PTR kPathsData = 0x4D525650;
constexpr UINT_PTR kQuietTimer = 1;
// How long a start waits for the gathering one to take its files, or for the lock.
constexpr UINT kHandOverMs = 10000;

}  // namespace

CDropGatherer::CDropGatherer() : mutex_(CreateMutexW(nullptr, FALSE, kMutexName)) {}

CDropGatherer::~CDropGatherer() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool CDropGatherer::Gather(std::vector<std::string>& paths) {
    if (mutex_ == nullptr || paths.empty()) return true;  // a drop of its own
    // The lock keeps a start from handing its files to a gatherer that is closing its list.
    Lock();
    if (const HWND gatherer = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, nullptr)) {
        const bool handed = HandOver(gatherer, paths);
        ReleaseMutex(mutex_);
        return !handed;  // a gatherer that does not answer leaves this start its own drop
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    if (window_ == nullptr) {
        ReleaseMutex(mutex_);
        return true;
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    paths_ = paths;
    SetTimer(window_, kQuietTimer, kQuietMs, nullptr);
    ReleaseMutex(mutex_);
    Collect(paths);
    return true;
}

bool CDropGatherer::HandOver(HWND gatherer, const std::vector<std::string>& paths) const {
    std::wstring block;
    for (const std::string& path : paths) {
        block += base::WideFromUtf8(path);
        block += L'\0';
    }
    COPYDATASTRUCT data{};
    data.dwData = kPathsData;
    data.cbData = static_cast<DWORD>(block.size() * sizeof(wchar_t));
    data.lpData = block.data();
    DWORD_PTR taken = 0;
    return SendMessageTimeoutW(gatherer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                               SMTO_ABORTIFHUNG, kHandOverMs, &taken) != 0 &&
           taken == TRUE;
}

void CDropGatherer::Collect(std::vector<std::string>& paths) {
    MSG message;
    while (!quiet_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Files still on their way while the lock is awaited join this drop; none can come after.
    Lock();
    DestroyWindow(window_);
    window_ = nullptr;
    ReleaseMutex(mutex_);
    paths = std::move(paths_);
}

void CDropGatherer::Lock() const {
    // Waits for the lock while taking the files sent meanwhile: the sender holds the lock.
    for (;;) {
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &mutex_, FALSE, kHandOverMs, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1) return;  // taken (or abandoned by a start that died)
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

LRESULT CALLBACK CDropGatherer::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto* self = reinterpret_cast<CDropGatherer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data->dwData != kPathsData || data->cbData % sizeof(wchar_t) != 0) return FALSE;
        const auto* text = static_cast<const wchar_t*>(data->lpData);
        const std::wstring block(text, data->cbData / sizeof(wchar_t));
        for (size_t start = 0; start < block.size();) {
            size_t end = block.find(L'\0', start);
            if (end == std::wstring::npos) end = block.size();
            if (end > start)
                self->paths_.push_back(base::Utf8FromWide(block.substr(start, end - start)));
            start = end + 1;
        }
        SetTimer(window, kQuietTimer, kQuietMs, nullptr);  // the quiet wait starts again
        return TRUE;
    }
    if (self != nullptr && message == WM_TIMER && wParam == kQuietTimer) {
        KillTimer(window, kQuietTimer);
        self->quiet_ = true;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace app::win
