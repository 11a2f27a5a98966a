#!/usr/bin/env bash
# The Windows installer under wine, in a fresh wine prefix: a silent per-user install, each
# registry key and file it makes, the context-menu verb's and double-click's commands (read from
# the registry) run on .mrv files giving the .psd files of `mrv2psd-cli.exe --plain` (the verb's
# on two files at once, as Explorer starts it, making one drop), a silent uninstall, then
# nothing left: the prefix's files and registry keys before and after compared; then once more
# beside a program that opens .mrv files for the whole machine, and once beside one that opens
# them for this user alone: each keeps them, and the verb is added beside its own.
# Run by scripts/windows-tests.sh after its build (the .msi, mrv2psd-cli.exe, make_examples.exe).
# Usage: scripts/windows-installer-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in -h|--help) sed -n '2,9s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
root=$PWD

name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' build-win/CPackConfig.cmake)
msi=$root/build-win/$name.msi
cli=$root/build-win/app/cli/mrv2psd-cli.exe
examples=$root/build-win/tools/mrvwriter/make_examples.exe
for f in "$msi" "$cli" "$examples"; do
  [ -f "$f" ] || { echo "missing $f: run scripts/windows-tests.sh" >&2; exit 1; }
done

source scripts/windows-env.sh
scratch=$(mktemp -d)
trap 'windows_env_stop; rm -rf "$scratch"' EXIT
rm -rf "$windows_env_root/installer"
windows_env_prepare installer null

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# One registry key as text (reg export writes UTF-16); empty when the key is missing.
reg_text() {
  rm -f "$scratch/key.reg"
  wine reg export "$1" "$(winpath "$scratch/key.reg")" /y >/dev/null 2>&1 || true
  [ -f "$scratch/key.reg" ] && iconv -f UTF-16 -t UTF-8 "$scratch/key.reg" | tr -d '\r'
  return 0
}
# A value of a key as reg export writes it ("@" for the default value), or nothing.
reg_value() {
  reg_text "$1" | python3 -c '
import sys, re
name, lines = sys.argv[1], sys.stdin.read().split("\n")
want = "@=" if name == "@" else "\"%s\"=" % name
in_key = False
for line in lines:
    if line.startswith("["):
        in_key = line[1:-1].lower() == sys.argv[2].lower()
    elif in_key and line.startswith(want):
        raw = line[len(want):]
        print(raw[1:-1].replace("\\\\", "\x00").replace("\\\"", "\"").replace("\x00", "\\")
              if raw.startswith("\"") else raw)
' "$2" "$(echo "$1" | sed 's/^HKCU/HKEY_CURRENT_USER/; s/^HKLM/HKEY_LOCAL_MACHINE/')"
}
expect_value() {  # KEY NAME EXPECTED
  local got
  got=$(reg_value "$1" "$2")
  [ "$got" = "$3" ] || fail "$1 $2: '$got', expected '$3'"
}

# Every file and folder of drive C: and every registry key of the user and the machine.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort) >"$1.files"
  local hive
  for hive in HKCU HKLM; do reg_text "$hive"; done | grep '^\[' | LC_ALL=C sort >"$1.keys"
}

# Wine's first start of a program writes files and keys of its own: one run before the snapshot.
wine "$cli" --version >/dev/null
# Under wine the first window started in a new prefix does not convert the files on its command
# line (seen with every wait tried, up to five minutes; later starts do, in seconds): one start
# before the snapshot, ended after a minute at most, so that the starts tested below are not it.
mkdir "$scratch/warm"
wine "$examples" "$(winpath "$scratch/warm")" >/dev/null
wine "$root/build-win/app/win/MRV2PSD.exe" "$(winpath "$scratch/warm/sprites.mrv")" \
  >/dev/null 2>&1 &
warm=$!
for ((i = 0; i < 60; i++)); do [ -f "$scratch/warm/sprites.psd" ] && break; sleep 1; done
for ((i = 0; i < 30; i++)); do
  kill -0 "$warm" 2>/dev/null || break
  wine taskkill /im MRV2PSD.exe >/dev/null 2>&1 || true
  sleep 1
done
wine taskkill /f /im MRV2PSD.exe >/dev/null 2>&1 || true
wait "$warm" || true
# Windows' own "Send to" entries; wine's is empty, and its Windows Installer removes a folder of
# a component that the uninstall leaves empty, which Windows' keeps.
profile=$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
appdata=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
sendto=$(wine winepath -u "$appdata\\Microsoft\\Windows\\SendTo" 2>/dev/null)
mkdir -p "$sendto"
touch "$sendto/Desktop (create shortcut).DeskLink"
snapshot "$scratch/before"

wine msiexec /i "$(winpath "$msi")" /qn || fail "msiexec /i exited with $?"

installed=$profile'\AppData\Local\Programs\MRV2PSD'
exe=$installed'\MRV2PSD.exe'
for f in "$installed\\MRV2PSD.exe" "$installed\\mrv2psd-cli.exe" "$installed\\README.txt" \
         "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\MRV2PSD.lnk" \
         "$appdata\\Microsoft\\Windows\\SendTo\\MRV2PSD.lnk"; do
  [ -f "$(wine winepath -u "$f" 2>/dev/null)" ] || fail "not installed: $f"
done
cmp -s "$(wine winepath -u "$installed\\mrv2psd-cli.exe" 2>/dev/null)" \
  "$root/build-win/installer-root/mrv2psd-cli.exe" || fail "mrv2psd-cli.exe differs from the zip's"

verb='HKCU\Software\Classes\SystemFileAssociations\.mrv\shell\MRV2PSD.Convert'
progid='HKCU\Software\Classes\MRV2PSD.mrv'
command="\"$exe\" /gather \"%1\""
expect_value 'HKCU\Software\Classes\.mrv' @ MRV2PSD.mrv
expect_value 'HKCU\Software\Classes\.mrv\OpenWithProgids' MRV2PSD.mrv ''
expect_value "$progid" @ 'Morva document'
expect_value "$progid\\DefaultIcon" @ "\"$exe\",0"
expect_value "$progid\\shell\\open" @ 'PSDに変換'
expect_value "$progid\\shell\\open\\command" @ "$command"
# Its own "open" verb carries the caption: a second verb would list the item twice.
[ -z "$(reg_text "$verb")" ] || fail "$verb added while MRV2PSD opens .mrv files"
expect_value 'HKCU\Software\MRV2PSD' InstallFolder "$installed\\"

# The documents, and the files mrv2psd-cli.exe --plain makes of them.
mkdir "$scratch/docs" "$scratch/cli"
wine "$examples" "$(winpath "$scratch/docs")" >/dev/null
cp "$scratch/docs"/*.mrv "$scratch/cli/"
(cd "$scratch/cli" && wine "$cli" --plain ./*.mrv >/dev/null 2>"$scratch/cli.err") ||
  fail "mrv2psd-cli.exe failed: $(cat "$scratch/cli.err")"

# Runs a command line read from the registry, "EXE" /gather "%1", on each file as Explorer does
# (one process a file, all at once), waits for every .psd, checks that one process alone stayed
# (the others handed it their files: one drop), then closes its dialog.
run_command() {
  local line=$1 file pids=()
  shift
  local program
  program=$(printf '%s' "$line" | sed -n 's/^"\([^"]*\)" \/gather "%1"$/\1/p')
  [ -n "$program" ] || { fail "unexpected command: $line"; return; }
  for file in "$@"; do
    wine "$program" /gather "$(winpath "$scratch/docs/$file.mrv")" >/dev/null 2>&1 &
    pids+=($!)
  done
  local waited=0 missing
  while :; do
    missing=0
    for file in "$@"; do [ -f "$scratch/docs/$file.psd" ] || missing=1; done
    [ $missing -eq 0 ] || [ $waited -ge 180 ] && break
    sleep 1
    waited=$((waited + 1))
  done
  # A start that handed its files over ends at once; the one that converts keeps its dialog.
  local alive=0 pid
  for ((waited = 0; waited < 30; waited++)); do
    alive=0
    for pid in "${pids[@]}"; do ! kill -0 "$pid" 2>/dev/null || alive=$((alive + 1)); done
    [ $alive -gt 1 ] || break
    sleep 1
  done
  [ $alive -eq 1 ] || fail "\"$line\" on $*: $alive processes stayed, expected one drop"
  # The dialog stays open after a drop, and does not close until the drop is done.
  local tries=0
  for pid in "${pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 30 ]; do
      wine taskkill /im MRV2PSD.exe >/dev/null 2>&1 || true
      sleep 1
      tries=$((tries + 1))
    done
  done
  if [ $tries -ge 30 ]; then
    fail "MRV2PSD.exe did not close"
    wine taskkill /f /im MRV2PSD.exe >/dev/null 2>&1 || true
  fi
  wait "${pids[@]}" || true
  for file in "$@"; do
    cmp -s "$scratch/docs/$file.psd" "$scratch/cli/$file.psd" ||
      fail "$file.psd from \"$line\" differs from mrv2psd-cli.exe --plain's"
  done
}
run_command "$(reg_value "$progid\\shell\\open\\command" @)" sprites landscape

# Left alone: Windows Installer's own folders and keys, which every Windows has (a key of the
# product below them would still show), and the devices wine registers when a window first opens.
system='/windows/Installer$|/Microsoft/Installer$|\\Microsoft\\Installer(\\Features|\\Products|\\UpgradeCodes)?\]$'
system+='|\\CurrentVersion\\Installer(\\UpgradeCodes|\\UserData(\\S-1-5-[-0-9]+(\\Components|\\Products)?)?)?\]$'
system+='|\\CurrentVersion\\NetworkCards\\[0-9]+\]$|\\Control\\Video\\\{[-0-9a-f]+\}(\\0000)?\]$'
uninstall() {
  wine msiexec /x "$(winpath "$msi")" /qn || fail "msiexec /x exited with $?"
  snapshot "$scratch/after"
  local kind
  for kind in files keys; do
    diff "$scratch/before.$kind" "$scratch/after.$kind" | grep '^[<>]' | grep -Ev "$system" \
      >"$scratch/$kind.diff" || true
    if [ -s "$scratch/$kind.diff" ]; then
      fail "the uninstall left these $kind changed (< gone, > new):"
      cat "$scratch/$kind.diff" >&2
    fi
  done
}
uninstall

# When another program (the editor) opens .mrv files, it keeps double-click; the verb and
# "Open with" are added all the same, and the uninstall leaves the editor's key as it was.
editor='HKLM\Software\Classes\.mrv'
wine reg add "$editor" /ve /d Morva.Document /f >/dev/null
snapshot "$scratch/before"
wine msiexec /i "$(winpath "$msi")" /qn || fail "msiexec /i exited with $? beside the editor"
[ -z "$(reg_text 'HKCU\Software\Classes\.mrv' | grep '^@=')" ] ||
  fail "the installer took .mrv files from the editor"
expect_value 'HKCU\Software\Classes\.mrv\OpenWithProgids' MRV2PSD.mrv ''
expect_value "$verb\\command" @ "$command"
uninstall
expect_value "$editor" @ Morva.Document
wine reg delete "$editor" /f >/dev/null

# Another program opens .mrv files for this user alone: it keeps them, the verb comes beside
# its own, and the uninstall leaves its key as it was.
own='HKCU\Software\Classes\.mrv'
wine reg add "$own" /ve /d Other.Document /f >/dev/null
snapshot "$scratch/before"
wine msiexec /i "$(winpath "$msi")" /qn || fail "msiexec /i exited with $? beside the user's program"
expect_value "$own" @ Other.Document
expect_value "$own\\OpenWithProgids" MRV2PSD.mrv ''
expect_value "$verb" @ 'PSDに変換'
expect_value "$verb" MultiSelectModel Player
expect_value "$verb" Icon "\"$exe\",0"
expect_value "$verb\\command" @ "$command"
run_command "$(reg_value "$verb\\command" @)" fixed-palette
uninstall
expect_value "$own" @ Other.Document

if [ $failures -gt 0 ]; then
  echo "windows-installer-test: $failures failures" >&2
  exit 1
fi
echo "windows-installer-test: $name.msi installs, converts and uninstalls cleanly"
