#!/usr/bin/env bash
# Builds the Debian package from a finished build folder, unpacks it into a throwaway root
# (dpkg -x: no container, nothing installed on this machine) and runs what it installed:
# mrv2psd converts an example, mrv2psd-gui answers --version, the man page renders; the
# control data names the version, the dependencies and the scripts that refresh the desktop's
# databases; the file managers' items pass the selection as one drop; lintian passes it.
# Usage: scripts/package-test.sh BUILD_DIR   (run by CTest)
case ${1:-} in -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/mrv2psd-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/mrv2psd_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"

fail() { echo "FAIL: $*" >&2; exit 1; }
for file in usr/bin/mrv2psd usr/share/man/man1/mrv2psd.1.gz \
            usr/share/doc/mrv2psd/copyright usr/share/doc/mrv2psd/changelog.gz \
            usr/share/bash-completion/completions/mrv2psd; do
  test -e "$work/root/$file" || fail "missing /$file"
done
# The package's version is the one in project() (tests/scripts/version-test.py checks the rest).
version=$(sed -n 's/^project(MRV2PSD VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libc6' <<<"$depends" || fail "no library dependencies (dpkg-shlibdeps)"
grep -q 'update-mime-database' "$work/control/postinst" || fail "postinst refreshes no MIME database"
grep -q 'update-desktop-database' "$work/control/postinst" || fail "postinst refreshes no desktop database"
sh -n "$work/control/postinst" && sh -n "$work/control/postrm"

# The installed command line, run from the throwaway root.
cp "$source_dir/examples/sprites.mrv" "$work/"
"$work/root/usr/bin/mrv2psd" -v "$work/sprites.mrv"
test -s "$work/sprites.psd" || fail "the packaged mrv2psd wrote nothing"
"$work/root/usr/bin/mrv2psd" --version
MANWIDTH=80 man -l "$work/root/usr/share/man/man1/mrv2psd.1.gz" 2>/dev/null | grep -q -- '--output-dir' \
  || fail "the man page does not render"

if [ -x "$build/app/qt/mrv2psd-gui" ]; then
  for file in usr/bin/mrv2psd-gui usr/share/applications/mrv2psd-gui.desktop \
              usr/share/mime/packages/mrv2psd-gui.xml \
              usr/share/icons/hicolor/48x48/apps/mrv2psd-gui.png usr/share/man/man1/mrv2psd-gui.1.gz \
              usr/share/kio/servicemenus/mrv2psd-gui.desktop \
              usr/share/nautilus-python/extensions/mrv2psd-gui.py \
              usr/share/Thunar/sendto/mrv2psd-gui.desktop; do
    test -e "$work/root/$file" || fail "missing /$file"
  done
  grep -q 'libqt6widgets6' <<<"$depends" || fail "no Qt among the dependencies"
  grep -q 'qt6-qpa-plugins' <<<"$depends" || fail "no Qt platform plugins among the dependencies"
  grep -q 'fonts-noto-cjk' <<<"$depends" || fail "no Japanese font among the dependencies"
  "$work/root/usr/bin/mrv2psd-gui" --version
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$work/root/usr/share/applications/mrv2psd-gui.desktop" \
      "$work/root/usr/share/Thunar/sendto/mrv2psd-gui.desktop"
  fi
  # Dolphin's "PSDに変換" on .mrv files hands the whole selection to the dialog as one drop.
  menu="$work/root/usr/share/kio/servicemenus/mrv2psd-gui.desktop"
  grep -qx 'MimeType=application/x-mrv;' "$menu" || fail "the service menu is not for .mrv files"
  grep -qx 'Name=PSDに変換' "$menu" || fail "the service menu's item is not named PSDに変換"
  grep -qx 'Exec=mrv2psd-gui -- %F' "$menu" || fail "the service menu does not pass the selection"
  # Thunar's "Send To" entry the same; Nautilus's extension needs nautilus-python.
  sendto="$work/root/usr/share/Thunar/sendto/mrv2psd-gui.desktop"
  grep -qx 'MimeType=application/x-mrv;' "$sendto" || fail "Thunar's entry is not for .mrv files"
  grep -qx 'Name=PSDに変換' "$sendto" || fail "Thunar's entry is not named PSDに変換"
  grep -qx 'Exec=mrv2psd-gui -- %F' "$sendto" || fail "Thunar's entry does not pass the selection"
  suggests=$(dpkg-deb -f "$deb" Suggests)
  grep -q 'python3-nautilus' <<<"$suggests" || fail "nautilus-python is not suggested"
  python3 "$source_dir/tests/scripts/nautilus-extension-test.py" \
    "$work/root/usr/share/nautilus-python/extensions/mrv2psd-gui.py" >/dev/null \
    || fail "the packaged Nautilus extension"
else
  if grep -q 'fonts-noto-cjk\|qt6-qpa-plugins' <<<"$depends"; then
    fail "a package without the dialog depends on Qt's plugins or a Japanese font"
  fi
fi
# What Debian asks of a package: lintian finds no error and no warning.
command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps.sh test installs it)"
lintian --fail-on error,warning "$deb" || fail "lintian"
echo "package ok"
