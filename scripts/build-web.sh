#!/usr/bin/env bash
# Builds the page into build-web/site: the converter compiled to WebAssembly with Debian's
# emscripten, and the page's static files beside it. Any static host serves that folder as it
# is, for instance:
#   python3 -m http.server --bind 127.0.0.1 --directory build-web/site 8000  # http://127.0.0.1:8000/
# Usage: scripts/build-web.sh [CMAKE_OPTION]...
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
# The page's one library (fflate) and the browser tests' driver (puppeteer-core, which here
# drives Debian's chromium and downloads no browser of its own).
(cd app/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts)
# emscripten's optimiser looks for Debian's node-acorn there.
export NODE_PATH=/usr/share/nodejs
# Options given here (scripts/web-tests.sh turns warnings into errors) last for this run only.
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DMRV2PSD_WERROR=OFF "$@"
cmake --build build-web -j "$(nproc)"
echo "The page is in build-web/site"
