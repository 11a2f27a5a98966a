// The structure --info prints, and the code page 932 decoding of names it uses.

#include <gtest/gtest.h>

#include <string>

#include "ConvertSupport.h"
#include "TestFiles.h"
#include "convert/CodePage932.h"
#include "convert/ConversionError.h"
#include "convert/DocumentInfo.h"
#include "convert/Messages.h"

namespace {

TEST(CodePage932, DecodesNamesAndReplacesWhatIsNoCharacter) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"layer 1", "layer 1"},
        {"\x83\x65\x83\x58\x83\x67", "テスト"},
        {"\x95\\", "表"},                 // the trail byte is '\'
        {"\xB1\xB2", "ｱｲ"},               // half-width katakana: one byte each
        {"a\x81", "a\xEF\xBF\xBD"},       // a lead byte without its trail
        {"\x81\x20x", "\xEF\xBF\xBD x"},  // a trail byte that cannot follow
        {"\xA0x", "\xEF\xBF\xBDx"},       // a byte the code page does not use
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8FromCodePage932(c.bytes), c.text) << c.bytes;
}

TEST(DocumentInfo, GivesSettingsPalettesPagesAndLayersWithBothFormsOfEachName) {
    mrvtest::MrvDocument document = converttest::TwoPageDocument();
    document.pages[0].name = "\x83\x65\x83\x58\x83\x67";
    document.pages[1].layers[0].name = "a\"b\\\x81";
    document.pages[1].layers[0].visible = false;
    testfiles::TempDir dir;
    const std::string path = dir.Path("info.mrv").string();
    mrvtest::MrvFile(document).WriteTo(path);
    std::string jsonPath;  // a Windows path's separators, escaped
    for (const char c : path) jsonPath += c == '\\' ? std::string("\\\\") : std::string(1, c);

    EXPECT_EQ(
        DescribeDocument(path),
        "{\"file\":\"" + jsonPath +
            "\",\"settings\":{\"colorDepth\":8,\"colorCount\":3,\"paletteIndex\":0,"
            "\"pageFixedPalette\":false,\"pageIndex\":0,\"backColor\":{\"index\":1,"
            "\"color\":\"#000000\"}},\"palettes\":[{\"id\":7,\"colors\":3}],\"pages\":["
            "{\"id\":0,\"name\":{\"bytes\":\"\\\\x83e\\\\x83X\\\\x83g\",\"text\":\"テスト\"},"
            "\"width\":3,\"height\":2,\"colorDepth\":8,\"paletteId\":0,\"paletteIndex\":0,"
            "\"layers\":[{\"id\":0,\"visible\":true,\"name\":{\"bytes\":\"A1\",\"text\":"
            "\"A1\"}},{\"id\":0,\"visible\":false,\"name\":{\"bytes\":\"A2\",\"text\":\"A2\"}}"
            "]},{\"id\":0,\"name\":{\"bytes\":\"B\",\"text\":\"B\"},\"width\":2,\"height\":3,"
            "\"colorDepth\":8,\"paletteId\":0,\"paletteIndex\":0,\"layers\":[{\"id\":0,"
            "\"visible\":false,\"name\":{\"bytes\":\"a\\\"b\\\\\\\\\\\\x81\",\"text\":"
            "\"a\\\"b\\\\\xEF\xBF\xBD\"}}]}]}");
}

TEST(DocumentInfo, RefusesWhatAConversionRefuses) {
    testfiles::TempDir dir;
    const std::string path = dir.Write("bad.mrv", {'M', 'O'}).string();
    try {
        DescribeDocument(path);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.Message(), messages::kLoadFailed);
        EXPECT_STRNE(error.what(), "");
    }
}

}  // namespace
