#!/usr/bin/env bash
# Prints what GIMP (2.10, headless, batch mode) loads from GIMP palette files:
#
#     gimp_palettes.sh FILE.gpl...
#
# The files are put in the palette folder of a fresh GIMP profile, as a user installs them;
# GIMP then lists each palette (by the name on the file's "Name:" line) as
# "palette NAME columns=C colors=N" and its entries, one "R G B NAME" line each. A palette GIMP
# did not load fails the run. Unlike tests/gimp_dump.sh, GIMP loads its data here (no -d):
# the palettes are data. The profile and GIMP's temporary files are removed afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/gimp_batch.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/mrv2psd-gimp.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/gimp/palettes"
names=
for file in "$@"; do
  name=$(sed -n '2s/^Name: //p' "$file")
  case "$name" in *\"*|*\\*) echo "gimp_palettes.sh: unsupported palette name: $name" >&2; exit 2 ;; esac
  cp "$file" "$work/gimp/palettes/"
  names+=" \"$name\""
done
out=$work/out.txt
gimp_batch "$work" "$out" "$(cat "$here/gimp_palettes.scm") (mrv2psd-palettes \"$out\" (list$names))"
cat "$out"
