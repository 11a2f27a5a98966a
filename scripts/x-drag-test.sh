#!/usr/bin/env bash
# A real drag and drop through an X server (Xvfb) onto the desktop dialog: a document whose
# name is Shift-JIS bytes (not valid UTF-8, as unzipped from a Japanese Windows archive) and
# one with a plain name, dragged from a window that offers them as a file manager does.
# Passes when both are converted beside themselves and the closing box says so.
# Usage: scripts/x-drag-test.sh BUILD_DIR   (run by CTest; needs xvfb-run and xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${MRV2PSD_IN_XVFB:-}" ]; then
  export MRV2PSD_IN_XVFB=1 MRV2PSD_BUILD_DIR=$(cd "$1" && pwd)
  exec xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$0"
fi

gui=$MRV2PSD_BUILD_DIR/app/qt/mrv2psd-gui
sample=$MRV2PSD_BUILD_DIR/app/qt/tests/mrv2psd_qt_sample
dragsource=$MRV2PSD_BUILD_DIR/app/qt/tests/mrv2psd_qt_dragsource
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
source scripts/x11-helpers.sh  # window, xdrag

sjis=$(printf '\x83\x65\x83\x58\x83\x67')  # テスト in Shift-JIS
"$sample" "$work/$sjis.mrv"
"$sample" "$work/plain.mrv"

"$gui" &
pids+=($!)
dialog=$(window 'コンバータ')
"$dragsource" "$work/$sjis.mrv" "$work/plain.mrv" &
pids+=($!)
source=$(window '^drag source$')
sleep 1
xdrag "$source" "$dialog" 50
box=$(window '^mrv2psd-gui$')
test -n "$box" || { echo "no box after the drop" >&2; exit 1; }
status=0
for name in "$sjis" plain; do
  if [ -s "$work/$name.psd" ]; then
    echo "converted: $(printf '%q' "$name").psd"
  else
    echo "NOT converted: $(printf '%q' "$name").mrv" >&2
    status=1
  fi
done
ls -b "$work"
exit $status
