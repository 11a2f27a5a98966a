# Sourced by tests/gimp_dump.sh, tests/gimp_thumb.sh and tests/gimp_palettes.sh, not run.
#
#     gimp_batch WORK OUT BATCH [GIMP OPTION...]
#
# Runs GIMP 2.10 headless in batch mode on the Script-Fu expression BATCH, then quits. GIMP gets
# no display, its settings and its own temporary files in the fresh folder WORK (its profile is
# WORK/gimp) and a time limit (GIMP_TIMEOUT, 300 s). When GIMP fails, reports an error or leaves
# OUT empty, its log goes to stderr and the calling script exits with status 1.
gimp_batch() {
  local work=$1 out=$2 batch=$3 status=0
  shift 3
  mkdir -p "$work/tmp"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" GIMP2_DIRECTORY="$work/gimp" \
    TMPDIR="$work/tmp" \
    timeout -k 10 "${GIMP_TIMEOUT:-300}" gimp-console-2.10 -i "$@" -f -n -c --no-interface \
    --pdb-compat-mode=off -b "$batch" -b '(gimp-quit 0)' </dev/null >"$work/log" 2>&1 ||
    status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$out" ] || grep -q 'execution error' "$work/log"; then
    echo "$(basename "$0"): GIMP failed (status $status):" >&2
    cat "$work/log" >&2
    exit 1
  fi
}

# Sets `work` to a fresh temporary folder, removed when the calling script exits, and `files` to
# the full paths of FILE..., each a Script-Fu string after a space.
#
#     gimp_files FILE...
gimp_files() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/mrv2psd-gimp.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  files=
  local file
  for file in "$@"; do
    case "$file" in
      *\"*|*\\*) echo "$(basename "$0"): unsupported file name: $file" >&2; exit 2 ;;
    esac
    files+=" \"$(realpath "$file")\""
  done
}
