#!/usr/bin/env bash
# Demo of the Windows build: runs ZarnUpdate.exe under Wine on Xvfb with the sample update and
# saves a screenshot of the progress window.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then scripts/setup.sh wine-demo; fi
. scripts/demo-common.sh

cmake --preset win32 >/dev/null
cmake --build --preset win32 --target zarnupdate zarn_comserver_ok >/dev/null

# A prefix of the demo's own, so its C:\windows holds only the demo's files.
export ZARN_WINEPREFIX="${ZARN_DEMO_WINEPREFIX:-$HOME/.cache/zarnupdate/wine32-demo}"
export WINEPREFIX="$(scripts/wineprefix.sh)" WINEARCH=win32 WINEDEBUG=-all
windows="$WINEPREFIX/drive_c/windows"
rm -f "$windows"/ZarnVersion*.ini "$windows"/ZarnLanguage_*.ini

sandbox="$(mktemp -d /tmp/zarnupdate-wine-demo.XXXXXX)"
server="$sandbox/server/ZarnDemo"
app="$sandbox/programme/ZarnDemo"
# Wine shows the whole file system as drive Z:.
to_windows() { echo "Z:${1//\//\\}"; }
cp examples/windows/ZarnLanguage_*.ini "$windows/"
make_update_folder "$server" "$(to_windows "$app")" build/win32/bin/zarn_comserver_ok.dll
write_version_file "$windows/ZarnVersionZarnDemo.ini" "$(to_windows "$server")"

display=":$(( 600 + RANDOM % 300 ))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
sleep 1

echo "Sandbox: $sandbox"
echo "Running ZarnUpdate.exe under Wine ..."
wine build/win32/bin/ZarnUpdate.exe &
run=$!
# The sample pauses 400 ms per entry: after about 3 s the bar is half way.
sleep 3
shot="$sandbox/progress-window.png"
# The window is 497 x 129 pixels at 96 DPI, centred on the 1024 x 768 screen; keep a margin.
import -display "$display" -window root -crop 517x149+253+309 +repage "$shot" || true
wait "$run" || true
echo "Screenshot of the progress window: $shot"
echo
echo "=== What the update created (application folder and fonts):"
(cd "$sandbox" && find programme -print | sort)
ls "$windows/Fonts/ZarnDemo.ttf" 2>/dev/null || true
echo
echo "=== Logs in the update folder:"
show_file "$server/LogFile.txt"
show_file "$server/ErrorLog.txt"
echo
echo "=== Version file afterwards:"
show_file "$windows/ZarnVersionZarnDemo.ini"
