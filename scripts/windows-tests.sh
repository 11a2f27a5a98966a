#!/usr/bin/env bash
# Cross-builds the Windows programs (MRV2PSD.exe, the dialog; mrv2psd-cli.exe, the command
# line) and every test with mingw-w64 into build-win (libdeflate from Debian's source, by
# scripts/windows-libdeflate.sh), then runs the tests under wine through
# CTest, in a wine prefix under the Japanese locale (ANSI code page 932; the command line's
# tests once more under code page 1252); then packs the zip
# and the installer and tests the installer (scripts/windows-installer-test.sh).
# Installs what is missing first (about 1.4 GB of packages the first time).
# Usage: scripts/windows-tests.sh [CTEST-OPTION]...   (arguments go to ctest; with -R, -E, -L,
# -LE or -I only those tests run, and nothing is packed)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh windows

source scripts/windows-env.sh
trap windows_env_stop EXIT
windows_env_prepare prefix null

jobs=${MRV2PSD_JOBS:-$(nproc)}
# Compiler messages in the plain locale. The test discovery run at build time only lists
# names; ctest below runs the tests themselves in the Japanese locale.
# libdeflate, cross-built from Debian's source into build-win (its options, one a line).
libdeflate=$(LC_ALL=C.UTF-8 scripts/windows-libdeflate.sh build-win)
mapfile -t libdeflate <<<"$libdeflate"
LC_ALL=C.UTF-8 cmake -S . -B build-win -G Ninja "${libdeflate[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DMRV2PSD_BUILD_TESTS=ON -DMRV2PSD_WERROR=ON $(command -v ccache >/dev/null &&
    echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
LC_ALL=C.UTF-8 cmake --build build-win -j "$jobs"
# A test process that wine fails to start dies at once without a word (seen about once in
# three hundred under load); such a test is run once more before it counts as failed.
ctest --test-dir build-win --output-on-failure --no-tests=error --repeat until-pass:2 \
  -j "$jobs" "$@"

# The packages for Windows users: the zip, the two programs and the read-me, nothing else; and
# the installer of the same files (scripts/windows-installer-test.sh).
# A run of some tests only (a regular expression, a label, a range) packs nothing; options
# such as --timeout leave the run whole.
whole=1
for argument in "$@"; do
  case $argument in -R | -E | -L | -LE | -I | -R* | -E* | -L* | -I*) whole=0 ;; esac
done
if [ $whole -eq 1 ]; then
  (cd build-win && LC_ALL=C.UTF-8 cpack -G ZIP >/dev/null)
  # Named by cmake/Packaging.cmake after the version in project().
  name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' build-win/CPackConfig.cmake)
  zip=build-win/$name.zip
  listed=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
  expected=$(printf "$name/%s\n" MRV2PSD.exe README.txt mrv2psd-cli.exe)
  if [ "$listed" != "$expected" ]; then
    echo "unexpected contents of $zip:" >&2
    echo "$listed" >&2
    exit 1
  fi
  # Windows' own line endings in the read-me, every line.
  python3 - "$zip" "$name/README.txt" <<'PY'
import sys, zipfile
text = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])
lines = text.split(b"\n")
if not text.endswith(b"\r\n") or any(not line.endswith(b"\r") for line in lines[:-1]):
    sys.exit("README.txt: not every line ends in CRLF")
# The programs link libdeflate, whose licence asks for its notice in every copy.
if b"libdeflate" not in text or b"Permission is hereby granted" not in text:
    sys.exit("README.txt: libdeflate's licence notice is missing")
PY
  echo "packed $zip"
  # The installer, built from the same files, installed and uninstalled in a prefix of its own.
  LC_ALL=C.UTF-8 cmake --build build-win --target installer >/dev/null
  windows_env_stop
  scripts/windows-installer-test.sh
fi
