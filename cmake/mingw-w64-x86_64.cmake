# Cross build of the Windows programs with mingw-w64 (Debian: g++-mingw-w64-x86-64,
# libz-mingw-w64-dev). The posix thread model compilers are used because GoogleTest needs
# std::mutex. Everything is linked statically, so each .exe runs on its own, and the tests
# run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static zlib from libz-mingw-w64-dev (it also ships an import library for zlib1.dll).
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GCC for Windows keeps the stack 16-byte aligned but spills the 32- and 64-byte registers of the
# vector loops with aligned moves; the assembler makes every such move an unaligned one.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

find_program(MRV2PSD_WINE NAMES wine wine64)
if(MRV2PSD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MRV2PSD_WINE})
endif()
