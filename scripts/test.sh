#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test of both builds: the host
# tests natively, the Windows tests under a 32-bit Wine prefix, windows under Xvfb. The display,
# the Wine prefixes and the resident wineserver are CTest fixtures: the presets alone do the same.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then
  scripts/setup.sh test
fi

jobs="$(nproc)"
for preset in native win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

status=0
ctest --preset native -j "$jobs" || status=1
ctest --preset win32 -j "$jobs" || status=1

if [ -x scripts/fuzz-short.sh ]; then
  scripts/fuzz-short.sh || status=1
fi
exit "$status"
