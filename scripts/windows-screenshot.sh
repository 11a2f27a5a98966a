#!/usr/bin/env bash
# Takes pictures of the Windows dialog running under wine on a virtual X display:
# docs/windows-dialog.png (the main dialog) and docs/windows-about.png (its About box, opened
# from the last item of the system menu). Needs a cross build in build-win (see
# scripts/windows-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
root=$PWD
exe=$root/build-win/app/win/MRV2PSD.exe
[ -x "$exe" ] || { echo "no $exe: run scripts/windows-tests.sh first" >&2; exit 1; }
source scripts/windows-env.sh
windows_env_prepare prefix-x11 x11

display=:${MRV2PSD_SCREENSHOT_DISPLAY:-97}
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  windows_env_stop
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# A virtual desktop just large enough for the dialog, on a plain background.
wine explorer /desktop=MRV2PSD,480x300 "$exe" &
desktop=""
for _ in $(seq 100); do
  desktop=$(xdotool search --name 'MRV2PSD - Wine desktop' 2>/dev/null | head -1 || true)
  [ -n "$desktop" ] && break
  sleep 0.2
done
[ -n "$desktop" ] || { echo "the wine desktop did not appear" >&2; exit 1; }
sleep 4  # the dialog paints after the desktop window exists

shot() {
  import -display "$display" -window "$desktop" "$1"
  echo "wrote $1"
}
mkdir -p docs
shot docs/windows-dialog.png
xdotool windowactivate --sync "$desktop" 2>/dev/null || true
xdotool key --clearmodifiers alt+space
sleep 1
# Wine puts an About item of its own (also on A) into every system menu: ours is the last
# item, one step up from the first.
xdotool key Up
sleep 0.5
xdotool key Return
sleep 2
shot docs/windows-about.png
