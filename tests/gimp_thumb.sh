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
gimp_batch "$work" "$out" "
(call-with-output-file \"$out\"
  (lambda (port)
    (for-each
      (lambda (path)
        (let* ((image (car (file-psd-load-thumb path 160)))
               (png (string-append path \".gimp-thumb.png\")))
          (display \"file \" port) (display path port) (newline port)
          (display \"thumbnail \" port) (display (car (gimp-image-width image)) port)
          (display \" \" port) (display (car (gimp-image-height image)) port) (newline port)
          (file-png-save-defaults RUN-NONINTERACTIVE image
                                  (car (gimp-image-get-active-drawable image)) png png)))
      (list$files))))" -d
cat "$out"
