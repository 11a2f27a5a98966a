#!/usr/bin/env bash
# Prints what GIMP (2.10, headless, batch mode) shows of Photoshop files:
#
#     gimp_dump.sh FILE... [--thumbnails FILE...]
#
# For each FILE, "file FILE" and then its layers, top-most first as GIMP lists them, each
# "layer NAME visible=0|1" or "group NAME visible=0|1" (a group's layers follow, indented by two
# spaces); NAME is GIMP's name as it shows it (UTF-8; GIMP adds " #N" to repeated names).
# The image GIMP composes from the visible layers, flattened on white, is written beside as
# FILE.gimp.png. With --thumbnails, the same GIMP then loads the File > Open preview of each
# FILE after it and prints it as tests/gimp_thumb.sh does: one start-up for both. GIMP runs
# without a display, with its settings and its own temporary files in a fresh temporary folder,
# and gets a time limit.
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/gimp_batch.sh"
dumped=() previewed=()
for argument in "$@"; do
  if [ "$argument" = --thumbnails ]; then
    into=previewed
  elif [ "${into:-}" = previewed ]; then
    previewed+=("$argument")
  else
    dumped+=("$argument")
  fi
done
batch=
if [ ${#previewed[@]} -gt 0 ]; then
  gimp_files "${previewed[@]}"
  thumbs=$work/thumbs.txt
  batch="$(cat "$here/gimp_thumb.scm") (mrv2psd-thumbs \"$thumbs\" (list$files))"
fi
gimp_files "${dumped[@]}"
out=$work/out.txt
# -d: no brushes, patterns or palettes; only the files are loaded.
gimp_batch "$work" "$out" "$(cat "$here/gimp_dump.scm") (mrv2psd-dump \"$out\" (list$files)) $batch" -d
cat "$out" ${thumbs:+"$thumbs"}
