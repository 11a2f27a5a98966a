#!/usr/bin/env bash
# Runs every script that README.md and scripts/README.md name with --help: each must exist,
# parse, answer with its usage and exit 0, doing nothing else. Scripts that the read-me lists
# as sourced by the others are only parsed. The programs the scripts run from a build folder
# must be ones that folder builds.
# Usage: tests/scripts/scripts-help-test.sh SOURCE_DIR   (run by CTest)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -uo pipefail
cd "$1" || exit 2

sourced=(scripts/x11-helpers.sh scripts/windows-env.sh)
failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

# The names as the read-mes write them: from the root, or from scripts/ in its own read-me.
mapfile -t named < <(
  { grep -oE '[A-Za-z0-9_./-]*[A-Za-z0-9_-]\.(sh|py)\b' README.md | sed 's|^|./|'
    grep -oE '[A-Za-z0-9_./-]*[A-Za-z0-9_-]\.(sh|py)\b' scripts/README.md | sed 's|^|scripts/|'
  } | sort -u)
declare -A seen=()
for name in "${named[@]}"; do
  path=$(realpath -m --relative-to=. "$name")
  # scripts/README.md's "./run.sh" is the root's, as is its "./test.sh".
  [[ $name = scripts/./* ]] && path=${name#scripts/./}
  [ -n "${seen[$path]:-}" ] && continue
  seen[$path]=1
  if [ ! -e "$path" ]; then
    fail "$name: named by a read-me, not in the tree"
    continue
  fi
  case $path in
    *.sh) bash -n "$path" || { fail "$path does not parse"; continue; } ;;
    *.py) python3 -m py_compile "$path" 2>/dev/null || { fail "$path does not compile"; continue; } ;;
  esac
  if printf '%s\n' "${sourced[@]}" | grep -qx "$path"; then
    echo "ok    $path (sourced; parsed only)"
    continue
  fi
  [ -x "$path" ] || { fail "$path is not executable"; continue; }
  out=$(timeout 30 "./$path" --help 2>&1)
  status=$?
  if [ $status -ne 0 ]; then
    fail "$path --help: exit status $status: $(head -c 300 <<<"$out")"
  elif [ -z "$out" ]; then
    fail "$path --help: says nothing"
  else
    echo "ok    $path: $(head -n 1 <<<"$out")"
  fi
done
[ ${#seen[@]} -ge 10 ] || fail "found only ${#seen[@]} scripts in the read-mes"

# The programs they run from a build folder are built where they look: BUILD/DIR/NAME needs an
# add_executable(NAME in DIR/CMakeLists.txt (a script once ran a tool from the wrong folder).
for path in "${!seen[@]}"; do
  [[ $path = *.sh && -e $path ]] || continue
  while read -r dir name; do
    # A target may be built under another file name (OUTPUT_NAME).
    if grep -qE "add_executable\($name[ )]|OUTPUT_NAME $name\b" "$dir/CMakeLists.txt" 2>/dev/null; then
      echo "ok    $path runs $dir/$name"
    else
      fail "$path runs $dir/$name, which $dir/CMakeLists.txt does not build"
    fi
  done < <(grep -oE '(\$\{?[A-Za-z0-9_]+\}?|build[-a-z]*)/(app/[a-z]+(/tests)?|tools/mrvwriter|bench|fuzz)/[A-Za-z_][A-Za-z0-9_-]*' "$path" \
           | sed -E 's|^[^/]+/(.*)/([^/]+)$|\1 \2|' | sort -u)
done
exit $((failures > 0))
