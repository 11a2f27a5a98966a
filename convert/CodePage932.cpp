/*
 * Turns code page 932 bytes into UTF-8, through the Windows conversion functions there and through
 * iconv elsewhere. Both versions put U+FFFD in place of a byte they cannot convert and go on with
 * the next one, so damaged input still gives text.
 */
#include "convert/CodePage932.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

#ifdef _WIN32

std::string Utf8FromCodePage932(const std::string& bytes) {
    constexpr UINT kCodePage932 = 932;
    std::string text;
    // One character at a time, so that an invalid byte costs only itself.
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Bytes in these two ranges open a two-byte character: 0x83 0x41 is read as one. A lead
        // byte at the very end is tried alone, so nothing is read past the string.
        const bool doubleByte =
            ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) &&
            i + 1 < bytes.size();
        const int length = doubleByte ? 2 : 1;
        wchar_t wide[2] = {};
        // The flag makes the call fail on invalid bytes instead of quietly substituting a
        // character.
        const int wideLength = MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS,
                                                   bytes.data() + i, length, wide, 2);
        if (wideLength <= 0) {
            text += kReplacement;
            // Moves on by one byte even after a failed pair: 0x81 0x20 gives U+FFFD and then a
            // space.
            ++i;
            continue;
        }
        char utf8[8] = {};
        const int utf8Length =
            WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, utf8, sizeof utf8, nullptr, nullptr);
        text.append(utf8, static_cast<std::size_t>(utf8Length > 0 ? utf8Length : 0));
        i += static_cast<std::size_t>(length);
    }
    return text;
}

#else

std::string Utf8FromCodePage932(const std::string& bytes) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return bytes;  // no table: bytes as they are
    std::string text;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        // iconv may convert a good stretch before it stops at an error, so its output is kept
        // before the result is examined.
        text.append(buffer, static_cast<std::size_t>(out - buffer));
        if (result != static_cast<std::size_t>(-1)) continue;
        // The buffer was full. Its text is saved and `in` has moved on, so the loop simply
        // continues.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a lead byte at the end): one byte is replaced, the rest goes on.
        text += kReplacement;
        ++in;
        --inLeft;
        // Puts the converter back into its initial state before the next byte.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return text;
}

#endif
