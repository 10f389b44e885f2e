# Shared by the demo scripts: lays out a sandbox with a Windows directory, an update folder
# copied from examples/ and an application folder, and prints what a run left behind.

# make_update_folder DIR APPPATH COMSERVER: copies the sample update and points it at APPPATH.
make_update_folder() {
  local dir="$1" app="$2" comserver="$3"
  mkdir -p "$dir"
  cp examples/update/* "$dir/"
  cp "$comserver" "$dir/ZarnDemoCtl.dll"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$dir/ZarnDemo.ttf"
  # The sample names a Windows folder; the demo installs into its sandbox instead.
  python3 - "$dir/Update.ini" "$app" <<'PY'
import sys
path, app = sys.argv[1], sys.argv[2]
text = open(path, 'rb').read().decode('cp1252')
text = text.replace('AppPath=C:\\Programme\\ZarnDemo', 'AppPath=' + app)
open(path, 'wb').write(text.encode('cp1252'))
PY
}

# write_version_file FILE SERVERPATH
write_version_file() {
  printf '[Update]\r\nServerpath=%s\r\nClientversion=1\r\nLanguage=DE\r\n' "$2" > "$1"
}

show_file() {
  echo "--- $1"
  if [ -f "$1" ]; then iconv -f WINDOWS-1252 -t UTF-8 "$1" | tr -d '\r'; else echo "(none)"; fi
}
