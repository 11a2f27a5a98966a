// The structure --info prints.

#include <gtest/gtest.h>

#include <string>

#include "ConvertSupport.h"
#include "TestFiles.h"
#include "convert/ConversionError.h"
#include "convert/DocumentInfo.h"
#include "convert/Messages.h"

namespace {

TEST(DocumentInfo, GivesSettingsPalettesPagesAndLayersWithBothFormsOfEachName) {
    mrvwriter::MrvDocument document = converttest::TwoPageDocument();
    document.pages[0].name = "\x83\x65\x83\x58\x83\x67";
    document.pages[1].layers[0].name = "a\"b\\\x81";
    document.pages[1].layers[0].visible = false;
    testfiles::TempDir dir;
    const std::string path = dir.Path("info.mrv").string();
    mrvwriter::MrvFile(document).WriteTo(path);
    std::string jsonPath;  // a Windows path's separators, escaped
    for (const char c : path) jsonPath += c == '\\' ? std::string("\\\\") : std::string(1, c);

    EXPECT_EQ(
        convert::DescribeDocument(path),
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
        convert::DescribeDocument(path);
        FAIL() << "no error";
    } catch (const convert::ConversionError& error) {
        EXPECT_STREQ(error.Message(), convert::kLoadFailed);
        EXPECT_STRNE(error.what(), "");
    }
}

}  // namespace
