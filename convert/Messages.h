#pragma once

// The texts the conversion shows, UTF-8. A build whose narrow strings use another code page
// converts them once at its edge.
namespace convert {
constexpr const char kLoadFailed[] = "MORVAファイルの読み込みに失敗しました。";
constexpr const char kFullColor[] = "フルカラー画像は未対応です。";
constexpr const char kNoOutputPath[] = "変換後の保存先のパスの生成に失敗しました。";
constexpr const char kUnexpected[] = "予期しないエラーが発生しました。";
constexpr const char kPageFixedPalette[] =
    "ページ固定パレットが指定されていますが、1ページ目に割り振られているパレットが使用されます。";
// printf format of the closing message; %d is the number of converted files.
constexpr const char kConvertedFormat[] = "%d個のファイルを変換しました。";
// printf format of the closing message of a drop the user stopped; %d as above.
constexpr const char kStoppedFormat[] = "変換を中止しました。%d個のファイルを変換しました。";
// printf format of the progress line of a long drop: which file of how many; the file's name
// follows it.
constexpr const char kProgressFormat[] = "変換中 (%d/%d): ";
}  // namespace convert
