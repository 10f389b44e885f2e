#!/usr/bin/env bash
# Demo: builds the host program and runs it on a fresh sandbox Windows directory.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then scripts/setup.sh; fi
cmake --preset native >/dev/null
cmake --build --preset native --target zarnupdate
sandbox="$(mktemp -d /tmp/zarnupdate-demo.XXXXXX)"
mkdir -p "$sandbox/windows"
echo "Windows directory: $sandbox/windows"
WINDIR="$sandbox/windows" build/native/bin/zarnupdate
echo "Run finished. Contents of the Windows directory:"
find "$sandbox" | sort
