#!/usr/bin/env bash
# Builds the fuzz targets and runs each briefly on its corpus (30 s each unless
# ZARN_FUZZ_SECONDS says otherwise). Called by scripts/test.sh; non-zero only on a finding.
set -uo pipefail
exec "$(dirname "$0")/fuzz-run.sh" "${ZARN_FUZZ_SECONDS:-30}" "$@"
