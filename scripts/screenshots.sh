#!/usr/bin/env bash
# Renders every window state (progress at 0, 37 and 100 percent with a long progress text, the
# message view with a three-line message, the restart and the shutdown notice) under a private
# Xvfb, for the host build (FLTK) and the Windows build (GDI under Wine), and saves one PNG per
# state and build, cropped to the window, plus side-by-side comparisons. Prints the folder.
#   scripts/screenshots.sh [output folder]      (ZARN_SHOTS_DISPLAY picks the display number)
# Builds are taken from ZARN_NATIVE_BUILD / ZARN_WIN32_BUILD, else build/native, build/win32.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$(mktemp -d /tmp/zarn-screenshots.XXXXXX)}"
mkdir -p "$out"
native="${ZARN_NATIVE_BUILD:-$root/build/native}"
win32="${ZARN_WIN32_BUILD:-$root/build/win32}"

for build in "$native" "$win32"; do
  [ -d "$build" ] || { echo "no build in $build: build both presets first" >&2; exit 1; }
done
cmake --build "$native" --target windowshots >/dev/null
cmake --build "$win32" --target windowshots >/dev/null

display=":${ZARN_SHOTS_DISPLAY:-$(( 600 + RANDOM % 300 ))}"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export WINEPREFIX="${ZARN_WINEPREFIX:-$HOME/.cache/zarnupdate/wine32}"
export DISPLAY="$display" WINEARCH=win32 WINEDEBUG=-all
cleanup() { kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$root/scripts/wineprefix.sh" >/dev/null

states=(progress0 progress37 progress100 message reboot shutdown)
status=0
for state in "${states[@]}"; do
  python3 "$root/tests/windowshots/check_window.py" --exe "$native/bin/windowshots" \
    --state "$state" --save "$out/native-$state.png" >"$out/native-$state.txt" || status=1
  python3 "$root/tests/windowshots/check_window.py" --exe "$win32/bin/windowshots.exe" \
    --runner "$root/scripts/wine-run.sh" --state "$state" --save "$out/win32-$state.png" \
    >"$out/win32-$state.txt" || status=1
  if [ -f "$out/native-$state.png" ] && [ -f "$out/win32-$state.png" ]; then
    # Host build above, Windows build below.
    convert "$out/native-$state.png" "$out/win32-$state.png" -background white -splice 0x4 \
      -append "$out/compare-$state.png"
  fi
done
grep -H "FAIL" "$out"/*.txt || true
echo "$out"
exit "$status"
