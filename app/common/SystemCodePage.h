#pragma once

#include <string>

#include "convert/OutputPath.h"

// The edge between the converter's UTF-8 texts and the system's narrow code page (code page
// 932 on Japanese Windows), in which paths arrive from the shell and the command line.

namespace app {

// How narrow paths of this system are scanned: Shift-JIS rules under code page 932, where the
// second byte of a character may equal '\\'; a plain byte scan under every other code page.
convert::PathCodePage SystemPathCodePage();

// UTF-8 to UTF-16, for the wide window functions: they show every character, whatever the
// system's code page.
std::wstring WideFromUtf8(const std::string& text);

// UTF-16 to UTF-8.
std::string Utf8FromWide(const std::wstring& text);

// UTF-8 to the system's narrow code page, for narrow output such as a console's. Characters
// the code page lacks become its default character.
std::string AnsiFromUtf8(const std::string& text);

// The system's narrow code page (a path's) to UTF-16.
std::wstring WideFromAnsi(const std::string& text);

}  // namespace app
