#!/usr/bin/env bash
# Clones the committed tree into a throwaway folder and runs what a new user runs first:
# ./run.sh, then the normal build and tests of ./test.sh. Fails when either fails, or when the
# test run finds no test because the build folder kept another command's options.
# Usage: scripts/fresh-clone-test.sh   (./test.sh fresh)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
clone=$(mktemp -d "${TMPDIR:-/tmp}/mrv2psd-fresh.XXXXXX")
# mktemp makes it private; some tests run the built program as another user (root writes
# anywhere, so a read-only folder is tried as nobody), who must reach it as in a real checkout.
chmod 755 "$clone"
trap 'rm -rf "$clone"' EXIT
git clone -q --no-hardlinks . "$clone"
cd "$clone"
./run.sh
./test.sh normal
