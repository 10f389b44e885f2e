#!/usr/bin/env bash
# Builds the benchmarks (Release, apart from the normal build) and prints each figure as a ratio
# to its baseline measured in the same run:
#   - profile reads against open-read-close of the same file,
#   - the run with nothing to do (1000 clients) against 2 000 open-read-close cycles (one per
#     file), and its peak memory,
#   - the run against a slow share (2 ms per file-system call under the update folders): ten
#     clients with nothing to do and one pending update of 30 copies, with their calls against
#     the floor; with ZARN_BENCH_BEFORE=COMMIT also the same bench built from that commit's tree,
#     for the figures before a change,
#   - CopyFileA of a 1 GiB file against cp,
#   - the report tool over a 100 MB log against wc -l, and its peak memory,
#   - a signed 200 MB update against the same update unsigned, on the host and under Wine,
#   - the Windows executable's size and its start under Wine against a do-nothing executable.
# Settings: ZARN_BENCH_BUILD_DIR (build/bench), ZARN_BENCH_COPY_MIB (1024), ZARN_BENCH_ROUNDS,
# ZARN_WINEPREFIX (the Wine prefix, as for the tests), ZARN_BENCH_REPORT_MIB (100),
# ZARN_BENCH_BEFORE (a commit), ZARN_BENCH_SKIP="profile noop slow copy report wine signed" to
# leave parts out, ZARN_BENCH_SIGNED_ROUNDS (3).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="${ZARN_BENCH_BUILD_DIR:-$root/build/bench}"
copy_mib="${ZARN_BENCH_COPY_MIB:-1024}"
rounds="${ZARN_BENCH_ROUNDS:-9}"
skip=" ${ZARN_BENCH_SKIP:-} "
jobs="${ZARN_JOBS:-2}"

echo "== build (Release) in $out" >&2
cmake -S bench -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/native" -j "$jobs" >&2
before="${ZARN_BENCH_BEFORE:-}"
if [[ -n "$before" ]] && [[ "$skip" != *" noop "* || "$skip" != *" slow "* ]]; then
  # The earlier tree as committed, with today's benchmarks: the same bench over the old program.
  before_src="$out/before-src"
  rm -rf "$before_src"
  mkdir -p "$before_src"
  git archive "$before" | tar -x -C "$before_src"
  rm -rf "$before_src/bench"
  cp -r bench "$before_src/bench"
  cmake -S "$before_src/bench" -B "$out/before" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$out/before" -j "$jobs" --target slow_share_bench zarnupdate >&2
fi
if [[ "$skip" != *" wine "* ]]; then
  cmake -S bench -B "$out/win32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$out/win32" -j "$jobs" --target zarnupdate nothing imports_only >&2
fi

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -r)"
echo
if [[ "$skip" != *" profile "* ]]; then
  echo "-- profile reads"
  "$out/native/profile_bench" "$rounds"
fi
if [[ "$skip" != *" noop "* ]]; then
  echo
  echo "-- the run with nothing to do"
  "$out/native/noop_bench" "$out/native/bin/zarnupdate" "$rounds" 1000
  if [[ -n "$before" ]]; then
    echo "   before, the program built from $before:"
    "$out/native/noop_bench" "$out/before/bin/zarnupdate" "$rounds" 1000
  fi
fi
if [[ "$skip" != *" slow "* ]]; then
  echo
  echo "-- the run against a slow share"
  "$out/native/slow_share_bench" 3 2
  if [[ -n "$before" ]]; then
    echo "   before, built from $before:"
    "$out/before/slow_share_bench" 3 2
  fi
fi
if [[ "$skip" != *" signed "* ]]; then
  echo
  echo "-- a signed update against the same update unsigned (20 files of 10 MB)"
  python3 bench/signed_bench.py "$out/native/bin/zarnupdate" "${ZARN_BENCH_SIGNED_ROUNDS:-3}"
fi
if [[ "$skip" != *" copy "* ]]; then
  echo
  echo "-- copying"
  "$out/native/copy_bench" "$copy_mib" 5
fi
if [[ "$skip" != *" report "* ]]; then
  echo
  echo "-- the report over a large log"
  "$out/native/report_bench" "$out/native/bin/zarnreport" "$rounds" "${ZARN_BENCH_REPORT_MIB:-100}"
fi
if [[ "$skip" != *" wine "* ]]; then
  echo
  echo "-- the Windows executable"
  exe="$out/win32/bin/ZarnUpdate.exe"
  nothing="$out/win32/nothing.exe"
  imports="$out/win32/imports_only.exe"
  strip_dir="$(mktemp -d)"
  trap 'rm -rf "$strip_dir"' EXIT
  for f in "$exe" "$nothing"; do
    cp "$f" "$strip_dir/$(basename "$f")"
    i686-w64-mingw32-strip "$strip_dir/$(basename "$f")"
  done
  size="$(stat -c %s "$exe")"
  base="$(stat -c %s "$nothing")"
  ssize="$(stat -c %s "$strip_dir/$(basename "$exe")")"
  sbase="$(stat -c %s "$strip_dir/$(basename "$nothing")")"
  awk -v a="$size" -v b="$base" -v c="$ssize" -v d="$sbase" 'BEGIN {
    printf "%-34s %12d B   baseline %12d B   ratio %6.1f  (as built)\n", "ZarnUpdate.exe size", a, b, a / b
    printf "%-34s %12d B   baseline %12d B   ratio %6.1f\n", "ZarnUpdate.exe size, stripped", c, d, c / d }'

  export WINEPREFIX="${ZARN_WINEPREFIX:-$HOME/.cache/zarnupdate/wine32}"
  export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  scripts/wineprefix.sh >/dev/null
  # A resident server (it ends itself 30 s after the last program) so every start is alike.
  wineserver -p30 >/dev/null 2>&1 || true
  if compgen -G "$WINEPREFIX/drive_c/windows/[Zz]arn[Vv]ersion*.ini" >/dev/null; then
    echo "bench: $WINEPREFIX has version files in C:\\windows; the run would not be a no-op" >&2
    exit 1
  fi
  "$out/native/compare_commands" "no-op run under Wine" "$rounds" wine "$exe" -- wine "$nothing"
  "$out/native/compare_commands" "no-op run vs same imports" "$rounds" wine "$exe" -- \
    wine "$imports"
  if [[ "$skip" != *" signed "* ]]; then
    python3 bench/signed_bench.py "$exe" "${ZARN_BENCH_SIGNED_ROUNDS:-3}" --wine
  fi
fi
