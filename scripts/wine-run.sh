#!/usr/bin/env bash
# Runs a Windows test program under the project's Wine prefix (CMake's cross-compiling emulator).
export WINEPREFIX="${ZARN_WINEPREFIX:-$HOME/.cache/zarnupdate/wine32}"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# CTest lists the tests of a suite before any fixture has run: the prefix may not exist yet, and
# the first Wine process of a server starts services that inherit its output and outlive it, so
# CTest would wait on them. Listing makes the prefix and starts a short-lived server first.
for arg in "$@"; do
  if [ "$arg" = --gtest_list_tests ]; then
    "$(dirname "$0")/wineprefix.sh" >/dev/null
    wineserver -p 10 </dev/null >/dev/null 2>&1 || true
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    break
  fi
done
# Each test process (and the programs it starts) keeps spooled log lines in a folder of its own,
# so that tests running side by side never deliver or move each other's lines.
state="$(mktemp -d /tmp/zarn-wine-state.XXXXXX)"
export ZARN_STATE_DIR="Z:${state//\//\\}"
wine "$@"
status=$?
rm -rf "$state"
exit "$status"
