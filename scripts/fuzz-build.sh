#!/usr/bin/env bash
# Builds the fuzz targets (profile_fuzzer, descriptor_fuzzer, font_name_fuzzer, trust_fuzzer)
# with clang, libFuzzer and the address and undefined-behaviour sanitizers, apart from the normal
# build.
# Build folder: $ZARN_FUZZ_BUILD_DIR, else build/fuzz. Prints the folder on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="${ZARN_FUZZ_BUILD_DIR:-$root/build/fuzz}"

for tool in clang clang++ cmake ninja; do
  if ! command -v "$tool" >/dev/null; then
    echo "fuzz-build: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 2
  fi
done

jobs="${ZARN_JOBS:-2}"
cmake -S tests/fuzz/project -B "$out" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -j "$jobs" --target profile_fuzzer descriptor_fuzzer font_name_fuzzer trust_fuzzer >&2
echo "$out"
