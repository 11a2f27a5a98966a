#pragma once

#include <string>

// Page and layer names are stored as the bytes the editor wrote: Shift-JIS (code page 932).
// Their text in UTF-8; a byte that starts no valid character becomes U+FFFD, and decoding
// goes on after it.
std::string Utf8FromCodePage932(const std::string& bytes);
