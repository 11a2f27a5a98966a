#pragma once

#include <string>

#include "base/WindowsApi.h"

namespace app::win {

// A text of the program's string table, as the resource compiler stored it (UTF-16). Empty
// when there is no such string.
std::wstring ResourceText(HINSTANCE instance, UINT id);

}  // namespace app::win
