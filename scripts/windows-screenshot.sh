#!/usr/bin/env bash
# Takes pictures of the Windows dialog running under wine on a virtual X display:
#   docs/windows-dialog.png      the main dialog
#   docs/windows-about.png       its About box, opened from the last item of the system menu
#   docs/windows-messagebox.png  the closing count after a real X drag and drop of two example
#                                documents and a text file onto the dialog, which wine hands
#                                to it as WM_DROPFILES
# The drag source is a test tool of the desktop build, built here in build-win-host (Qt 6).
# Needs a cross build in build-win (see scripts/windows-tests.sh).
# Usage: scripts/windows-screenshot.sh
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
scripts/install-deps.sh screenshots
root=$PWD
exe=$root/build-win/app/win/MRV2PSD.exe
[ -x "$exe" ] || { echo "no $exe: run scripts/windows-tests.sh first" >&2; exit 1; }
LC_ALL=C.UTF-8 cmake -S . -B build-win-host -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
LC_ALL=C.UTF-8 cmake --build build-win-host -j "$(nproc)" --target mrv2psd_qt_dragsource >/dev/null
dragsource_exe=$root/build-win-host/app/qt/tests/mrv2psd_qt_dragsource

display=:${MRV2PSD_SCREENSHOT_DISPLAY:-97}
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${WINEPREFIX:-}" ]; then windows_env_stop; fi
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# Wine's first program starts the session's desktop process, which must see the display.
source scripts/windows-env.sh
windows_env_prepare prefix-x11 x11
# No window manager here: wine draws the title bars itself and places the windows.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null

window_log=$work/wine.log
source scripts/x11-helpers.sh  # window, shot, xdrag

mkdir -p docs
wine "$exe" 2>"$work/wine.log" &
pids+=($!)
dialog=$(window 'コンバータ')
shot docs/windows-dialog.png

# Wine puts an About item of its own (also on A) into every system menu: ours is the last
# item, one step up from the first.
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool key --clearmodifiers alt+space sleep 1 key Up sleep 0.5 key Return
about=$(window 'MRV2PSD について')
shot docs/windows-about.png
xdotool key Return  # OK
sleep 1

# Two documents and a text file, dragged from a small source window onto the dialog.
cp examples/landscape.mrv examples/sprites.mrv "$work/"
echo 'not converted' >"$work/note.txt"
"$dragsource_exe" "$work/landscape.mrv" "$work/note.txt" "$work/sprites.mrv" 2>/dev/null &
pids+=($!)
source=$(window '^drag source$')
sleep 1
xdrag "$source" "$dialog" 75
window '^MRV2PSD$' >/dev/null
xdotool windowunmap "$source"
shot docs/windows-messagebox.png
for f in landscape.psd sprites.psd; do
  test -s "$work/$f" && echo "converted by the drop: $f, $(stat -c %s "$work/$f") bytes"
done
test ! -e "$work/note.psd"
