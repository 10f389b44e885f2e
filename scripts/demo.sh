#!/usr/bin/env bash
# Demo: builds the host program and runs one update from the sample folder in a fresh sandbox.
# With a display the progress window shows; without one the progress lines go to the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then scripts/setup.sh demo; fi
. scripts/demo-common.sh

cmake --preset native >/dev/null
cmake --build --preset native --target zarnupdate zarncheck zarn_comserver_ok >/dev/null

sandbox="$(mktemp -d /tmp/zarnupdate-demo.XXXXXX)"
windows="$sandbox/windows"
server="$sandbox/server/ZarnDemo"
app="$sandbox/programme/ZarnDemo"
# A Windows directory has its Fonts folder; the font entry copies into it.
mkdir -p "$windows/Fonts"
cp examples/windows/ZarnLanguage_*.ini "$windows/"
make_update_folder "$server" "$app" build/native/bin/zarn_comserver_ok.so
write_version_file "$windows/ZarnVersionZarnDemo.ini" "$server"

echo "Sandbox: $sandbox"
echo "Checking the update folder first, as an admin would before any workstation runs it ..."
build/native/bin/zarncheck --windows "$windows" "$server"
echo "Running the update (Windows directory $windows) ..."
# A recording systemctl first on PATH: the sample asks for no shutdown, and a demo never
# reaches the real one.
mkdir -p "$sandbox/bin"
printf '#!/bin/sh\necho "systemctl $*" >> "%s/systemctl.log"\n' "$sandbox" > "$sandbox/bin/systemctl"
chmod +x "$sandbox/bin/systemctl"
WINDIR="$windows" PATH="$sandbox/bin:$PATH" build/native/bin/zarnupdate

echo
echo "=== What the update created (application folder and fonts):"
(cd "$sandbox" && find programme windows/Fonts -print 2>/dev/null | sort)
echo
echo "=== Logs in the update folder:"
show_file "$server/LogFile.txt"
show_file "$server/ErrorLog.txt"
command -v xdg-open >/dev/null ||
  echo "(Opening Liesmich.txt needs a document opener, xdg-open; without one that entry fails.)"
echo
echo "=== Version file afterwards:"
show_file "$windows/ZarnVersionZarnDemo.ini"
