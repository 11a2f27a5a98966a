#!/usr/bin/env bash
# Builds the page and tests it in headless chromium against the command line's output, which
# must be built first (build/app/cli/mrv2psd, build/bench/make_bench_doc and
# build/tools/mrvwriter/make_names_doc, as ./test.sh does). MRV2PSD_SCREENSHOT=FILE also saves
# a picture of the page after a drop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
MRV2PSD_SITE="$PWD/build-web/site" MRV2PSD_CLI="$PWD/build/app/cli/mrv2psd" \
  MRV2PSD_EXAMPLES="$PWD/examples" MRV2PSD_MAKE_DOC="$PWD/build/bench/make_bench_doc" \
  MRV2PSD_MAKE_NAMES="$PWD/build/tools/mrvwriter/make_names_doc" \
  node --test app/web/tests/page.test.mjs
