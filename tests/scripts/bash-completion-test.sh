#!/usr/bin/env bash
# Runs mrv2psd's bash completion on a scratch folder as bash would on Tab and checks what it
# offers: whole names with blanks, .mrv in any case, folders after -o and --output-dir=.
# Usage: bash-completion-test.sh COMPLETION_FILE MRV2PSD   (run by CTest)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -uo pipefail
completion=$(realpath "$1")
PATH="$(dirname "$(realpath "$2")"):$PATH"
work=$(mktemp -d "${TMPDIR:-/tmp}/mrv2psd-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir "out dir" sub
touch "my pic.mrv" "UPPER.MRV" "mixed.mRv" "notes.txt" "pic.psd"
# compopt only works inside a real completion; here it has nothing to change.
compopt() { :; }
source "$completion"

failures=0
# expect "WORDS..." -- EXPECTED...: the last word is the one completed; '=' splits words as in
# bash's default COMP_WORDBREAKS.
expect() {
  local words=() expected=()
  while [[ $1 != -- ]]; do words+=("$1"); shift; done
  shift
  expected=("$@")
  COMP_WORDS=(mrv2psd "${words[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _mrv2psd
  local got expect_sorted
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  expect_sorted=$(printf '%s\n' "${expected[@]}" | sort)
  if [[ $got != "$expect_sorted" ]]; then
    echo "FAIL: mrv2psd ${words[*]}<Tab>"
    echo "  expected: ${expected[*]}"
    echo "  got:      $(printf '[%s] ' "${COMPREPLY[@]}")"
    failures=$((failures + 1))
  fi
}

expect "" -- "my pic.mrv" "UPPER.MRV" "mixed.mRv" "out dir" sub
expect "my" -- "my pic.mrv"
expect "mi" -- "mixed.mRv"
expect "-o" "" -- "out dir" sub
expect "--output-dir" "" -- "out dir" sub
expect "--output-dir" "=" -- "out dir" sub
expect "--output-dir" "=" "ou" -- "out dir"
expect "--output-dir=s" -- "--output-dir=sub"
expect "--output-d" -- "--output-dir"
expect "-j" "" --
expect "pic" --

if [[ $failures -gt 0 ]]; then
  exit 1
fi
echo "completion ok"
