#pragma once

#include <string>
#include <string_view>

namespace base {

// Turns text in a narrow code page (names as another system stored them) into UTF-16. Code
// page 932, the default, by a table of what glibc's iconv gives for every byte and pair of
// bytes, made when the program is built, so that every platform and the web page decode the
// same bytes alike; other code pages through the system's converter: iconv, or
// MultiByteToWideChar on Windows (the page knows code page 932 only). Decoding never fails:
// every byte sequence the code page does not define becomes U+FFFD. In code page 932 a lead
// byte and a byte that may follow it are one U+FFFD together when they make no character;
// elsewhere decoding goes on after the first byte, so a double-byte character cut at the end
// of a name costs one character.
class CodePageDecoder {
public:
    static constexpr char kDefaultCodeSet[] = "CP932";

    // `codeSet`: a name the system knows ("CP932", "SHIFT_JIS", "UTF-8", ...) or a Windows code
    // page number with or without "CP" ("932", "CP1252", "65001"). Throws base::Error when
    // the system cannot convert from it, or for an empty name.
    explicit CodePageDecoder(const std::string& codeSet = kDefaultCodeSet);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    std::u16string Decode(std::string_view bytes) const;
    // The same text in UTF-8, for what is shown or printed rather than stored.
    std::string DecodeToUtf8(std::string_view bytes) const;

private:
    bool table_ = false;  // code page 932, by the built-in table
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
