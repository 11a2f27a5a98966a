# Shared by the scripts that drive a dialog over X (sourced, not run): the screenshots and the
# X drag test. window, shot and xdrag need xdotool (shot also ImageMagick) and $work, a scratch
# folder.

# The start of a script that runs the Qt dialog under a virtual X server: runs the script again
# inside xvfb-run, with the absolute BUILD_DIR in MRV2PSD_BUILD_DIR and XVFB_OPTIONs for the
# server; returns only inside it.
#   x_in_xvfb BUILD_DIR [XVFB_OPTION]...
x_in_xvfb() {
  [ -z "${MRV2PSD_IN_XVFB:-}" ] || return 0
  MRV2PSD_BUILD_DIR=$(cd "$1" && pwd)
  shift
  export MRV2PSD_IN_XVFB=1 MRV2PSD_BUILD_DIR
  exec xvfb-run -a -s "-screen 0 1024x768x24 $* -dpi 96" "$0"
}

# Inside it: the Qt test programs of that build ($gui, $sample, $dragsource), a scratch folder
# ($work) and a list of background processes ($pids), ended and removed when the script exits.
x_qt_session() {
  gui=$MRV2PSD_BUILD_DIR/app/qt/mrv2psd-gui
  sample=$MRV2PSD_BUILD_DIR/app/qt/tests/mrv2psd_qt_sample
  dragsource=$MRV2PSD_BUILD_DIR/app/qt/tests/mrv2psd_qt_dragsource
  work=$(mktemp -d)
  pids=()
  trap x_qt_session_end EXIT
  export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
}

x_qt_session_end() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# Waits up to 20 seconds for a visible window whose title matches, and prints its id. A search
# can fail on a window that goes away while it looks (wine's start-up windows do): it is tried
# again. When none comes, the log named by $window_log, if any, shows why.
window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || {
    echo "no window '$1'" >&2
    if [ -n "${window_log:-}" ]; then cat "$window_log" >&2; fi
    return 1
  }
  echo "$id"
}

# Everything on screen, cut to the windows (the root is black).
shot() {
  sleep 1  # let the windows paint
  import -window root "$work/root.png"
  convert "$work/root.png" -trim +repage -bordercolor black -border 8 "$1"
  echo "wrote $1"
}

# A real X drag with the mouse from the middle of window SOURCE to window TARGET, at PERCENT of
# the target's height (default 50), in small steps so that drop targets see the motion.
xdrag() {
  local source=$1 target=$2 percent=${3:-50} X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$source")"
  local from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
  eval "$(xdotool getwindowgeometry --shell "$target")"
  local to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT * percent / 100))
  xdotool mousemove "$from_x" "$from_y" sleep 0.3 mousedown 1 sleep 0.3
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((from_x + (to_x - from_x) * step / 10)) \
      $((from_y + (to_y - from_y) * step / 10)) sleep 0.1
  done
  xdotool sleep 0.5 mouseup 1
}
