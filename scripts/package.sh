#!/usr/bin/env bash
# Builds the packages, after installing what packaging needs (scripts/install-deps.sh).
#   deb        the Debian package with both programs (build-package/mrv2psd_VERSION_ARCH.deb),
#              checked by lintian; fails when Qt's development files cannot be had
#   deb-cli    the Debian package without the dialog (build-package-cli/)
#   zip        the Windows programs' zip, cross-built with mingw-w64 (build-win/)
#   installer  the Windows installer of the same files, an .msi built by wixl (build-win/)
#   all        deb, zip and installer
# Usage: scripts/package.sh deb|deb-cli|zip|installer|all [--dry-run]
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/package.sh deb|deb-cli|zip|installer|all [--dry-run]" >&2; exit 2; }
[ $# -ge 1 ] || usage
kinds=()
case $1 in
  deb|deb-cli|zip|installer) kinds=("$1") ;;
  all) kinds=(deb zip installer) ;;
  *) usage ;;
esac
dry=false
[ "${2:-}" = --dry-run ] && dry=true
run() {
  echo "+ $*"
  $dry || "$@"
}
jobs=$(nproc)

deb() {
  local folder=$1 qt=$2
  run scripts/install-deps.sh package
  # Debian's hardening flags, all of them (bindnow is not among the defaults).
  local flags=(-DCMAKE_CXX_FLAGS= -DCMAKE_EXE_LINKER_FLAGS=)
  if ! $dry || command -v dpkg-buildflags >/dev/null; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    flags=("-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
           "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
  fi
  # A build without tests builds only what the package ships.
  run cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DMRV2PSD_BUILD_TESTS=OFF \
      -DMRV2PSD_BUILD_QT="$qt" "${flags[@]}"
  run cmake --build "$folder" -j"$jobs"
  if [ "$qt" = ON ] && ! $dry && [ ! -x "$folder/app/qt/mrv2psd-gui" ]; then
    echo "package.sh: Qt 6 was not found, so there is no mrv2psd-gui; 'deb-cli' builds" \
         "the package without it" >&2
    exit 1
  fi
  run rm -f "$folder"/mrv2psd_*.deb
  run cpack --config "$folder/CPackConfig.cmake" -G DEB -B "$folder"
  # Every finding, down to the pedantic ones, is shown; errors and warnings fail.
  $dry || run lintian -I --pedantic --fail-on error,warning "$folder"/mrv2psd_*.deb
}

# The Windows programs, cross-built with mingw-w64 (once for both of their packages).
windows_built=false
windows() {
  $windows_built && return
  windows_built=true
  run scripts/install-deps.sh windows
  # libdeflate, cross-built from Debian's source into build-win (its options, one a line).
  local libdeflate=(-DLIBDEFLATE_INCLUDE_DIR=build-win/libdeflate
                    -DLIBDEFLATE_LIBRARY=build-win/libdeflate/libdeflate.a)
  echo "+ scripts/windows-libdeflate.sh build-win"
  if ! $dry; then
    local options
    options=$(scripts/windows-libdeflate.sh build-win)
    mapfile -t libdeflate <<<"$options"
  fi
  run cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DMRV2PSD_BUILD_TESTS=OFF "${libdeflate[@]}"
  run cmake --build build-win -j"$jobs"
}

for kind in "${kinds[@]}"; do
  case $kind in
    deb) deb build-package ON ;;
    deb-cli) deb build-package-cli OFF ;;
    zip)
      windows
      run cpack --config build-win/CPackConfig.cmake -G ZIP -B build-win
      ;;
    installer)
      windows
      run cmake --build build-win --target installer
      ;;
  esac
done
