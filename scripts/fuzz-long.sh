#!/usr/bin/env bash
# Builds the fuzz targets and runs each for at least ten minutes (ZARN_FUZZ_SECONDS, 600 by
# default, never less), both side by side when ZARN_FUZZ_PARALLEL is set.
set -uo pipefail
seconds="${ZARN_FUZZ_SECONDS:-600}"
[ "$seconds" -ge 600 ] || seconds=600
exec "$(dirname "$0")/fuzz-run.sh" "$seconds" "$@"
