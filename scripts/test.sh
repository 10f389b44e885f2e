#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test of both builds: the host
# tests natively, the Windows tests under a 32-bit Wine prefix, windows under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then
  scripts/setup.sh
fi

jobs="$(nproc)"
for preset in native win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# One display for every window the tests open, the Wine ones included.
if [ -z "${ZARN_KEEP_DISPLAY:-}" ]; then
  display=":$(( 90 + RANDOM % 500 ))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
fi

export WINEPREFIX="$(scripts/wineprefix.sh)"
export WINEARCH=win32 WINEDEBUG=-all
# A resident wineserver saves about three seconds per Windows test process. One left from an
# earlier run would keep its desktop on that run's display, so it is ended first.
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 &
# The first Wine process of a server starts the prefix's services and desktop, which inherit its
# output and outlive it; started here they hold /dev/null, not a pipe CTest waits on.
wine cmd /c exit >/dev/null 2>&1 || true

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

status=0
ctest --preset native -j "$jobs" || status=1
# The Windows tests share one Wine prefix (and its C:\windows); tests that need it alone hold
# a resource lock.
ctest --preset win32 -j "$jobs" || status=1

if [ -x scripts/fuzz-short.sh ]; then
  scripts/fuzz-short.sh || status=1
fi
exit "$status"
