#!/usr/bin/env bash
# Renders the desktop dialog under a virtual X server with a Japanese font and saves
#   docs/dialog.png            the main window as it starts
#   docs/about.png             the About box (F1)
#   docs/messagebox.png        the closing count after a sample document given on the command line
#   docs/messagebox-error.png  the message for a file that is not a Morva document
# A window manager (openbox) draws the title bars, so the captions show.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build-screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${MRV2PSD_IN_XVFB:-}" ]; then
  scripts/install-deps.sh screenshots
  build=${1:-build-screenshots}
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j "$(nproc)" --target mrv2psd-gui mrv2psd_qt_sample
  export MRV2PSD_IN_XVFB=1 MRV2PSD_BUILD_DIR=$build
  exec xvfb-run -a -s "-screen 0 1024x768x24 -br -dpi 96" "$0"
fi

gui=$MRV2PSD_BUILD_DIR/app/qt/mrv2psd-gui
sample=$MRV2PSD_BUILD_DIR/app/qt/tests/mrv2psd_qt_sample
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8

openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# Waits for a visible window whose title matches, and prints its id.
window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }

# Everything on screen, cut to the windows (the root is black).
shot() {
  sleep 1  # let the windows paint
  import -window root "$work/root.png"
  convert "$work/root.png" -trim +repage -bordercolor black -border 8 "$1"
  echo "wrote $1"
}

# The window alone, then the About box over it.
"$gui" &
gui_pid=$!
pids+=("$gui_pid")
dialog=$(window 'コンバータ')
shot docs/dialog.png
xdotool windowactivate --sync "$dialog" key F1
about=$(window 'MRV2PSD について')
shot docs/about.png
xdotool windowactivate --sync "$about" key Escape
xdotool windowactivate --sync "$dialog" key Escape
wait "$gui_pid"

# Files on the command line are one drop: a sample document is converted, the count shown.
"$sample" "$work/sample.mrv"
"$gui" "$work/sample.mrv" &
gui_pid=$!
pids+=("$gui_pid")
box=$(window '^mrv2psd-gui$')
shot docs/messagebox.png
xdotool windowactivate --sync "$box" key Return
test -s "$work/sample.psd" && echo "converted: sample.psd, $(stat -c %s "$work/sample.psd") bytes"
dialog=$(window 'コンバータ')
xdotool windowactivate --sync "$dialog" key Escape
wait "$gui_pid"

# A file that is not a Morva document: the error box with the warning icon.
echo 'not a Morva document' >"$work/broken.mrv"
"$gui" "$work/broken.mrv" &
gui_pid=$!
pids+=("$gui_pid")
box=$(window '^mrv2psd-gui$')
shot docs/messagebox-error.png
xdotool windowactivate --sync "$box" key Return
dialog=$(window 'コンバータ')
xdotool windowactivate --sync "$dialog" key Escape
wait "$gui_pid"
