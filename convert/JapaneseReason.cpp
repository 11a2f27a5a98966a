/*
 * Translates an English failure reason into Japanese by table lookup, keeping its numbers. Known
 * beginnings are tried first and keep their tail as it is. Otherwise each run of digits is cut out
 * and replaced by '#', the resulting shape is looked up by exact match, and the numbers are put
 * back into the Japanese text in the order they were found. A reason with no entry comes back
 * unchanged.
 */
#include "convert/JapaneseReason.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace convert {

namespace {

// A reason's shape with every number replaced by '#', and its Japanese text, which takes the
// numbers in the same order.
struct Translation {
    std::string_view english;
    std::string_view japanese;
};

// Numbers are filled in by position, so a Japanese text must name them in the same order as the
// English one. A minus sign is not a digit and stays in the shape, which is why negative sizes
// have rows of their own: "width -5 < 1" becomes "width -# < #". An added row needs the array size
// raised with it.
constexpr std::array<Translation, 40> kTranslations = {{
    // Loading a document.
    {"the document cannot be read", "文書を読み込めません"},
    {"the document ends early", "文書が途中で終わっています"},
    {"cannot open the file", "ファイルを開けません"},
    {"not a regular file", "通常のファイルではありません"},
    {"not a MORVA document", "MORVAの文書ではありません"},
    {"unsupported version", "対応していないバージョンです"},
    {"unsupported version #", "対応していないバージョン # です"},
    {"unsupported compression", "対応していない圧縮方式です"},
    {"unsupported compression #", "対応していない圧縮方式 # です"},
    {"damaged compressed data", "圧縮データが壊れています"},
    {"payload size # > what # compressed bytes can inflate to",
     "展開後の大きさ # バイトが、圧縮データ # バイトから展開できる大きさを超えています"},
    {"negative string length", "文字列の長さが負です"},
    {"unknown colour depth #", "不明な色深度 # です"},
    {"a layer on a page of # x # pixels", "# x # ピクセルのページにレイヤーがあります"},
    {"a page of # x # pixels is too large for a layer",
     "# x # ピクセルのページはレイヤーにするには大きすぎます"},
    {"colour count # (not # to #)", "色数 # が # から # の範囲にありません"},
    {"# layers > #", "レイヤー数 # が上限の # を超えています"},
    // Converting it.
    {"the document has no pixels", "文書に画素がありません"},
    {"the document has no palette to use", "文書に使えるパレットがありません"},
    {"colour depth #", "色深度 # です"},
    {"page width # > #", "ページの幅 # が上限の # を超えています"},
    {"page height # > #", "ページの高さ # が上限の # を超えています"},
    {"width # > #", "幅 # が上限の # を超えています"},
    {"height # > #", "高さ # が上限の # を超えています"},
    {"page width -# < #", "ページの幅 -# が # 未満です"},
    {"page height -# < #", "ページの高さ -# が # 未満です"},
    {"width -# < #", "幅 -# が # 未満です"},
    {"height -# < #", "高さ -# が # 未満です"},
    {"layer width # > #-bit row byte counts",
     "レイヤーの幅 # が # ビットの行バイト数に収まりません"},
    {"channel longer than # bits", "チャンネルが # ビットの長さを超えています"},
    {"block longer than # bits", "ブロックが # ビットの長さを超えています"},
    {"layer info longer than # bits", "レイヤー情報が # ビットの長さを超えています"},
    {"layer and mask section longer than # bits",
     "レイヤーとマスクのセクションが # ビットの長さを超えています"},
    {"swatches # > #", "スウォッチの数 # が上限の # を超えています"},
    {"out of memory", "メモリが足りません"},
    {"not enough memory: needs # MB, # MB left",
     "メモリが足りません: # MB 必要で、残りは # MB です"},
    {"not enough memory: needs # MB, # MB left (the file takes # MB or more, of # MB the "
     "conversions may share)",
     "メモリが足りません: # MB 必要で、残りは # MB です (このファイルは # MB 以上を使い、"
     "変換全体で使えるのは # MB です)"},
    {"not enough memory: needs # MB, # MB left (the file takes # MB or more, of # MB the "
     "conversions may share: #/# of the # MB that the control group's memory limit leaves)",
     "メモリが足りません: # MB 必要で、残りは # MB です (このファイルは # MB 以上を使い、"
     "変換全体で使えるのは # MB です: その #/# は、コントロールグループのメモリ上限が残す # MB "
     "から)"},
    {"not enough memory: needs # MB, # MB left (the file takes # MB or more, of # MB the "
     "conversions may share: #/# of the # MB the system has available)",
     "メモリが足りません: # MB 必要で、残りは # MB です (このファイルは # MB 以上を使い、"
     "変換全体で使えるのは # MB です: その #/# は、システムで使える # MB から)"},
    {"no usable name for the output", "出力に使える名前がありません"},
}};

// Reasons that end in a text of another's (the system's reason, a name): the start is the
// program's, the rest is kept.
constexpr std::array<Translation, 2> kPrefixes = {{
    {"cannot create the folder: ", "フォルダーを作成できません: "},
    {"unknown code set: ", "不明な文字コード: "},
}};

// The cast matters: std::isdigit is undefined for negative values other than EOF, and a byte of
// non-ASCII text can be negative as a plain char.
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string JapaneseReason(const std::string& reason) {
    // Tried before the digits are taken out, so numbers in the tail, such as a folder name or an
    // error code, stay where they are.
    for (const Translation& prefix : kPrefixes) {
        // A reason shorter than the prefix, even an empty one, simply compares unequal.
        if (reason.compare(0, prefix.english.size(), prefix.english) == 0) {
            return std::string(prefix.japanese) + reason.substr(prefix.english.size());
        }
    }
    std::string shape;
    std::vector<std::string> numbers;
    // The header has no increment: both paths through the body move `i` forward themselves.
    for (std::size_t i = 0; i < reason.size();) {
        if (!IsDigit(reason[i])) {
            shape += reason[i++];
            continue;
        }
        const std::size_t start = i;
        while (i < reason.size() && IsDigit(reason[i])) ++i;
        // Kept as text, so a number of any length survives with its leading zeros. "width 40000 >
        // 30000" yields the shape "width # > #" and the numbers 40000 and 30000.
        numbers.push_back(reason.substr(start, i - start));
        shape += '#';
    }
    for (const Translation& translation : kTranslations) {
        // The whole shape has to match, so extra words or a changed space in a reason lose its
        // translation.
        if (shape != translation.english) continue;
        std::string japanese;
        std::size_t next = 0;
        for (const char c : translation.japanese) {
            // A reason that itself contains '#' can match a row with fewer numbers than marks; the
            // bound then leaves the remaining marks as they are instead of reading past the list.
            if (c == '#' && next < numbers.size()) {
                japanese += numbers[next++];
            } else {
                japanese += c;
            }
        }
        return japanese;
    }
    // `reason` was never altered, so the untranslated text still has its numbers.
    return reason;
}

}  // namespace convert
