// Names in a narrow code page decoded to UTF-16, the same on Linux (iconv) and Windows.

#include <gtest/gtest.h>

#include <string>

#include "base/CodePageDecoder.h"
#include "base/Error.h"

namespace {

struct DecodeCase {
    const char* what;
    const char* codeSet;
    std::string bytes;
    std::u16string text;
};

class CodePageDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CodePageDecoding, Decodes) {
    const DecodeCase& c = GetParam();
    const base::CodePageDecoder decoder(c.codeSet);
    EXPECT_EQ(decoder.Decode(c.bytes), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageDecoding,
    ::testing::Values(
        DecodeCase{"empty", "CP932", "", u""}, DecodeCase{"ascii", "CP932", "Layer 1", u"Layer 1"},
        DecodeCase{"shift_jis page name", "CP932",
                   "\x83\x79\x81\x5B\x83\x57"
                   "1",
                   u"ページ1"},
        DecodeCase{"half-width katakana", "CP932", "\xB1\xB2", u"ｱｲ"},
        DecodeCase{"code page 932 wave dash and backslash", "932", "\x81\x60\x81\x5F", u"～＼"},
        DecodeCase{"lead byte cut off at the end", "CP932", "A\x83", u"A\uFFFD"},
        DecodeCase{"lead byte alone", "CP932", "\x83", u"\uFFFD"},
        DecodeCase{"lead byte before a byte that cannot follow", "CP932",
                   "\x81\x20"
                   "B",
                   u"\uFFFD B"},
        DecodeCase{"undefined single byte", "CP932",
                   "a\xA0"
                   "b",
                   u"a\uFFFDb"},
        // A pair the code page frames but gives no character: both bytes go.
        DecodeCase{"undefined pair before a character", "CP932", "\x85\x9F\x82\xA0", u"\uFFFDあ"},
        DecodeCase{"undefined pair whose second byte is a letter", "CP932", "\x85\x40", u"\uFFFD@"},
        // One table on every platform: the systems' converters differ here.
        DecodeCase{"byte 0x80", "CP932", "\x80", u"\uFFFD"},
        DecodeCase{"NEC row", "CP932", "\x87\x40", u"①"},
        DecodeCase{"IBM row", "932", "\xFA\x40", u"ⅰ"},
        DecodeCase{"Shift_JIS is code page 932", "SHIFT_JIS", "\x87\x40\x81\x60", u"①～"},
        DecodeCase{"code page number 65001", "65001", "\xE3\x81\x82", u"あ"},
        DecodeCase{"code page number 28591", "28591", "\xE9", u"é"},
        DecodeCase{"code page number 1252", "1252", "\x80", u"€"},
        DecodeCase{"utf-8 outside the BMP is a surrogate pair", "UTF-8", "\xF0\xA0\xAE\xB7",
                   u"\U00020BB7"},
        DecodeCase{"latin code page", "CP1252", "caf\xE9", u"café"}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(*p) ? *p : '_';
        return name;
    });

// The text shown for a name (--info): the same decoding, in UTF-8.
TEST(CodePageDecoder, DecodesToUtf8) {
    const struct {
        const char* codeSet;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"CP932", "", ""},
        {"CP932", "\x83\x65\x83\x58\x83\x67", "テスト"},
        {"CP932", "\x95\\", "表"},  // the trail byte is '\'
        {"CP932", "a\x81", "a\xEF\xBF\xBD"},
        {"UTF-8", "\xF0\xA0\xAE\xB7",
         "\xF0\xA0\xAE\xB7"},  // a surrogate pair becomes one character
        {"CP1252", "caf\xE9", "café"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::CodePageDecoder(c.codeSet).DecodeToUtf8(c.bytes), c.text) << c.bytes;
    }
}

TEST(CodePageDecoder, UnknownCodeSetIsRefused) {
    EXPECT_THROW(base::CodePageDecoder("NO-SUCH-CODESET"), base::Error);
    EXPECT_THROW(base::CodePageDecoder(""), base::Error);  // not the locale's, whatever it is
}

#if !defined(_WIN32)
// Windows code page numbers that iconv knows by another name; Windows itself converts from
// some of them only through other interfaces.
TEST(CodePageDecoder, WindowsNumbersNameIconvCodeSets) {
    const struct {
        const char* codeSet;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"20932", "\xA4\xA2", u"あ"},
        {"51932", "\xA4\xA2", u"あ"},
        {"1200", std::string("\x42\x30", 2), u"あ"},
        {"1201", std::string("\x30\x42", 2), u"あ"},
        {"CP20127", "a", u"a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::CodePageDecoder(c.codeSet).Decode(c.bytes), c.text) << c.codeSet;
    }
}
#endif

TEST(CodePageDecoder, LongNamesDecodeWhole) {
    std::string bytes;
    std::u16string text;
    for (int i = 0; i < 400; ++i) {
        bytes += "\x83\x8C";  // レ
        text += u"レ";
    }
    EXPECT_EQ(base::CodePageDecoder().Decode(bytes), text);
}

}  // namespace
