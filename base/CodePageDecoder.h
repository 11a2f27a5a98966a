#pragma once

#include <string>
#include <string_view>

namespace base {

// Turns text in a narrow code page (names as another system stored them) into UTF-16, through
// the system's converter: iconv, or MultiByteToWideChar on Windows. Decoding never fails:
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

private:
#ifdef _WIN32
    unsigned codePage_ = 0;
    unsigned maxCharBytes_ = 1;
#else
    void* converter_ = nullptr;  // iconv_t
#endif
};

}  // namespace base
