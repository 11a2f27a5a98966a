#!/usr/bin/env bash
# A real drag and drop through an X server (Xvfb) onto the desktop dialog: a document whose
# name is Shift-JIS bytes (not valid UTF-8, as unzipped from a Japanese Windows archive) and
# one with a plain name, dragged from a window that offers them as a file manager does.
# Passes when both are converted beside themselves and the closing box says so.
# Usage: scripts/x-drag-test.sh BUILD_DIR   (run by CTest; needs xvfb-run and xdotool)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/x11-helpers.sh  # x_in_xvfb, x_qt_session, window, xdrag

x_in_xvfb "${1:-}"  # BUILD_DIR, from CTest
x_qt_session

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
box=$(window '^MRV2PSD$')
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
