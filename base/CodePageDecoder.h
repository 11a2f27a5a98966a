#pragma once

#include <string>
#include <string_view>

namespace base {

// Turns text in a narrow code page (names as another system stored them) into UTF-16, through
// the system's converter: iconv, or MultiByteToWideChar on Windows. In the web page, whose C
// library has no code page 932, only code page 932, by a table of what glibc's iconv gives
// for every byte and pair of bytes, made when the page is built. Decoding never fails:
// every byte sequence the code page does not define becomes U+FFFD and decoding goes on after
// its first byte, so a double-byte character cut at the end of a name costs one character.
class CodePageDecoder {
public:
    static constexpr char kDefaultCodeSet[] = "CP932";

    // `codeSet`: a name the system knows ("CP932", "SHIFT_JIS", "UTF-8", ...) or a Windows code
    // page number with or without "CP" ("932", "CP1252"). Throws base::Error when the
    // system cannot convert from it.
    explicit CodePageDecoder(const std::string& codeSet = kDefaultCodeSet);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    std::u16string Decode(std::string_view bytes) const;
    // The same text in UTF-8, for what is shown or printed rather than stored.
    std::string DecodeToUtf8(std::string_view bytes) const;

private:
#if defined(_WIN32)
    unsigned codePage_ = 0;
    unsigned maxCharBytes_ = 1;
#elif defined(__EMSCRIPTEN__)
    // Nothing: the table is the converter.
#else
    void* converter_ = nullptr;  // iconv_t
#endif
};

}  // namespace base
