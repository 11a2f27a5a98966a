#!/usr/bin/env bash
# Clones the committed tree into a throwaway folder and runs what a new user runs first:
# ./run.sh, then the normal build and tests of ./test.sh. Fails when either fails, or when the
# test run finds no test because the build folder kept another command's options.
set -euo pipefail
cd "$(dirname "$0")/.."
clone=$(mktemp -d "${TMPDIR:-/tmp}/mrv2psd-fresh.XXXXXX")
trap 'rm -rf "$clone"' EXIT
git clone -q --no-hardlinks . "$clone"
cd "$clone"
./run.sh
./test.sh normal
