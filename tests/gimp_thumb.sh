#!/usr/bin/env bash
# Prints what GIMP (2.10, headless, batch mode) shows as the File > Open preview of Photoshop
# files, which its thumbnail loader (file-psd-load-thumb) reads from the thumbnail resource:
#
#     gimp_thumb.sh FILE...
#
# For each FILE, "file FILE" and "thumbnail WIDTH HEIGHT"; the thumbnail is written beside as
# FILE.gimp-thumb.png. GIMP fails (status 1) on a file without a thumbnail.
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/gimp_batch.sh"
gimp_files "$@"
out=$work/out.txt
gimp_batch "$work" "$out" "$(cat "$here/gimp_thumb.scm") (mrv2psd-thumbs \"$out\" (list$files))" -d
cat "$out"
