#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian machine (run as root). Cheap when all is
# there already: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686-posix
  libfltk1.3-dev libfontconfig-dev fontconfig fonts-dejavu-core
  xvfb xauth x11-utils imagemagick
  python3 clang libclang-rt-dev
  wine wine32:i386
  chromium  # the report page's screenshot test
  libssl-dev openssl  # the host's hashes and signatures (libcrypto); the signing tests
)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  echo "setup: installing ${missing[*]:-(package lists)}"
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi
