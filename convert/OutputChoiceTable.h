#pragma once

#include <array>
#include <string_view>

#include "convert/ConversionOptions.h"

namespace convert {

// One choice of what the output carries beyond the plain file, as every front end offers it.
struct OutputChoice {
    // The command line's option without "--" ("rle"); "no-" before it turns the choice off.
    // The page names its boxes' choices so too.
    const char* option;
    // What the dialogs' menus and the page's boxes say (UTF-8), without the access key.
    const char* text;
    // The menus' access key: the text is shown followed by "(&R)".
    char accessKey;
    // The name under which the dialogs remember the choice: the Windows registry value, and,
    // with its first letter in lower case, the Qt dialog's key in the "output" group.
    const char* settingsName;
    // On in our own front ends until turned off, and part of the file for editors: --plain and
    // the dialog's box for editors turn these off together. The others stay as they are.
    bool forEditors;
    // The command line's help for the option and for its "no-" form.
    const char* help;
    const char* offHelp;
    bool ConversionOptions::*flag;
};

// Every output choice, in the order the menus, the help and the page show them.
inline constexpr std::array<OutputChoice, 5> kOutputChoices{{
    {"unicode-names", "レイヤー名をUnicodeでも書き込む", 'U', "UnicodeNames", true,
     "also store each layer's name in Unicode, decoded from the document's code page, for "
     "editors outside Japanese Windows (default)",
     "store the names in the document's bytes only", &ConversionOptions::unicodeNames},
    {"preview", "プレビュー画像を書き込む", 'P', "Preview", true,
     "store the composite of the visible layers, on white, as the merged image that viewers "
     "and thumbnails show (default)",
     "leave the merged image black", &ConversionOptions::preview},
    {"rle", "RLE圧縮する", 'R', "Rle", true,
     "compress every channel with RLE (PackBits): much smaller files (default)",
     "write every channel raw", &ConversionOptions::rle},
    {"page-palettes", "ページごとのパレットを使う", 'G', "PagePalettes", true,
     "colour each page with its own palette when the pages fix their palettes (default)",
     "colour every page with the first page's palette, with a note",
     &ConversionOptions::pagePalettes},
    {"swatches", "パレットをスウォッチとしても書き出す", 'W', "Swatches", false,
     "also write every palette of the document beside each output, as swatches: OUTPUT.aco "
     "(Photoshop) and OUTPUT.gpl (GIMP, Krita, Inkscape); --plain leaves this as it is",
     "write no swatch files (default)", &ConversionOptions::swatches},
}};

// Turns off every choice of the file for editors: the plain file, as the Windows dialog writes
// it by default (the swatch files stay as they are).
void MakePlain(ConversionOptions& options);

// Applies one word of the command line's vocabulary without its "--": a choice's option
// ("rle"), "transparent", either with "no-" before it, or "plain". False for any other word.
bool ApplyOptionWord(ConversionOptions& options, std::string_view word);

}  // namespace convert
