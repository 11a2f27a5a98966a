#pragma once

#ifdef _WIN32
#include <cstddef>
#include <string>

// Paths travel through the converter as UTF-8 on Windows too, as on every other system: no
// name is lost to the system's narrow code page, whose "best fit" would turn "café" into
// "cafe" and open another file. They become UTF-16 here, at the wide file functions.

namespace base {

std::wstring WideFromUtf8(const std::string& text);

std::string Utf8FromWide(const std::wstring& text);

// A UTF-8 path for the wide file functions. A path too long for the classic limit of 260
// characters is made absolute and given the "\\?\" prefix, which lifts the limit without
// administrator rights (the manifest's longPathAware needs a system-wide setting as well);
// shorter paths are passed as they are, so that device names and relative paths keep their
// ordinary meaning.
std::wstring WidePath(const std::string& utf8Path);

// A UTF-8 path made absolute in its "\\?\" form ("\\?\C:\..." or "\\?\UNC\server\..."),
// whatever its length: for the functions whose limit is lower than that, such as
// CreateDirectoryW's. A path that has the prefix already is kept; empty when the system cannot
// make the path whole (GetLastError tells why).
std::wstring ExtendedWidePath(const std::string& utf8Path);
// The length of "\\?\", the start of every ExtendedWidePath.
constexpr std::size_t kExtendedPrefixLength = 4;

// The system's text for a GetLastError value, in UTF-8, without its closing line break.
std::string SystemMessage(unsigned long error);

}  // namespace base
#endif
