#!/usr/bin/env python3
"""The signing round trip of the Windows build's three programs.

A throw-away certificate and an encrypted key are made on the fly with openssl (in a scratch
folder, removed afterwards; nothing of it is ever kept). Copies of ZarnUpdate.exe, ZarnCheck.exe
and ZarnReport.exe are signed by scripts/sign-exes.sh, and each signature is verified with
osslsigncode against that certificate, and must fail against another one. The signed
ZarnUpdate.exe must still be the stripped exe with a debug link whose checksum matches the
.debug file beside it, and must still install an update under Wine. The signed ZarnCheck.exe
then checks an update folder that copies a signed and an unsigned program: only the unsigned one
is reported. No time-stamp server is asked: the test needs no network.
"""
import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

PROGRAMS = ["ZarnUpdate.exe", "ZarnCheck.exe", "ZarnReport.exe"]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what)


def run(args, **kwargs):
    """Runs a program from its argument vector (no shell); its output comes back as text."""
    return subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace", **kwargs)


def make_certificate(folder, name, password_file=None):
    """A self-signed code-signing certificate valid for two days, and its key."""
    cert = os.path.join(folder, name + ".crt.pem")
    key = os.path.join(folder, name + ".key.pem")
    args = ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-days", "2",
            "-subj", "/CN=ZarnUpdate throw-away test signer " + name,
            "-addext", "extendedKeyUsage=codeSigning",
            "-addext", "keyUsage=critical,digitalSignature",
            "-keyout", key, "-out", cert]
    args += ["-passout", "file:" + password_file] if password_file else ["-noenc"]
    result = run(args)
    if result.returncode != 0:
        raise Failure("openssl could not make a certificate:\n" + result.stdout)
    return cert, key


def verify(exe, ca_file):
    result = run(["osslsigncode", "verify", "-in", exe, "-CAfile", ca_file])
    return result.returncode == 0 and "Signature verification: ok" in result.stdout, result.stdout


def section(objcopy, exe, name, folder):
    """The bytes of one section of a PE file, or None when it has none of that name."""
    out = os.path.join(folder, "section.bin")
    if os.path.exists(out):
        os.remove(out)
    result = run([objcopy, "--dump-section", name + "=" + out, exe, os.path.join(folder, "x.tmp")])
    if result.returncode != 0 or not os.path.exists(out):
        return None
    with open(out, "rb") as f:
        return f.read()


def section_names(objdump, exe):
    result = run([objdump, "-h", exe])
    if result.returncode != 0:
        raise Failure("objdump cannot read " + exe + ":\n" + result.stdout)
    names = []
    for line in result.stdout.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0].isdigit():
            names.append(fields[1])
    return names


def check_debug_link(objcopy, objdump, exe, folder):
    names = section_names(objdump, exe)
    check(not any(n.startswith(".debug") for n in names),
          "the signed %s is still stripped (sections: %s)" % (os.path.basename(exe), names))
    link = section(objcopy, exe, ".gnu_debuglink", folder)
    check(link is not None, "the signed exe keeps its .gnu_debuglink section")
    # The file name, NUL, padding to four bytes, then the CRC-32 of the .debug file.
    name = link[:link.index(b"\0")].decode()
    (crc,) = struct.unpack("<I", link[-4:])
    check(name == os.path.basename(exe) + ".debug", "the debug link names " + name)
    with open(os.path.join(os.path.dirname(exe), name), "rb") as f:
        actual = zlib.crc32(f.read()) & 0xFFFFFFFF
    check(crc == actual, "the debug link's checksum matches the .debug file (%08x)" % crc)


def windows_path(unix_path):
    return "Z:" + unix_path.replace("/", "\\")


def wine_windir():
    prefix = os.environ.get("ZARN_WINEPREFIX",
                            os.path.expanduser("~/.cache/zarnupdate/wine32"))
    return os.path.join(prefix, "drive_c", "windows")


def check_update_runs(wine, exe, scratch):
    """The signed exe installs a one-file update in the prefix's Windows directory."""
    windir = wine_windir()
    check(os.path.isdir(windir), "the Wine prefix's Windows directory exists: " + windir)
    server = os.path.join(scratch, "server")
    app = os.path.join(scratch, "app")
    os.makedirs(server)
    os.makedirs(app)
    with open(os.path.join(server, "Tool.txt"), "wb") as f:
        f.write(b"tool v2\r\n")
    with open(os.path.join(server, "Update.ini"), "wb") as f:
        f.write(("[Update]\r\nUpdateVersion=2\r\nAppPath=%s\r\nCopyFiles=1\r\nWriteLogfile=true\r\n"
                 "[CopyFiles]\r\n1=%%apppath%%\\Tool.txt\r\n" % windows_path(app)).encode())
    # Version files of earlier runs are moved aside for the run and put back afterwards.
    aside = os.path.join(scratch, "aside")
    os.makedirs(aside)
    moved = []
    for name in glob.glob(os.path.join(windir, "[Zz]arn[Vv]ersion*.ini")):
        shutil.move(name, aside)
        moved.append(os.path.basename(name))
    version = os.path.join(windir, "ZarnVersionSignedRun.ini")
    try:
        with open(version, "wb") as f:
            f.write(("[Update]\r\nServerpath=%s\r\nClientversion=1\r\nLanguage=DE\r\n"
                     % windows_path(server)).encode())
        result = run([wine, exe], timeout=180)
        check(result.returncode == 0, "the signed ZarnUpdate.exe ends with 0 under Wine")
        with open(version, "rb") as f:
            written = f.read()
    finally:
        if os.path.exists(version):
            os.remove(version)
        for name in moved:
            shutil.move(os.path.join(aside, name), windir)
    with open(os.path.join(app, "tool.txt"), "rb") as f:
        check(f.read() == b"tool v2\r\n", "the signed ZarnUpdate.exe copied the update's file")
    check(b"Clientversion=2" in written, "the signed ZarnUpdate.exe wrote the new version back")


def check_checker(wine, checker, signed, unsigned, scratch):
    """The signed checker warns about the unsigned program only."""
    folder = os.path.join(scratch, "update")
    os.makedirs(folder)
    shutil.copy(signed, os.path.join(folder, "Signed.exe"))
    shutil.copy(unsigned, os.path.join(folder, "Plain.exe"))
    with open(os.path.join(folder, "Update.ini"), "wb") as f:
        f.write(b"[Update]\r\nUpdateVersion=2\r\nAppPath=C:\\App\r\nCopyFiles=2\r\n"
                b"[CopyFiles]\r\n1=%apppath%\\Signed.exe\r\n2=%apppath%\\Plain.exe\r\n")
    result = run([wine, checker, windows_path(folder)], timeout=180)
    findings = [line for line in result.stdout.splitlines() if "(unsigned-program)" in line]
    check(result.returncode == 1, "the checker ends with 1, warnings only" +
          ("" if result.returncode == 1 else ":\n" + result.stdout))
    check(len(findings) == 1 and "Plain.exe carries no Authenticode signature" in findings[0]
          and "Update.ini:7: warning:" in findings[0],
          "one warning, for the unsigned Plain.exe on line 7" +
          ("" if len(findings) == 1 else ":\n" + result.stdout))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the win32 build's bin folder")
    parser.add_argument("--sign", required=True, help="scripts/sign-exes.sh")
    parser.add_argument("--objcopy", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--wine", required=True, help="scripts/wine-run.sh")
    args = parser.parse_args()
    for tool in ("osslsigncode", "openssl"):
        if shutil.which(tool) is None:
            print("FAILED: %s is missing (scripts/setup.sh installs it)" % tool)
            return 1

    scratch = tempfile.mkdtemp(prefix="zarn-signing-")
    try:
        keys = os.path.join(scratch, "keys")
        bin_copy = os.path.join(scratch, "bin")
        os.makedirs(keys, mode=0o700)
        os.makedirs(bin_copy)
        password = os.path.join(keys, "password.txt")
        with open(password, "w") as f:
            f.write("throw-away password\n")
        cert, key = make_certificate(keys, "signer", password)
        other_cert, _ = make_certificate(keys, "other")
        for name in PROGRAMS + ["ZarnUpdate.exe.debug"]:
            shutil.copy2(os.path.join(args.bin, name), bin_copy)
        unsigned = os.path.join(scratch, "unsigned")
        shutil.copytree(bin_copy, unsigned)

        result = run(["bash", args.sign, "--bin", bin_copy, "--pass-file", password, cert, key])
        check(result.returncode == 0, "sign-exes.sh signs the three programs" +
          ("" if result.returncode == 0 else ":\n" + result.stdout))
        for name in PROGRAMS:
            exe = os.path.join(bin_copy, name)
            ok, text = verify(exe, cert)
            check(ok, "%s verifies against the throw-away certificate%s"
                  % (name, "" if ok else ":\n" + text))
            ok, _ = verify(exe, other_cert)
            check(not ok, "%s does not verify against another certificate" % name)
            ok, _ = verify(os.path.join(unsigned, name), cert)
            check(not ok, "the unsigned %s does not verify" % name)

        check_debug_link(args.objcopy, args.objdump, os.path.join(bin_copy, "ZarnUpdate.exe"),
                         scratch)
        check_update_runs(args.wine, os.path.join(bin_copy, "ZarnUpdate.exe"), scratch)
        check_checker(args.wine, os.path.join(bin_copy, "ZarnCheck.exe"),
                      os.path.join(bin_copy, "ZarnReport.exe"),
                      os.path.join(unsigned, "ZarnReport.exe"), scratch)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
