#!/usr/bin/env bash
# Prints what GIMP (2.10, headless, batch mode) shows of Photoshop files:
#
#     gimp_dump.sh FILE...
#
# For each FILE, "file FILE" and then its layers, top-most first as GIMP lists them, each
# "layer NAME visible=0|1" or "group NAME visible=0|1" (a group's layers follow, indented by two
# spaces); NAME is GIMP's name as it shows it (UTF-8; GIMP adds " #N" to repeated names).
# The image GIMP composes from the visible layers, flattened on white, is written beside as
# FILE.gimp.png. GIMP runs without a display, with its settings and its own temporary files in a
# fresh temporary folder, and gets a time limit.
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/mrv2psd-gimp.XXXXXX")
trap 'rm -rf "$work"' EXIT
files=
for file in "$@"; do
  case "$file" in *\"*|*\\*) echo "gimp_dump.sh: unsupported file name: $file" >&2; exit 2 ;; esac
  files+=" \"$(realpath "$file")\""
done
out=$work/out.txt
mkdir "$work/tmp"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_CONFIG_HOME="$work/config" \
  XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" GIMP2_DIRECTORY="$work/gimp" \
  TMPDIR="$work/tmp" \
  timeout -k 10 ${GIMP_TIMEOUT:-300} gimp-console-2.10 -i -d -f -n -c --no-interface \
  --pdb-compat-mode=off -b "$(cat "$here/gimp_dump.scm") (mrv2psd-dump \"$out\" (list$files))" \
  -b '(gimp-quit 0)' </dev/null >"$work/log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ ! -s "$out" ] || grep -q 'execution error' "$work/log"; then
  echo "gimp_dump.sh: GIMP failed (status $status):" >&2
  cat "$work/log" >&2
  exit 1
fi
cat "$out"
