#!/usr/bin/env bash
# Installs the Debian packages that are missing for a job ("build", "test", "fuzz", "bench",
# "screenshots", "windows", "web" or "package").
# Runs as root on a fresh Debian 12 machine; does nothing when all are there.
# Usage: scripts/install-deps.sh [JOB]   (default: build)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
job=${1:-build}
# libstb-dev: the thumbnail's JPEG encoder (a header), for the native and the cross builds alike.
pkgs=(cmake ninja-build g++ make zlib1g-dev libdeflate-dev libstb-dev)
if [ "$job" = test ]; then
  pkgs+=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev python3 python3-psd-tools imagemagick
         qt6-base-dev xvfb xauth xdotool fonts-noto-cjk)
  # One compiler cache for all the builds of ./test.sh.
  pkgs+=(ccache)
  # GIMP, run headless by tests/gimp_dump.sh, reads the output choices back as editors do.
  pkgs+=(gimp)
  # ag-psd, a reader of the tests, comes from npm; a machine may have Node.js from elsewhere.
  command -v npm >/dev/null || pkgs+=(nodejs npm)
fi
if [ "$job" = package ]; then
  # cpack finds the programs with `file` and their libraries with dpkg-shlibdeps (dpkg-dev);
  # the dialog needs Qt's development files; lintian checks the package.
  pkgs+=(file dpkg-dev qt6-base-dev lintian)
fi
if [ "$job" = test ]; then
  # The package test; desktop-file-validate checks its desktop entries.
  pkgs+=(file dpkg-dev lintian desktop-file-utils)
fi
if [ "$job" = bench ]; then
  pkgs+=(time)  # /usr/bin/time for peak memory
fi
if [ "$job" = fuzz ]; then
  pkgs+=(clang libclang-rt-14-dev)
fi
if [ "$job" = screenshots ]; then
  pkgs+=(libgtest-dev qt6-base-dev xvfb xauth fonts-noto-cjk openbox xdotool imagemagick)
fi
if [ "$job" = windows ]; then
  # The Windows programs: mingw-w64 cross build, tests and screenshots under wine.
  pkgs+=(libgtest-dev g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 fonts-wine locales
         xvfb xauth xdotool imagemagick fonts-noto-cjk)
  # The installer: wixl builds the .msi, msitools' msiinfo reads it back.
  pkgs+=(wixl msitools)
  # libdeflate, cross-built from Debian's source package (scripts/windows-libdeflate.sh):
  # dpkg-source unpacks it with Debian's patches.
  pkgs+=(dpkg-dev)
fi
if [ "$job" = web ]; then
  # The page: emscripten builds it, chromium runs its tests (driven by puppeteer-core from npm),
  # python3 serves it, the Japanese font draws its screenshot, rsvg-convert its app icons.
  pkgs+=(emscripten chromium python3 fonts-noto-cjk librsvg2-bin)
  command -v node >/dev/null || pkgs+=(nodejs)
  command -v npm >/dev/null || pkgs+=(npm)
fi
# apt-get waits for the dpkg lock (DPkg::Lock::Timeout) but gives up at once on the package
# lists' lock (and the archives' one), which another apt-get holds while it downloads: run it
# again until the lock is free, as long as the dpkg lock is waited for.
lock_wait=900
apt_waiting() {
  local waited=0 status log
  log=$(mktemp)
  while :; do
    status=0
    { LC_ALL=C "$@" 2>&1 | tee "$log"; } || status=$?
    if [ $status -eq 0 ] || ! grep -q '^E: Could not get lock /var/\(lib/apt/lists\|cache/apt/archives\)/lock' "$log"; then
      rm -f "$log"
      return $status
    fi
    if [ $waited -ge $lock_wait ]; then
      rm -f "$log"
      echo "install-deps.sh: another apt still holds its lock after ${lock_wait} s; run again once it has finished" >&2
      return 1
    fi
    echo "install-deps.sh: waiting for another apt to release its lock"
    sleep 10
    waited=$((waited + 10))
  done
}
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  apt_waiting "${sudo_cmd[@]}" apt-get update -qq -o DPkg::Lock::Timeout=900
  apt_waiting "${sudo_cmd[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends "${missing[@]}"
fi
if [ "$job" = windows ] && [ -z "$(apt-cache showsrc libdeflate 2>/dev/null)" ]; then
  # Debian's source packages, from the same archive as its binary ones: a deb-src twin of
  # each stanza of the system's sources.
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  sources=/etc/apt/sources.list.d/debian.sources
  [ -e $sources ] || sources=/etc/apt/sources.list
  echo "adding deb-src entries beside $sources"
  if [ "${sources##*.}" = sources ]; then
    sed 's/^Types:.*$/Types: deb-src/' $sources
  else
    sed -n 's/^deb /deb-src /p' $sources
  fi | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/mrv2psd-deb-src.${sources##*.} >/dev/null
  apt_waiting "${sudo_cmd[@]}" apt-get update -qq -o DPkg::Lock::Timeout=900
fi
if [ "$job" = test ]; then
  agpsd="$(cd "$(dirname "$0")/.." && pwd)/tests/agpsd"
  [ -d "$agpsd/node_modules/ag-psd" ] || npm ci --prefix "$agpsd" --no-audit --no-fund --loglevel=error
fi
