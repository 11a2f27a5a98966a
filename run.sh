#!/usr/bin/env bash
# Builds mrv2psd and converts the bundled example documents beside themselves.
# Its build folder is its own (build-run), so it never changes what ./test.sh builds.
# Usage: ./run.sh
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DMRV2PSD_BUILD_TESTS=OFF \
  -DMRV2PSD_BUILD_QT=OFF
cmake --build build-run -j "$(nproc)" --target mrv2psd
rm -f examples/*.psd
build-run/app/cli/mrv2psd examples/*.mrv
ls -l examples/*.psd
