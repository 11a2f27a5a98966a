// The reasons beside the Japanese front ends' messages: the program's own in Japanese, with their
// numbers, the system's as the system gave them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/MemoryBudget.h"
#include "convert/JapaneseReason.h"
#include "psd/PSDWriter.h"
#include "reader/ReadResults.h"

namespace {

// Letters other than the names, units and signs the Japanese texts keep ("MORVA", "MB", "x").
bool HasEnglishWord(std::string text) {
    for (const std::string kept : {"MORVA", "MB"}) {
        for (std::size_t at; (at = text.find(kept)) != std::string::npos;) {
            text.erase(at, kept.size());
        }
    }
    return std::any_of(text.begin(), text.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0 && c != 'x';
    });
}

std::string WhatOf(void (*fail)()) {
    try {
        fail();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "nothing thrown";
}

TEST(JapaneseReason, TheReasonsThePartsWriteAllHaveOne) {
    for (int result = 1; result <= 7; ++result) {
        const std::string reason =
            morva::reader::ReadResultReason(static_cast<morva::reader::ReadResults>(result));
        EXPECT_FALSE(HasEnglishWord(convert::JapaneseReason(reason))) << reason;
    }
    // The memory refusal names the limit's source: none (an override), a control group, the
    // system.
    base::MemoryBudget::Machine group;
    group.groupRoom = 23'000'000;
    base::MemoryBudget::Machine system;
    system.systemAvailable = 53'000'000;
    const std::string reasons[] = {
        base::MemoryBudget::Exceeded(2'500'000, 1'000'000, 9'000'000, 20'000'000, nullptr).what(),
        base::MemoryBudget::Exceeded(2'500'000, 1'000'000, 9'000'000, 20'000'000, &group).what(),
        base::MemoryBudget::Exceeded(2'500'000, 1'000'000, 9'000'000, 20'000'000, &system).what(),
        WhatOf([] { psd::CheckPSDSide("page width", 40000); }),
        WhatOf([] { psd::CheckPSDSide("height", -1); }),
    };
    for (const std::string& reason : reasons) {
        EXPECT_FALSE(HasEnglishWord(convert::JapaneseReason(reason)))
            << reason << " -> " << convert::JapaneseReason(reason);
    }
}

TEST(JapaneseReason, KeepsTheNumbersInOrderAndTheTextsOfOthers) {
    const struct {
        const char* english;
        const char* japanese;
    } cases[] = {
        {"damaged compressed data", "圧縮データが壊れています"},
        {"unsupported version 3", "対応していないバージョン 3 です"},
        {"a page of 40000 x 20 pixels is too large for a layer",
         "40000 x 20 ピクセルのページはレイヤーにするには大きすぎます"},
        {"not enough memory: needs 3 MB, 1 MB left",
         "メモリが足りません: 3 MB 必要で、残りは 1 MB です"},
        {"page height -7 < 0", "ページの高さ -7 が 0 未満です"},
        // The start is the program's, what follows is the system's.
        {"cannot create the folder: Permission denied",
         "フォルダーを作成できません: Permission denied"},
        // The system's own text, and a text the program does not write, stay as they are.
        {"No such file or directory", "No such file or directory"},
        {"unsupported versions", "unsupported versions"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(convert::JapaneseReason(c.english), c.japanese);
}

}  // namespace
