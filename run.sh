#!/usr/bin/env bash
# Builds mrv2psd and converts the bundled example documents beside themselves.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMRV2PSD_BUILD_TESTS=OFF -DMRV2PSD_BUILD_QT=OFF
cmake --build build -j "$(nproc)" --target mrv2psd
rm -f examples/*.psd
build/app/cli/mrv2psd examples/*.mrv
ls -l examples/*.psd
