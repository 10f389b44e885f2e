#!/usr/bin/env bash
# Runs each fuzz target for a bounded time on its seed corpus. Used by fuzz-short.sh and
# fuzz-long.sh; usage: fuzz-run.sh SECONDS_PER_TARGET [TARGET...]
# The seed corpus (tests/fuzz/corpus/<target>) is only read: new inputs go to a working corpus in
# the build folder, findings (crash-*, leak-*, timeout-*, oom-*) to <build>/artifacts/<target>/.
# Exits non-zero only when a target reports a finding or cannot be built.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
seconds="${1:?seconds per target}"
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(profile_fuzzer descriptor_fuzzer font_name_fuzzer trust_fuzzer)

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; fuzzing skipped (scripts/setup.sh installs it)"
  exit 0
fi
if ! build="$(scripts/fuzz-build.sh | tail -n 1)"; then
  echo "fuzz: the fuzz targets do not build" >&2
  exit 1
fi

# Each target runs in a folder of its own with a private TMPDIR, so parallel runs and other
# users of /tmp never meet. The profile writes flush to disk (fsync); on a memory file system
# (/dev/shm) that costs nothing and the targets run many times faster.
shm=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm="$(mktemp -d /dev/shm/zarn-fuzz-XXXXXX)"
  trap 'rm -rf "$shm"' EXIT
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
pids=()
for target in "${targets[@]}"; do
  work="$build/run/$target"
  artifacts="$build/artifacts/$target"
  tmp="${shm:-$work}/tmp-$target"
  # A descriptor is read some hundred times per input, so its inputs stay short (a line still
  # runs well past the 299 characters a read keeps); profile files may be longer.
  max_len=16384
  [ "$target" = descriptor_fuzzer ] && max_len=4096
  mkdir -p "$work/corpus" "$tmp" "$artifacts"
  (
    cd "$work"
    TMPDIR="$tmp" "$build/$target" \
      -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$work/corpus" "$root/tests/fuzz/corpus/$target" >"$work/log.txt" 2>&1
    rc=$?
    stats="$(grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' \
      "$work/log.txt" | tr '\n' ' ')"
    cov="$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$work/log.txt" | tail -n 1)"
    if [ "$rc" -eq 0 ]; then
      echo "fuzz: $target ok for ${seconds}s: $stats"
      echo "fuzz: $target last status: $cov"
    else
      echo "fuzz: $target FOUND A PROBLEM (exit $rc); log: $work/log.txt" >&2
      grep -E 'invariant broken|\*\*\*|ERROR: (Address|Undefined|libFuzzer|LeakSanitizer)|runtime error|SUMMARY|Test unit written' \
        "$work/log.txt" | head -n 20 >&2
      exit 1
    fi
  ) &
  pids+=($!)
  # Short runs go one after the other on a shared machine; long runs may go side by side.
  if [ -z "${ZARN_FUZZ_PARALLEL:-}" ]; then
    wait "${pids[-1]}" || status=1
    pids=()
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit "$status"
