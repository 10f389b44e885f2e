#!/usr/bin/env bash
# Runs a Windows test program under the project's Wine prefix (CMake's cross-compiling emulator).
export WINEPREFIX="${ZARN_WINEPREFIX:-$HOME/.cache/zarnupdate/wine32}"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
