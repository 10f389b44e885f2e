#!/usr/bin/env bash
# Signs the Windows build's three programs (ZarnUpdate.exe, ZarnCheck.exe, ZarnReport.exe) with
# Authenticode, in place, with Debian's osslsigncode. Run it after the build, as the last step:
# any change to a signed exe (a new strip, a resource edit) breaks its signature. The exes stay
# the stripped ones the build made, and ZarnUpdate.exe keeps its debug link: the signature is
# appended behind the sections and the .debug file beside the exe is not touched.
#
#   scripts/sign-exes.sh [OPTIONS] CERT KEY [TIMESTAMP_URL]
#   scripts/sign-exes.sh [OPTIONS] --pkcs12 FILE [TIMESTAMP_URL]
#
#   CERT           the code-signing certificate, with its chain (PEM or DER; .spc works too)
#   KEY            its private key (PEM or DER)
#   --pkcs12 FILE  certificate, chain and key in one .pfx/.p12 file instead of CERT and KEY
#   TIMESTAMP_URL  an RFC 3161 time-stamp server, so that the signature stays valid after the
#                  certificate expires; without it the signature ends with the certificate
#   --pass-file F  the key's password, read from the file F (never given on the command line,
#                  where every user of the machine could read it)
#   --bin DIR      the folder of the exes (default: build/win32/bin of this checkout)
#   --description TEXT  the program name shown in Windows' prompts (default: ZarnUpdate)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

usage() {
  sed -n '8,19p' "$0" >&2
  exit 2
}

bin="$here/../build/win32/bin"
pass_file=""
pkcs12=""
description="ZarnUpdate"
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) [ $# -ge 2 ] || usage; bin="$2"; shift 2 ;;
    --pass-file) [ $# -ge 2 ] || usage; pass_file="$2"; shift 2 ;;
    --pkcs12) [ $# -ge 2 ] || usage; pkcs12="$2"; shift 2 ;;
    --description) [ $# -ge 2 ] || usage; description="$2"; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "sign-exes: unknown option $1" >&2; usage ;;
    *) positional+=("$1"); shift ;;
  esac
done

key_args=()
if [ -n "$pkcs12" ]; then
  [ ${#positional[@]} -le 1 ] || usage
  key_args=(-pkcs12 "$pkcs12")
  timestamp="${positional[0]:-}"
else
  [ ${#positional[@]} -ge 2 ] && [ ${#positional[@]} -le 3 ] || usage
  key_args=(-certs "${positional[0]}" -key "${positional[1]}")
  timestamp="${positional[2]:-}"
fi
[ -z "$pass_file" ] || key_args+=(-readpass "$pass_file")
timestamp_args=()
[ -z "$timestamp" ] || timestamp_args=(-ts "$timestamp")

command -v osslsigncode >/dev/null || {
  echo "sign-exes: osslsigncode is missing (apt-get install osslsigncode)" >&2
  exit 1
}

for exe in ZarnUpdate.exe ZarnCheck.exe ZarnReport.exe; do
  file="$bin/$exe"
  [ -f "$file" ] || { echo "sign-exes: $file is missing: build the win32 preset first" >&2; exit 1; }
  signed="$file.signing"
  rm -f "$signed"
  # SHA-256, which every supported Windows takes; an exe signed before is signed anew.
  if ! osslsigncode sign "${key_args[@]}" -h sha256 -n "$description" "${timestamp_args[@]}" \
      -in "$file" -out "$signed" >"$signed.log" 2>&1; then
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    echo "sign-exes: could not sign $file" >&2
    exit 1
  fi
  rm -f "$signed.log"
  chmod --reference="$file" "$signed"
  # Replaced in one step, so a failure never leaves half a file under the exe's name.
  mv -f "$signed" "$file"
  echo "signed $file"
done
