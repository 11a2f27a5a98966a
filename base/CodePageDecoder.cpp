#include "base/CodePageDecoder.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "base/Error.h"
#include "base/WindowsApi.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <iconv.h>
#endif

namespace base {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "932" and "CP932" name the same code page on every system.
std::string DigitsAfterCp(const std::string& codeSet) {
    const std::string upper = Upper(codeSet);
    if (AllDigits(upper)) return upper;
    if (upper.size() > 2 && upper.compare(0, 2, "CP") == 0 && AllDigits(upper.substr(2))) {
        return upper.substr(2);
    }
    return {};
}

// Code page 932 under any of its names: decoded by the table on every platform, so that
// Linux, Windows and the page make the same names of the same bytes (the systems' own
// converters differ on byte 0x80, on the NEC and IBM rows, and on what is undefined).
bool IsCodePage932(const std::string& codeSet) {
    const std::string upper = Upper(codeSet);
    return DigitsAfterCp(codeSet) == "932" || upper == "WINDOWS-31J" || upper == "SHIFT_JIS" ||
           upper == "SJIS" || upper == "MS_KANJI";
}

namespace cp932 {
#include "base/Cp932Table.inc"

// Bytes after a lead byte that belong to it even when the pair makes no character: those
// that may follow a lead byte and are no ASCII character (an ASCII byte is read again on its
// own, as the WHATWG decoder does, so that no letter or digit after a damaged pair is lost).
bool IsTrail(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xFC;
}

// A well-formed pair without a character is one U+FFFD for both its bytes; only a byte that
// starts no character, or a lead byte that nothing completes, is one U+FFFD for itself.
std::u16string Decode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        char16_t unit = kSingle[byte];
        std::size_t size = 1;
        if (unit == kLead) {
            unit = kInvalid;
            if (at + 1 < bytes.size()) {
                const auto trail = static_cast<unsigned char>(bytes[at + 1]);
                unit = kPairs[kLeadRow[byte]][trail];
                if (unit != kInvalid || IsTrail(trail)) size = 2;
            }
        }
        out.push_back(unit == kInvalid ? kReplacement : unit);
        at += size;
    }
    return out;
}

}  // namespace cp932

}  // namespace

#if defined(_WIN32)

namespace {

unsigned CodePageNumber(const std::string& codeSet) {
    const std::string digits = DigitsAfterCp(codeSet);
    if (!digits.empty() && digits.size() <= 5) return static_cast<unsigned>(std::stoul(digits));
    const std::string upper = Upper(codeSet);
    if (upper == "UTF-8" || upper == "UTF8") return CP_UTF8;
    if (upper == "SHIFT_JIS" || upper == "SJIS" || upper == "WINDOWS-31J") return 932;
    return 0;
}

// The bytes of the character that starts at `at`, as the code page frames it.
std::size_t CharBytes(unsigned codePage, unsigned maxCharBytes, std::string_view bytes,
                      std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t size = 1;
    if (codePage == CP_UTF8) {
        size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    } else if (maxCharBytes == 2 && ::IsDBCSLeadByteEx(codePage, lead)) {
        size = 2;
    }
    return std::min(size, bytes.size() - at);
}

}  // namespace

CodePageDecoder::CodePageDecoder(const std::string& codeSet) : table_(IsCodePage932(codeSet)) {
    if (table_) return;
    codePage_ = CodePageNumber(codeSet);
    CPINFO info{};
    if (codePage_ == 0 || !::GetCPInfo(codePage_, &info)) {
        throw base::Error("unknown code set: " + codeSet);
    }
    maxCharBytes_ = info.MaxCharSize;
}

CodePageDecoder::~CodePageDecoder() = default;

std::u16string CodePageDecoder::Decode(std::string_view bytes) const {
    if (table_) return cp932::Decode(bytes);
    std::u16string out;
    if (bytes.empty()) return out;
    // Whole names first: nearly all of them decode without a fault.
    const auto convert = [this](const char* from, std::size_t size, wchar_t* to, int room) {
        return ::MultiByteToWideChar(codePage_, MB_ERR_INVALID_CHARS, from, static_cast<int>(size),
                                     to, room);
    };
    std::vector<wchar_t> wide(bytes.size() * 2 + 2);
    if (bytes.size() <= static_cast<std::size_t>(INT32_MAX / 2)) {
        const int count =
            convert(bytes.data(), bytes.size(), wide.data(), static_cast<int>(wide.size()));
        if (count > 0) return std::u16string(wide.begin(), wide.begin() + count);
    }
    // A fault somewhere: character by character, U+FFFD for each one that does not decode.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t size = CharBytes(codePage_, maxCharBytes_, bytes, at);
        wchar_t unit[4];
        const int count = convert(bytes.data() + at, size, unit, 4);
        if (count > 0) {
            out.append(unit, unit + count);
            at += size;
        } else {
            out.push_back(kReplacement);
            at += 1;
        }
    }
    return out;
}

#elif defined(__EMSCRIPTEN__)

CodePageDecoder::CodePageDecoder(const std::string& codeSet) : table_(IsCodePage932(codeSet)) {
    if (!table_) throw base::Error("unknown code set: " + codeSet);
}

CodePageDecoder::~CodePageDecoder() = default;

std::u16string CodePageDecoder::Decode(std::string_view bytes) const {
    return cp932::Decode(bytes);
}

#else

namespace {

iconv_t Handle(void* converter) {
    return static_cast<iconv_t>(converter);
}

// The names iconv knows for the Windows code page numbers it does not know as "CP<number>".
std::string IconvName(const std::string& codeSet) {
    const std::string digits = DigitsAfterCp(codeSet);
    if (digits.empty()) return codeSet;
    static const struct {
        const char* number;
        const char* name;
    } kNames[] = {
        {"65001", "UTF-8"},       {"1200", "UTF-16LE"},     {"1201", "UTF-16BE"},
        {"12000", "UTF-32LE"},    {"12001", "UTF-32BE"},    {"20127", "ASCII"},
        {"20932", "EUC-JP"},      {"51932", "EUC-JP"},      {"50220", "ISO-2022-JP"},
        {"50221", "ISO-2022-JP"}, {"50222", "ISO-2022-JP"}, {"51936", "EUC-CN"},
        {"936", "GBK"},           {"54936", "GB18030"},     {"51949", "EUC-KR"},
        {"20866", "KOI8-R"},      {"21866", "KOI8-U"},      {"10000", "MACINTOSH"},
        {"28591", "ISO-8859-1"},  {"28592", "ISO-8859-2"},  {"28593", "ISO-8859-3"},
        {"28594", "ISO-8859-4"},  {"28595", "ISO-8859-5"},  {"28596", "ISO-8859-6"},
        {"28597", "ISO-8859-7"},  {"28598", "ISO-8859-8"},  {"28599", "ISO-8859-9"},
        {"28603", "ISO-8859-13"}, {"28605", "ISO-8859-15"},
    };
    for (const auto& known : kNames) {
        if (digits == known.number) return known.name;
    }
    return "CP" + digits;
}

}  // namespace

CodePageDecoder::CodePageDecoder(const std::string& codeSet) : table_(IsCodePage932(codeSet)) {
    if (table_) return;
    // An empty name would be the locale's code set: another one on every machine.
    iconv_t handle = codeSet.empty() ? reinterpret_cast<iconv_t>(-1)
                                     : ::iconv_open("UTF-16BE", IconvName(codeSet).c_str());
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        throw base::Error("unknown code set: " + codeSet);
    }
    converter_ = handle;
}

CodePageDecoder::~CodePageDecoder() {
    if (converter_ != nullptr) ::iconv_close(Handle(converter_));
}

std::u16string CodePageDecoder::Decode(std::string_view bytes) const {
    if (table_) return cp932::Decode(bytes);
    std::u16string out;
    iconv_t handle = Handle(converter_);
    ::iconv(handle, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
    // One input byte gives at most one UTF-16 unit in nearly every code set; the few that
    // give more make the loop go round again.
    std::vector<char> buffer(bytes.size() * 2 + 16);
    auto* in = const_cast<char*>(bytes.data());  // iconv's signature; it only reads
    std::size_t inLeft = bytes.size();
    const auto take = [&](char* end) {
        for (const char* p = buffer.data(); p + 1 < end; p += 2) {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) << 8 |
                                                static_cast<unsigned char>(p[1])));
        }
    };
    bool flushing = false;  // every byte is in: ask for what a shift state still holds
    for (;;) {
        char* outAt = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = flushing ? ::iconv(handle, nullptr, nullptr, &outAt, &outLeft)
                                            : ::iconv(handle, &in, &inLeft, &outAt, &outLeft);
        const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        take(outAt);
        if (error == E2BIG) continue;
        if (error != 0 && !flushing && inLeft > 0) {
            // EILSEQ, or EINVAL for a sequence cut off by the end of the name.
            out.push_back(kReplacement);
            ++in;
            --inLeft;
            ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        if (flushing || error != 0) break;
        flushing = inLeft == 0;
    }
    return out;
}

#endif

std::string CodePageDecoder::DecodeToUtf8(std::string_view bytes) const {
    const std::u16string units = Decode(bytes);
    std::string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;  // half a pair: no character
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | c >> 12);
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | c >> 18);
            text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

}  // namespace base
