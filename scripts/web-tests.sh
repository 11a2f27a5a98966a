#!/usr/bin/env bash
# Builds the page and tests it in headless chromium against the command line's output. The
# command line and the test documents' writers are built in build/ (configured plainly when it
# is not yet: ./test.sh web gives it the normal test build's options first). MRV2PSD_SCREENSHOT=FILE
# also saves a picture of the page after a drop.
# Usage: scripts/web-tests.sh [CMAKE_OPTION]...   (passed to scripts/build-web.sh)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target mrv2psd make_bench_doc make_names_doc
scripts/build-web.sh "$@"
MRV2PSD_SITE="$PWD/build-web/site" MRV2PSD_CLI="$PWD/build/app/cli/mrv2psd" \
  MRV2PSD_EXAMPLES="$PWD/examples" MRV2PSD_MAKE_DOC="$PWD/build/bench/make_bench_doc" \
  MRV2PSD_MAKE_NAMES="$PWD/build/tools/mrvwriter/make_names_doc" \
  node --test app/web/tests/page.test.mjs
