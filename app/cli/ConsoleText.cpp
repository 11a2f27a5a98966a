/*
 * Sends UTF-8 text to a stream, taking the UTF-16 route only when GetConsoleMode accepts the
 * stream's handle, which it does for a console but not for a file or pipe.
 */
#include "app/cli/ConsoleText.h"

#ifdef _WIN32
#include <io.h>

#include "base/WidePath.h"
#include "base/WindowsApi.h"
#endif

namespace app::cli {

void WriteText(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // WriteConsoleW bypasses the stream's buffer, so earlier buffered text must go out first
        // to keep its order.
        std::fflush(stream);
        const std::wstring wide = base::WideFromUtf8(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace app::cli
