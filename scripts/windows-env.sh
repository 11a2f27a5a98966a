#!/usr/bin/env bash
# Sourced by the windows-*.sh scripts: the Japanese locale (code page 932 in wine) in a folder
# of our own, and a wine prefix created under it. Sets LOCPATH, LANG, LC_ALL, WINEPREFIX,
# WINEDEBUG and WINEDLLOVERRIDES. Call windows_env_prepare PREFIX [GRAPHICS] once before use
# and windows_env_stop at the end; GRAPHICS is "null" (no display needed, the default) or "x11".
windows_env_root=${MRV2PSD_WINDOWS_ENV:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-win-env}

windows_env_prepare() {
  local prefix=$1 graphics=${2:-null}
  mkdir -p "$windows_env_root/locale"
  if [ ! -e "$windows_env_root/locale/ja_JP.UTF-8/LC_CTYPE" ]; then
    localedef -i ja_JP -f UTF-8 "$windows_env_root/locale/ja_JP.UTF-8"
  fi
  export LOCPATH=$windows_env_root/locale
  # bash itself cannot see the locale in LOCPATH and would warn about it; its children can.
  { export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8; } 2>/dev/null
  export WINEPREFIX=$windows_env_root/$prefix WINEDEBUG=-all
  # No Mono or Gecko download prompts: the programs need neither.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # A server that stays up, started before any wine program: every later wine process (the
  # tests, and gtest's test discovery at build time) finds it ready, and none can hang on a
  # server shutting down. Fails harmlessly when one runs already; windows_env_stop ends it.
  mkdir -p "$WINEPREFIX"
  wineserver -p 2>/dev/null || true
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    echo "creating wine prefix $WINEPREFIX"
    DISPLAY= wineboot -i >/dev/null 2>&1 || true
  fi
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f >/dev/null
  # The dialogs ask for "MS UI Gothic"; a free Japanese font stands in for it.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /d 'Noto Sans CJK JP' \
    /f >/dev/null
}

windows_env_stop() {
  wineserver -k 2>/dev/null || true
}
