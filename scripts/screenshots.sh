#!/usr/bin/env bash
# Renders the desktop dialog under a virtual X server with a Japanese font and saves
#   docs/dialog.png            the main window as it starts
#   docs/about.png             the About box (F1)
#   docs/messagebox.png        the closing count after a real drag and drop of two documents
#   docs/messagebox-error.png  the message for a file given on the command line that is not a
#                              Morva document
#   docs/progress.png          the progress line and bar during a drop of three large documents
# A window manager (openbox) draws the title bars, so the captions show.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build-screenshots)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/x11-helpers.sh  # x_in_xvfb, x_qt_session, window, shot, xdrag

if [ -z "${MRV2PSD_IN_XVFB:-}" ]; then
  scripts/install-deps.sh screenshots
  build=${1:-build-screenshots}
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j "$(nproc)" --target mrv2psd-gui mrv2psd_qt_sample mrv2psd_qt_dragsource \
    make_bench_doc
  x_in_xvfb "$build" -br  # a black root, which shot cuts away
fi
x_qt_session
benchdoc=$MRV2PSD_BUILD_DIR/bench/make_bench_doc

openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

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

# A real drag and drop through the X server: two sample documents and a text file, dragged
# from a small source window onto the dialog. Two files are converted, the count shown.
"$sample" "$work/one.mrv"
"$sample" "$work/two.mrv"
echo 'not converted' >"$work/note.txt"
"$gui" &
gui_pid=$!
pids+=("$gui_pid")
dialog=$(window 'コンバータ')
"$dragsource" "$work/one.mrv" "$work/note.txt" "$work/two.mrv" &
pids+=($!)
source=$(window '^drag source$')
sleep 1
xdrag "$source" "$dialog" 50
box=$(window '^MRV2PSD$')
xdotool windowunmap "$source"
shot docs/messagebox.png
xdotool windowactivate --sync "$box" key Return
for f in one.psd two.psd; do
  test -s "$work/$f" && echo "converted by the drop: $f, $(stat -c %s "$work/$f") bytes"
done
test ! -e "$work/note.psd"
xdotool windowactivate --sync "$dialog" key Escape
wait "$gui_pid"

# Files on the command line are one drop: here a file that is not a Morva document, which
# gets the error box with the warning icon.
echo 'not a Morva document' >"$work/broken.mrv"
"$gui" "$work/broken.mrv" &
gui_pid=$!
pids+=("$gui_pid")
box=$(window '^MRV2PSD$')
shot docs/messagebox-error.png
xdotool windowactivate --sync "$box" key Return
dialog=$(window 'コンバータ')
xdotool windowactivate --sync "$dialog" key Escape
wait "$gui_pid"

# A drop that takes a while: three documents of 64 layers of 1536 x 1536 pixels (about 600 MB
# of output each). After half a second the line and the bar show; the picture is taken while
# the second file converts, before the closing box.
for name in castle forest harbour; do "$benchdoc" 4 16 1536 "$work/$name.mrv"; done
"$gui" "$work/castle.mrv" "$work/forest.mrv" "$work/harbour.mrv" &
gui_pid=$!
pids+=("$gui_pid")
dialog=$(window 'コンバータ')
until [ -e "$work/castle.psd" ]; do sleep 0.1; done
shot docs/progress.png
box=$(window '^MRV2PSD$')
xdotool windowactivate --sync "$box" key Return
xdotool windowactivate --sync "$dialog" key Escape
wait "$gui_pid"
