#!/usr/bin/env bash
# Installs what a purpose needs on a Debian machine (run as root). Cheap when all is there
# already: it only calls apt-get when a package is missing.
#   scripts/setup.sh demo        the host build's demo: compiler, CMake, FLTK and fontconfig
#   scripts/setup.sh wine-demo   the Windows build's demo: mingw-w64, 32-bit Wine, Xvfb
#   scripts/setup.sh test        every build and test (the default): all of the above and the
#                                test tools (Xvfb, ImageMagick, clang for fuzzing, Chromium)
# Several purposes may be given at once.
set -euo pipefail

# Configuring either preset: CMake with Ninja, GoogleTest's sources, Python for test scripts.
configure=(cmake ninja-build g++ googletest python3)
# The host build: its window toolkit module (FLTK), fontconfig for fonts, libcrypto.
host=(pkg-config libfltk1.3-dev libfontconfig-dev fontconfig fonts-dejavu-core
  libssl-dev)  # the hash and signature stand-ins (libcrypto)
# The Windows build and Wine to run it (wine32 needs the i386 architecture).
windows=(g++-mingw-w64-i686-posix wine wine32:i386)
# A display of its own and screenshots of it.
display=(xvfb xauth x11-utils imagemagick)
# Only the tests, the fuzz targets and the benchmarks.
tests=(libgtest-dev libbenchmark-dev clang libclang-rt-dev
  chromium  # the report page's screenshot test
  osslsigncode openssl)  # signing the Windows exes, and its test's throw-away certificate

purposes=("$@")
[ ${#purposes[@]} -gt 0 ] || purposes=(test)
packages=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    demo) packages+=("${configure[@]}" "${host[@]}") ;;
    wine-demo) packages+=("${configure[@]}" "${windows[@]}" "${display[@]}") ;;
    test) packages+=("${configure[@]}" "${host[@]}" "${windows[@]}" "${display[@]}" "${tests[@]}") ;;
    *)
      echo "setup: unknown purpose '$purpose' (demo, wine-demo or test)" >&2
      exit 2
      ;;
  esac
done

missing=()
need_update=
for p in "${packages[@]}"; do
  if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    need_update=1
  fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # Listed once, though two purposes may name it.
    [[ " ${missing[*]:-} " == *" $p "* ]] || missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ] || [ -n "$need_update" ]; then
  echo "setup: installing ${missing[*]:-(package lists)}"
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi
