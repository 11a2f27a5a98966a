#!/usr/bin/env bash
# Builds and runs every test: a normal build, once more under ASan and UBSan, the web page in
# headless chromium, the Windows build under wine, and last ./run.sh followed by ./test.sh normal
# in a fresh clone of the committed tree. Every build folder gets its options set here, whatever
# configured it before, and a build in which CTest finds no test fails.
# Usage: ./test.sh [normal] [asan] [web] [windows] [fresh]   (all five when none is named)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")"
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(normal asan web windows fresh)
scripts/install-deps.sh test
jobs=$(nproc)
# Warnings are errors in every test build (a packager's build leaves MRV2PSD_WERROR off).
normal=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRV2PSD_SANITIZE=OFF -DMRV2PSD_BUILD_TESTS=ON
  -DMRV2PSD_BUILD_QT=ON -DMRV2PSD_FUZZ=OFF -DMRV2PSD_WERROR=ON)

for stage in "${stages[@]}"; do
  case $stage in
    normal)
      cmake -S . -B build "${normal[@]}"
      cmake --build build -j "$jobs"
      ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"
      ;;
    asan)
      cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMRV2PSD_SANITIZE=ON \
        -DMRV2PSD_BUILD_TESTS=ON -DMRV2PSD_BUILD_QT=ON -DMRV2PSD_FUZZ=OFF -DMRV2PSD_WERROR=ON
      cmake --build build-asan -j "$jobs"
      ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure \
        --no-tests=error -j "$jobs"
      ;;
    web)
      # The web page, built with emscripten and tested in chromium against the command line
      # and the documents of the normal build, whose options it keeps.
      cmake -S . -B build "${normal[@]}"
      scripts/web-tests.sh -DMRV2PSD_WERROR=ON
      ;;
    windows)
      # The Windows programs, cross-built with mingw-w64 and tested under wine.
      scripts/windows-tests.sh
      ;;
    fresh)
      # What a new user does first: ./run.sh, then ./test.sh, in a clone of their own.
      scripts/fresh-clone-test.sh
      ;;
    *)
      echo "test.sh: unknown stage '$stage' (normal, asan, web, windows, fresh)" >&2
      exit 2
      ;;
  esac
done
