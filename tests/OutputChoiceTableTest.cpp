// The one table of the output choices: the words every front end hands the converter, and the
// page's boxes, which must name the choices the table knows.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "convert/ConversionOptions.h"
#include "convert/OutputChoiceTable.h"

namespace {

using convert::ConversionOptions;

// The options as the command line would spell them, for messages and comparisons.
std::string Spelled(const ConversionOptions& options) {
    std::string text = options.transparent ? "transparent " : "";
    for (const convert::OutputChoice& choice : convert::kOutputChoices) {
        if (options.*choice.flag) text += std::string(choice.option) + " ";
    }
    return text;
}

TEST(OutputChoiceTable, WordsApplyInOrderAndUnknownOnesAreRefused) {
    const struct {
        std::vector<std::string> words;
        std::string expected;  // Spelled() of the result, from all off
        bool known;
    } cases[] = {
        {{}, "", true},
        {{"rle"}, "rle ", true},
        {{"rle", "no-rle"}, "", true},
        {{"transparent", "page-palettes"}, "transparent page-palettes ", true},
        {{"transparent", "no-transparent"}, "", true},
        // --plain leaves the swatch files and the transparency as they are.
        {{"transparent", "swatches", "unicode-names", "preview", "plain"},
         "transparent swatches ",
         true},
        {{"plain", "preview"}, "preview ", true},
        {{"bogus"}, "", false},
        {{"no-plain"}, "", false},
        {{"no-"}, "", false},
        {{"RLE"}, "", false},
        {{"--rle"}, "", false},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& word : c.words) what += word + " ";
        SCOPED_TRACE(what);
        ConversionOptions options;
        bool known = true;
        for (const std::string& word : c.words)
            known = convert::ApplyOptionWord(options, word) && known;
        EXPECT_EQ(known, c.known);
        EXPECT_EQ(Spelled(options), c.expected);
    }
}

TEST(OutputChoiceTable, ForEditorsIsEveryChoiceOfTheFileForEditorsAndMakePlainUndoesIt) {
    ConversionOptions options = ConversionOptions::ForEditors();
    EXPECT_EQ(Spelled(options), "unicode-names preview rle page-palettes ");
    options.swatches = true;
    convert::MakePlain(options);
    EXPECT_EQ(Spelled(options), "swatches ");
}

// What users see and keep: two choices sharing an option, an access key or a settings name
// would make one menu item or stored setting stand for two.
TEST(OutputChoiceTable, NamesKeysAndSettingsAreApart) {
    std::set<std::string> options, keys, settings, texts;
    for (const convert::OutputChoice& choice : convert::kOutputChoices) {
        EXPECT_TRUE(options.insert(choice.option).second) << choice.option;
        EXPECT_TRUE(keys.insert(std::string(1, choice.accessKey)).second) << choice.option;
        EXPECT_TRUE(settings.insert(choice.settingsName).second) << choice.option;
        EXPECT_TRUE(texts.insert(choice.text).second) << choice.option;
    }
    // The dialog's own check box takes T.
    EXPECT_EQ(keys.count("T"), 0u);
}

// The page's check boxes carry their choice as their value, show the table's text and start
// ticked on a first visit where the other front ends start with the choice on.
TEST(OutputChoiceTable, ThePageOffersEveryChoiceWithItsText) {
    std::ifstream file(testpaths::SourceDir() + "/app/web/index.html");
    ASSERT_TRUE(file) << "no index.html";
    std::stringstream html;
    html << file.rdbuf();
    const std::string page = html.str();
    std::set<std::string> boxes;
    const std::regex box(R"re(<input type="checkbox"([^>]*)>\s*([^<\s]+))re");
    const std::regex value(R"re(value="([a-z-]+)")re");
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end; ++it) {
        const std::string attributes = (*it)[1];
        std::smatch named;
        ASSERT_TRUE(std::regex_search(attributes, named, value)) << attributes;
        const std::string option = named[1];
        boxes.insert(option);
        const bool checked = attributes.find(" checked") != std::string::npos;
        if (option == "transparent") {
            EXPECT_FALSE(checked);
            continue;
        }
        bool found = false;
        for (const convert::OutputChoice& choice : convert::kOutputChoices) {
            if (option != choice.option) continue;
            found = true;
            EXPECT_EQ((*it)[2].str(), choice.text) << option;
            EXPECT_EQ(checked, choice.forEditors) << option;
        }
        EXPECT_TRUE(found) << "a box for an unknown choice: " << option;
    }
    for (const convert::OutputChoice& choice : convert::kOutputChoices) {
        EXPECT_EQ(boxes.count(choice.option), 1u) << "no box for " << choice.option;
    }
    EXPECT_EQ(boxes.count("transparent"), 1u);
}

}  // namespace
