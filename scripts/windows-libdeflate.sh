#!/usr/bin/env bash
# libdeflate for the Windows programs: Debian's source package (apt-get source, from the deb-src
# entries scripts/install-deps.sh windows adds), cross-built with mingw-w64 into a static library
# under FOLDER/libdeflate, so that neither the zip nor the installer needs a DLL of it. The
# source and the library stay there: a second build fetches and compiles nothing.
# Prints the CMake options that point the Windows configure at it, one a line.
# Usage: scripts/windows-libdeflate.sh FOLDER   (the cross build's folder, e.g. build-win)
case ${1:-} in -h | --help | '') sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
mkdir -p "$1/libdeflate"
home=$(cd "$1/libdeflate" && pwd)
library=$home/libdeflate.a

if [ ! -e "$library" ]; then
  # The source package's own folder (libdeflate-VERSION), Debian's patches applied.
  source=$(find "$home" -maxdepth 1 -type d -name 'libdeflate-*' | head -n 1)
  if [ -z "$source" ]; then
    echo "fetching Debian's source of libdeflate into $home" >&2
    (cd "$home" && apt-get source -qq libdeflate >&2)
    source=$(find "$home" -maxdepth 1 -type d -name 'libdeflate-*' | head -n 1)
  fi
  # The same assembler option as the programs' (cmake/mingw-w64-x86_64.cmake): GCC for Windows
  # spills wide vector registers with aligned moves to a stack it keeps 16-byte aligned.
  echo "cross-building $(basename "$source") with mingw-w64" >&2
  make -C "$source" -s -j "${MRV2PSD_JOBS:-$(nproc)}" CC=x86_64-w64-mingw32-gcc-posix \
    AR=x86_64-w64-mingw32-ar CFLAGS=-Wa,-muse-unaligned-vector-move libdeflatestatic.lib >&2
  cp "$source/libdeflate.h" "$home/libdeflate.h"
  # Its Makefile names the static library for Windows as MSVC would; the contents are mingw's.
  cp "$source/libdeflatestatic.lib" "$library.part"
  mv "$library.part" "$library"
fi
# Its licence asks that the notice go with every copy: the zip's and the installer's read-me
# carry it (cmake/Packaging.cmake).
if [ ! -e "$home/COPYING" ]; then
  cp "$(find "$home" -mindepth 2 -maxdepth 2 -name COPYING -path '*/libdeflate-*' | head -n 1)" \
    "$home/COPYING"
fi
echo "-DLIBDEFLATE_INCLUDE_DIR=$home"
echo "-DLIBDEFLATE_LIBRARY=$library"
