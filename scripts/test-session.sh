#!/usr/bin/env bash
# The test session that CTest sets up before the tests and tears down after them (fixtures):
#   test-session.sh start STATE_DIR DISPLAY [wine]
#   test-session.sh stop  STATE_DIR DISPLAY [wine]
# start: an Xvfb on DISPLAY (unless one already answers there), and for the Windows build the
# Wine prefix and a resident wineserver warmed up on that display. stop: ends what start began,
# so nothing is left running. Every child's output goes to /dev/null or a file: CTest waits for
# the pipes of a test to close, and Xvfb or Wine's services would otherwise hold them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
action="$1" state="$2" display="$3" wine="${4:-}"
mkdir -p "$state"
export DISPLAY="$display"

display_answers() { xdpyinfo -display "$display" >/dev/null 2>&1; }

wine_env() {
  export WINEPREFIX="${ZARN_WINEPREFIX:-$HOME/.cache/zarnupdate/wine32}" WINEARCH=win32
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

start() {
  if ! display_answers; then
    # A lock file left by a killed Xvfb would make the new one refuse the number.
    rm -f "/tmp/.X${display#:}-lock"
    # -noreset: by default the server resets whenever its last client leaves, and a test that
    # connects in that moment is refused.
    setsid Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset \
      </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    local up=""
    # A busy machine can take seconds to bring Xvfb up.
    for _ in $(seq 300); do
      if display_answers; then up=1; break; fi
      sleep 0.1
    done
    [ -n "$up" ] || { echo "Xvfb did not start on $display"; cat "$state/xvfb.log"; exit 1; }
  fi
  if [ -n "$wine" ]; then
    wine_env
    "$here/wineprefix.sh" >/dev/null
    # A server left from test discovery or an earlier run has its desktop on another display.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    # Resident: about three seconds saved per Windows test process.
    wineserver -p </dev/null >/dev/null 2>&1
    # The first Wine process starts the prefix's services and desktop, which outlive it.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
  echo "test session on $display${wine:+ with Wine prefix $WINEPREFIX}"
}

stop() {
  if [ -n "$wine" ]; then
    wine_env
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid"
  fi
  echo "test session on $display ended"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop STATE_DIR DISPLAY [wine]" >&2; exit 2 ;;
esac
