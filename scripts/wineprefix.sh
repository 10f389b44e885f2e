#!/usr/bin/env bash
# Creates the 32-bit Wine prefix the Windows tests run in, once per machine. Prints its path.
set -euo pipefail
export WINEPREFIX="${ZARN_WINEPREFIX:-$HOME/.cache/zarnupdate/wine32}"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
echo "$WINEPREFIX"
