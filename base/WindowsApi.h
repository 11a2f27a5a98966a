#pragma once

// <windows.h> for Windows builds: without the rarely used parts of the API, which only slow
// the build, and without its min and max macros, which would break std::min and std::max.

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX  // the mingw-w64 C++ library defines it already
#define NOMINMAX
#endif
#include <windows.h>
#endif
