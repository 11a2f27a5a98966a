#pragma once

#include <cstdio>
#include <string>

namespace app::cli {

// Writes UTF-8 `text` to `stream` (stdout or stderr). On Windows a console is given the text
// as UTF-16, so that every name and message shows whatever the console's code page; a file or
// a pipe gets the UTF-8 bytes, as on every other system, so that a script reads the same
// bytes everywhere and no name is lost to a narrow code page.
void WriteText(std::FILE* stream, const std::string& text);

}  // namespace app::cli
