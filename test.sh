#!/usr/bin/env bash
# Builds and runs every test: a normal build, once more under ASan and UBSan, the web page in
# headless chromium, the Windows build under wine, and last ./run.sh followed by ./test.sh normal
# in a fresh clone of the committed tree. Every build folder gets its options set here, whatever
# configured it before, and a build in which CTest finds no test fails.
# Every compiler run goes through ccache, one cache for all stages and the fresh clone; a test
# that names no time of its own is stopped after MRV2PSD_TEST_TIMEOUT seconds (300); each build
# prints its ten slowest tests, and the end each stage's time.
# Usage: ./test.sh [normal] [asan] [web] [windows] [fresh]   (all five when none is named)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")"
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(normal asan web windows fresh)
scripts/install-deps.sh test
jobs=$(nproc)
timeout=${MRV2PSD_TEST_TIMEOUT:-300}

# One compiler cache for every build here, the scripts' own (web, windows) and the fresh clone's:
# paths are taken relative to the checkout, so a clone elsewhere hits what this one stored.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Warnings are errors in every test build (a packager's build leaves MRV2PSD_WERROR off).
normal=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRV2PSD_SANITIZE=OFF -DMRV2PSD_BUILD_TESTS=ON
  -DMRV2PSD_BUILD_QT=ON -DMRV2PSD_FUZZ=OFF -DMRV2PSD_WERROR=ON "${launcher[@]}")

# The ten tests of a build folder's last run that took longest, in seconds.
slowest() {
  echo "slowest tests of $1:"
  # (awk reads every line: a reader that stopped early would fail the pipe under pipefail)
  awk '/^---/ { exit } { print }' "$1/Testing/Temporary/CTestCostData.txt" | sort -k3 -g -r |
    awk 'NR <= 10 { printf "  %7.1f s  %s\n", $3, $1 }'
}

# Each stage's time, printed at the end whether the run passed or not.
minutes() { printf '%-8s %3d min %02d s%s' "$1:" $(($2 / 60)) $(($2 % 60)) "${3:-}"; }
times=()
stage=
print_times() {
  [ -z "$stage" ] || times+=("$(minutes "$stage" $((SECONDS - stage_started)) ' (failed)')")
  [ ${#times[@]} -gt 0 ] || return 0
  echo "stage times:"
  printf '  %s\n' "${times[@]}"
}
trap print_times EXIT
started=$SECONDS

for stage in "${stages[@]}"; do
  stage_started=$SECONDS
  case $stage in
    normal)
      cmake -S . -B build "${normal[@]}"
      cmake --build build -j "$jobs"
      ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" --timeout "$timeout"
      slowest build
      ;;
    asan)
      cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMRV2PSD_SANITIZE=ON \
        -DMRV2PSD_BUILD_TESTS=ON -DMRV2PSD_BUILD_QT=ON -DMRV2PSD_FUZZ=OFF -DMRV2PSD_WERROR=ON \
        "${launcher[@]}"
      cmake --build build-asan -j "$jobs"
      ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure \
        --no-tests=error -j "$jobs" --timeout "$timeout"
      slowest build-asan
      ;;
    web)
      # The web page, built with emscripten and tested in chromium against the command line
      # and the documents of the normal build, whose options it keeps.
      cmake -S . -B build "${normal[@]}"
      scripts/web-tests.sh -DMRV2PSD_WERROR=ON
      ;;
    windows)
      # The Windows programs, cross-built with mingw-w64 and tested under wine.
      scripts/windows-tests.sh --timeout "$timeout"
      slowest build-win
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
  times+=("$(minutes "$stage" $((SECONDS - stage_started)))")
done
stage=
times+=("$(minutes all $((SECONDS - started)))")
