// The structure --info prints.

#include <gtest/gtest.h>

#include <string>

#include "ConvertSupport.h"
#include "TestFiles.h"
#include "base/MemoryBudget.h"
#include "convert/DocumentInfo.h"
#include "convert/FailureMessage.h"
#include "convert/Messages.h"

namespace {

// Compares the complete output as one string, so the order of the keys and the absence of spaces
// count too. A changed or added field has to be entered here by hand.
TEST(DocumentInfo, GivesSettingsPalettesPagesAndLayersWithBothFormsOfEachName) {
    mrvwriter::MrvDocument document = converttest::TwoPageDocument();
    // In Shift_JIS the second byte of a character can be an ASCII letter. The byte form escapes
    // just the 0x83 bytes and prints 0x65, 0x58 and 0x67 as e, X and g, while the text form has
    // the decoded characters.
    document.pages[0].name = "\x83\x65\x83\x58\x83\x67";
    // A quote, a backslash and a lone lead byte. In the byte form the backslash is doubled once
    // for the name and again for JSON, giving four, and the last byte becomes \\x81. In the text
    // form the backslash is doubled for JSON alone, and the undecodable byte becomes U+FFFD.
    document.pages[1].layers[0].name = "a\"b\\\x81";
    document.pages[1].layers[0].visible = false;
    testfiles::TempDir dir;
    const std::string path = dir.Path("info.mrv").string();
    mrvwriter::MrvFile(document).WriteTo(path);
    std::string jsonPath;  // a Windows path's separators, doubled as in a name's bytes, escaped
    for (const char c : path) {
        jsonPath += c == '\\' ? std::string("\\\\\\\\") : std::string(1, c);
    }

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
    } catch (...) {
        // Has to be called inside the handler, since std::current_exception() is null outside one.
        const convert::FailureMessage failure = convert::DescribeFailure(std::current_exception());
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(failure.text, convert::kLoadFailed);
        EXPECT_EQ(failure.detail, "the document ends early");
    }
}

#ifndef _WIN32
// A backslash in the path is doubled, as in a name's escaped bytes: "a\x80" typed as text and
// the byte 0x80 never print the same.
TEST(DocumentInfo, TwoPathsNeverPrintAlike) {
    testfiles::TempDir dir;
    // This name holds four typed characters, a backslash and x80, where the next one holds the
    // single byte 0x80. Both are valid, different file names here.
    const std::string typed = dir.Path("a\\x80.mrv").string();
    const std::string byte = dir.Path("a\x80.mrv").string();
    for (const std::string& path : {typed, byte}) {
        mrvwriter::MrvFile(converttest::TwoPageDocument()).WriteTo(path);
    }
    // Keeps just the leading "file" entry, as both files have the same contents and the rest of
    // the output is equal.
    const auto file = [](const std::string& json) {
        return json.substr(0, json.find(",\"settings"));
    };
    const std::string folder = dir.path().string();
    // The typed backslash prints as four and the escaped byte as two. Once JSON is decoded, that
    // leaves two against one, so the names stay distinct for a reader of the output as well.
    EXPECT_EQ(file(convert::DescribeDocument(typed)),
              "{\"file\":\"" + folder + "/a\\\\\\\\x80.mrv\"");
    EXPECT_EQ(file(convert::DescribeDocument(byte)), "{\"file\":\"" + folder + "/a\\\\x80.mrv\"");
}
#endif

// Describing allocates no layer store: a document whose conversion is far beyond the budget
// is described within it.
TEST(DocumentInfo, ChargesOnlyWhatItAllocates) {
    mrvwriter::MrvDocument document;
    document.palettes.push_back({0, {mrvwriter::Color::Rgb(1, 2, 3)}, {}});
    mrvwriter::MrvPage page;
    page.width = 30000;
    page.height = 30000;
    // The layer has no pixels, so the file stays small although each page claims 900,000,000 of
    // them. At even one byte a pixel, a single page would exceed the 64 MiB allowed below.
    page.layers.push_back({"empty", true, {}, {}});
    for (int i = 0; i < 4; ++i) document.pages.push_back(page);
    testfiles::TempDir dir;
    const std::string path = dir.Path("big.mrv").string();
    mrvwriter::MrvFile(document).WriteTo(path);
    // Set after the file is written, so that the limit bears on the describing and not on the
    // preparation.
    const base::MemoryBudget::LimitOverride limit(64 * 1024 * 1024);
    EXPECT_NE(convert::DescribeDocument(path).find("\"width\":30000"), std::string::npos);
}

}  // namespace
