#!/usr/bin/env bash
# Builds and runs every test: a normal build, once more under ASan and UBSan, the web page in
# headless chromium, then the Windows build under wine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMRV2PSD_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The web page, built with emscripten and tested in chromium against the command line above.
scripts/web-tests.sh

# The Windows programs, cross-built with mingw-w64 and tested under wine.
scripts/windows-tests.sh
