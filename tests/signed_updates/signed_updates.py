#!/usr/bin/env python3
"""Signed updates through the built program, on the host or under Wine.

Keys are made for each run of this script with the openssl command line and removed with its
scratch folder (no private key is ever kept). Update folders are signed as an administrator
would with the tools every machine has: `sha256sum` writes Update.sha256, `openssl dgst -sha256
-sign` writes Update.sha256.sig. Each case runs the program once (or twice) over a Windows
directory with version files and looks only at what the run leaves behind: installed files,
version files, the update folders' error logs.

Cases:
  refusals       one table: each refusal installs nothing, writes no version, logs one line,
                 and a second, correctly signed client in the same run installs
  half-upload    a list of hashes without a key: a half-uploaded file installs nothing; once the
                 upload is complete the next run installs everything
  accepted       a folder signed by plain openssl and sha256sum installs; the second of several
                 keys verifies; a CR LF manifest verifies; a signature with a 31-byte r or s
                 verifies; the version file keeps its long PublicKey line
  staging-link   a link where the staging folder belongs is refused and not followed
  in-use         (Wine) a target held open without sharing is replaced after a restart
"""
import argparse
import base64
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

FILES = {
    "File1.txt": b"first file, version 2\r\n",
    "File2.bin": bytes(range(256)) * 800,
}


class Workstation:
    """The Windows directory, the program's data folder and a scratch folder of one case."""

    def __init__(self, args, scratch, prefix=None):
        self.args = args
        self.scratch = scratch
        self.wine = args.wine
        if self.wine:
            self.prefix = prefix or os.environ.get(
                "ZARN_WINEPREFIX", os.path.expanduser("~/.cache/zarnupdate/wine32"))
            self.windir = os.path.join(self.prefix, "drive_c", "windows")
        else:
            self.windir = os.path.join(scratch, "windows")
            os.makedirs(self.windir, exist_ok=True)
        self.state = os.path.join(scratch, "state")
        os.makedirs(self.state, exist_ok=True)
        self.aside = os.path.join(scratch, "aside")
        os.makedirs(self.aside, exist_ok=True)
        # The prefix's own version files wait outside while the case runs.
        for name in os.listdir(self.windir):
            if name.lower().startswith("zarnversion"):
                shutil.move(os.path.join(self.windir, name), os.path.join(self.aside, name))
        self.written = []

    def close(self):
        for name in self.written:
            try:
                os.remove(os.path.join(self.windir, name))
            except FileNotFoundError:
                pass
        for name in os.listdir(self.aside):
            shutil.move(os.path.join(self.aside, name), os.path.join(self.windir, name))

    def path(self, unix_path):
        """A path as the program names it."""
        return "Z:" + unix_path.replace("/", "\\") if self.wine else unix_path

    def env(self):
        env = dict(os.environ, ZARN_STATE_DIR=self.path(self.state))
        env.pop("DISPLAY", None)
        if self.wine:
            env.update(WINEPREFIX=self.prefix, WINEARCH="win32", WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
        else:
            env["WINDIR"] = self.windir
        return env

    def version_file(self, client, server, public_key=None, version="1"):
        name = "ZarnVersion%s.ini" % client
        text = "[Update]\r\nServerpath=%s\r\nClientversion=%s\r\nLanguage=DE\r\n" % (
            self.path(server), version)
        if public_key is not None:
            text += "PublicKey=%s\r\n" % public_key
        with open(os.path.join(self.windir, name), "w", newline="") as out:
            out.write(text)
        self.written.append(name)
        return os.path.join(self.windir, name)

    def run(self, exe=None):
        exe = exe or self.args.exe
        command = ["wine", self.path(exe)] if self.wine else [exe]
        result = subprocess.run(command, env=self.env(), stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=300)
        if result.returncode != 0:
            print("the program ended with %d: %s %s" % (result.returncode, result.stdout,
                                                         result.stderr))
        return result


def openssl(*args, **kwargs):
    return subprocess.run(["openssl"] + list(args), check=True, capture_output=True, **kwargs)


def new_key(folder, name):
    pem = os.path.join(folder, name + ".pem")
    openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", pem)
    der = openssl("pkey", "-in", pem, "-pubout", "-outform", "DER").stdout
    return pem, base64.b64encode(der).decode("ascii")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_update(ws, server, app, client, files=FILES, extra="", extra_sections=""):
    """Update.ini creating one folder and copying every file given, and the files."""
    os.makedirs(server, exist_ok=True)
    lines = ["[Update]", "UpdateVersion=2", "Client=%s" % client, "AppPath=%s" % ws.path(app),
             "NewFolders=1", "CopyFiles=%d" % len(files), "WriteErrorLogfile=on",
             "WriteLogfile=on"]
    if extra:
        lines.append(extra)
    lines += ["[NewFolder]", "1=%apppath%\\made", "[CopyFiles]"]
    for i, name in enumerate(sorted(files), 1):
        lines.append("%d=%%apppath%%\\%s" % (i, name))
    text = "\r\n".join(lines) + "\r\n" + extra_sections
    write(os.path.join(server, "Update.ini"), text.encode("cp1252"))
    for name, data in files.items():
        write(os.path.join(server, name), data)


def sha256sum(server, names):
    return subprocess.run(["sha256sum"] + names, cwd=server, check=True,
                          capture_output=True).stdout


def sign(server, pem, names=None, manifest=None):
    """Update.sha256 by sha256sum (or the bytes given) and its signature by openssl."""
    if manifest is None:
        names = names if names is not None else ["Update.ini"] + sorted(FILES)
        manifest = sha256sum(server, names)
    write(os.path.join(server, "Update.sha256"), manifest)
    openssl("dgst", "-sha256", "-sign", pem, "-out", os.path.join(server, "Update.sha256.sig"),
            os.path.join(server, "Update.sha256"))


def installed(app):
    """The installed files below app (relative names in lower case)."""
    found = []
    for root, dirs, files in os.walk(app):
        for d in dirs:
            found.append(os.path.relpath(os.path.join(root, d), app).lower() + "/")
        for f in files:
            found.append(os.path.relpath(os.path.join(root, f), app).lower())
    return sorted(found)


def error_log(server):
    path = os.path.join(server, "ErrorLog.txt")
    return read(path).decode("cp1252") if os.path.exists(path) else ""


def version_of(version_file):
    for line in read(version_file).decode("cp1252").splitlines():
        if line.lower().startswith("clientversion="):
            return line.split("=", 1)[1]
    return None


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAIL: " + what)
        return ok


# --- refusals -------------------------------------------------------------------------------

def hex_of(data):
    import hashlib
    return hashlib.sha256(data).hexdigest()


def manifest_with(server, extra_line):
    """The manifest sha256sum writes for the folder, with one more line."""
    return sha256sum(server, ["Update.ini"] + sorted(FILES)) + extra_line


REFUSALS = [
    # name, what to do (ctx), the part of the error line
    ("Update.ini edited after signing",
     lambda c: c.append("Update.ini", b"; edited\r\n"), "Update.ini changed after signing"),
    ("a source edited",
     lambda c: c.replace("File1.txt", b"first file, version X\r\n"),
     "File1.txt changed after signing"),
    ("a source truncated (half uploaded)",
     lambda c: c.replace("File2.bin", FILES["File2.bin"][:100000]),
     "File2.bin changed after signing"),
    ("a named source missing from the manifest",
     lambda c: c.sign(names=["Update.ini", "File1.txt"]), "File2.bin is not in Update.sha256"),
    ("the manifest edited",
     lambda c: c.replace("Update.sha256", read(c.file("Update.sha256")).upper()),
     "signature"),
    ("the signature missing", lambda c: os.remove(c.file("Update.sha256.sig")),
     "Update.sha256.sig missing"),
    ("signed by another key", lambda c: c.sign(pem=c.other_pem), "signature"),
    ("PublicKey garbage", lambda c: c.set_key("bm90IGEga2V5!!"), "PublicKey in ZarnVersion"),
    ("another client's signed folder", lambda c: c.remake(client="Other"),
     "signed for client Other"),
    ("a manifest name with ..\\",
     lambda c: c.sign(manifest=manifest_with(
         c.server, ("%s  ..\\File1.txt\n" % hex_of(FILES["File1.txt"])).encode())),
     "Update.sha256"),
    ("a manifest name with :",
     lambda c: c.sign(manifest=manifest_with(
         c.server, ("%s  File1.txt:hidden\n" % hex_of(FILES["File1.txt"])).encode())),
     "Update.sha256"),
    ("a duplicate name",
     lambda c: c.sign(manifest=manifest_with(
         c.server, ("%s  FILE1.txt\n" % hex_of(FILES["File1.txt"])).encode())),
     "Update.sha256"),
    ("a [StartExe] on a UNC path",
     lambda c: c.remake(extra="ExecuteFiles=1",
                        extra_sections="[StartExe]\r\n1=\\\\fileserver\\tools\\Tool.exe\r\n"),
     "[StartExe] \\\\fileserver\\tools\\tool.exe lies on a network location"),
]


class RefusalCase:
    def __init__(self, ws, scratch, pem, key, other_pem):
        self.ws = ws
        self.pem = pem
        self.other_pem = other_pem
        self.server = os.path.join(scratch, "server")
        self.app = os.path.join(scratch, "app")
        make_update(ws, self.server, self.app, "Refused")
        sign(self.server, pem)
        self.version = ws.version_file("Refused", self.server, key)

    def file(self, name):
        return os.path.join(self.server, name)

    def append(self, name, data):
        write(self.file(name), read(self.file(name)) + data)

    def replace(self, name, data):
        write(self.file(name), data)

    def sign(self, pem=None, names=None, manifest=None):
        sign(self.server, pem or self.pem, names, manifest)

    def set_key(self, key):
        self.version = self.ws.version_file("Refused", self.server, key)

    def remake(self, client="Refused", extra="", extra_sections=""):
        make_update(self.ws, self.server, self.app, client, extra=extra,
                    extra_sections=extra_sections)
        self.sign()


def case_refusals(args, scratch, checks):
    pem, key = new_key(scratch, "admin")
    other_pem, _ = new_key(scratch, "stranger")
    for name, act, why in REFUSALS:
        print("--- " + name)
        folder = tempfile.mkdtemp(dir=scratch)
        ws = Workstation(args, folder)
        try:
            case = RefusalCase(ws, os.path.join(folder, "refused"), pem, key, other_pem)
            act(case)
            second_server = os.path.join(folder, "second", "server")
            second_app = os.path.join(folder, "second", "app")
            make_update(ws, second_server, second_app, "Second")
            sign(second_server, pem)
            second_version = ws.version_file("Second", second_server, key)
            ws.run()
            log = error_log(case.server)
            lines = [l for l in log.splitlines()[1:] if l]
            checks.expect(installed(case.app) == [], "%s: installed %s" % (
                name, installed(case.app)))
            checks.expect(version_of(case.version) == "1", "%s: version %s written" % (
                name, version_of(case.version)))
            checks.expect(len(lines) == 1, "%s: %d error lines: %r" % (name, len(lines), log))
            checks.expect("update not installed: " in log and why in log,
                          "%s: the error line lacks %r: %r" % (name, why, log))
            checks.expect(not os.path.exists(os.path.join(case.server, "LogFile.txt")),
                          "%s: an activity log was written" % name)
            checks.expect(installed(second_app) == ["file1.txt", "file2.bin", "made/"],
                          "%s: the second client installed %s" % (name, installed(second_app)))
            checks.expect(version_of(second_version) == "2",
                          "%s: the second client's version is %s" % (
                              name, version_of(second_version)))
            checks.expect(read(os.path.join(second_app, "file2.bin")) == FILES["File2.bin"],
                          "%s: the second client's file differs" % name)
            print(log)
        finally:
            ws.close()


# --- half upload without a key --------------------------------------------------------------

def case_half_upload(args, scratch, checks):
    ws = Workstation(args, scratch)
    try:
        server = os.path.join(scratch, "server")
        app = os.path.join(scratch, "app")
        make_update(ws, server, app, "Half")
        write(os.path.join(server, "Update.sha256"),
              sha256sum(server, ["Update.ini"] + sorted(FILES)))
        # The upload has reached half of File2.bin when the workstation looks.
        write(os.path.join(server, "File2.bin"), FILES["File2.bin"][:len(FILES["File2.bin"]) // 2])
        version = ws.version_file("Half", server)
        ws.run()
        log = error_log(server)
        print(log)
        checks.expect(installed(app) == [], "half upload: installed %s" % installed(app))
        checks.expect(version_of(version) == "1", "half upload: version written")
        checks.expect("File2.bin does not match Update.sha256" in log,
                      "half upload: the error line does not name File2.bin: %r" % log)
        leftovers = glob.glob(os.path.join(ws.state, "ZarnUpdate", "Staging", "*"))
        checks.expect(leftovers == [], "half upload: staged files left %s" % leftovers)

        write(os.path.join(server, "File2.bin"), FILES["File2.bin"])
        ws.run()
        checks.expect(installed(app) == ["file1.txt", "file2.bin", "made/"],
                      "completed upload: installed %s" % installed(app))
        checks.expect(read(os.path.join(app, "file2.bin")) == FILES["File2.bin"],
                      "completed upload: file2.bin differs")
        checks.expect(version_of(version) == "2", "completed upload: version not written")
    finally:
        ws.close()


# --- accepted -------------------------------------------------------------------------------

def der_half_lengths(sig):
    """The lengths of r and s in a DER ECDSA signature, without a sign byte."""
    assert sig[0] == 0x30
    at = 2
    lengths = []
    for _ in range(2):
        assert sig[at] == 0x02
        n = sig[at + 1]
        value = sig[at + 2:at + 2 + n]
        lengths.append(len(value.lstrip(b"\x00")) if value[0] == 0 else n)
        at += 2 + n
    return lengths


def case_accepted(args, scratch, checks):
    ws = Workstation(args, scratch)
    try:
        pems, keys = [], []
        for n in range(3):
            pem, key = new_key(scratch, "key%d" % n)
            pems.append(pem)
            keys.append(key)
        # Three keys make a line well past the 299 characters of a profile read.
        key_line = ",".join(keys)
        clients = {}

        # Plain openssl and sha256sum, signed with the second key.
        server = os.path.join(scratch, "plain", "server")
        app = os.path.join(scratch, "plain", "app")
        make_update(ws, server, app, "Plain")
        sign(server, pems[1])
        clients["Plain"] = (server, app, ws.version_file("Plain", server, key_line))

        # A CR LF manifest, in upper-case hex.
        server = os.path.join(scratch, "crlf", "server")
        app = os.path.join(scratch, "crlf", "app")
        make_update(ws, server, app, "CrLf")
        manifest = sha256sum(server, ["Update.ini"] + sorted(FILES))
        crlf = b"".join(line[:64].upper() + line[64:] + b"\r\n"
                        for line in manifest.splitlines())
        sign(server, pems[2], manifest=crlf)
        clients["CrLf"] = (server, app, ws.version_file("CrLf", server, key_line))

        # A signature whose r or s is one byte short (about one in 128).
        server = os.path.join(scratch, "short", "server")
        app = os.path.join(scratch, "short", "app")
        make_update(ws, server, app, "Short")
        short = None
        for _ in range(3000):
            sign(server, pems[0])
            lengths = der_half_lengths(read(os.path.join(server, "Update.sha256.sig")))
            if min(lengths) <= 31:
                short = lengths
                break
        checks.expect(short is not None, "no signature with a 31-byte half was made")
        print("short signature halves: %s" % (short,))
        clients["Short"] = (server, app, ws.version_file("Short", server, key_line))

        ws.run()
        for client, (server, app, version) in sorted(clients.items()):
            log = error_log(server)
            print(client, log)
            checks.expect(installed(app) == ["file1.txt", "file2.bin", "made/"],
                          "%s: installed %s" % (client, installed(app)))
            checks.expect(read(os.path.join(app, "file2.bin")) == FILES["File2.bin"],
                          "%s: file2.bin differs" % client)
            checks.expect(version_of(version) == "2", "%s: version not written" % client)
            checks.expect(log == "", "%s: error lines %r" % (client, log))
            # The write-back keeps the key line whole.
            checks.expect(("PublicKey=%s\r\n" % key_line).encode() in read(version),
                          "%s: the PublicKey line changed: %r" % (client, read(version)))
        leftovers = glob.glob(os.path.join(ws.state, "ZarnUpdate", "Staging", "*"))
        checks.expect(leftovers == [], "staged files left %s" % leftovers)
    finally:
        ws.close()


# --- a link where the staging folder belongs -------------------------------------------------

def case_staging_link(args, scratch, checks):
    ws = Workstation(args, scratch)
    try:
        elsewhere = os.path.join(scratch, "elsewhere")
        write(os.path.join(elsewhere, "0001.tmp"), b"someone's file")
        os.makedirs(os.path.join(ws.state, "ZarnUpdate"))
        os.symlink(elsewhere, os.path.join(ws.state, "ZarnUpdate", "Staging"))
        server = os.path.join(scratch, "server")
        app = os.path.join(scratch, "app")
        make_update(ws, server, app, "Linked")
        write(os.path.join(server, "Update.sha256"),
              sha256sum(server, ["Update.ini"] + sorted(FILES)))
        version = ws.version_file("Linked", server)
        ws.run()
        log = error_log(server)
        print(log)
        checks.expect(installed(app) == [], "installed %s" % installed(app))
        checks.expect(version_of(version) == "1", "version written")
        checks.expect("the staging folder" in log and "is a link" in log,
                      "the error line does not name the link: %r" % log)
        checks.expect(sorted(os.listdir(elsewhere)) == ["0001.tmp"] and
                      read(os.path.join(elsewhere, "0001.tmp")) == b"someone's file",
                      "the folder behind the link was touched: %s" % os.listdir(elsewhere))
    finally:
        ws.close()


# --- a target in use, under Wine ------------------------------------------------------------

def case_in_use(args, scratch, checks):
    source = os.environ.get("ZARN_WINEPREFIX",
                            os.path.expanduser("~/.cache/zarnupdate/wine32"))
    prefix = os.path.join(scratch, "wine32")
    subprocess.run(["cp", "-a", "--reflink=auto", source, prefix], check=True)
    ws = Workstation(args, scratch, prefix=prefix)
    env = ws.env()

    def stop_server():
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=60)
        subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=120)

    holder = None
    try:
        server = os.path.join(scratch, "server")
        app = os.path.join(scratch, "app")
        make_update(ws, server, app, "InUse")
        write(os.path.join(app, "File2.bin"), b"old version")
        write(os.path.join(server, "Update.sha256"),
              sha256sum(server, ["Update.ini"] + sorted(FILES)))
        version = ws.version_file("InUse", server)
        held = os.path.join(app, "File2.bin")
        ready = os.path.join(scratch, "held")
        release = os.path.join(scratch, "release")
        holder = subprocess.Popen(["wine", ws.path(args.helper), "hold", ws.path(held),
                                   ws.path(ready), ws.path(release)],
                                  env=env, stdin=subprocess.DEVNULL)
        deadline = time.time() + 120
        while not os.path.exists(ready) and time.time() < deadline:
            time.sleep(0.1)
        checks.expect(os.path.exists(ready), "the helper did not take the file")
        ws.run()
        write(release, b"go")
        holder.wait(timeout=60)
        holder = None
        log = read(os.path.join(server, "LogFile.txt")).decode("cp1252")
        print(log)
        checks.expect("Success: filecopy File2.bin (in use: replaced at the next restart)" in log,
                      "the log line does not say the file waits for the restart")
        checks.expect(read(held) == b"old version", "the held file changed before the restart")
        checks.expect(version_of(version) == "2", "version not written")
        query = subprocess.run(
            ["wine", "reg", "query",
             "HKLM\\System\\CurrentControlSet\\Control\\Session Manager", "/v",
             "PendingFileRenameOperations"], env=env, capture_output=True, text=True,
            timeout=120)
        print(query.stdout)
        checks.expect("PendingFileRenameOperations" in query.stdout and
                      "file2.bin" in query.stdout.lower(), "no pending rename is registered")

        stop_server()
        boot = subprocess.run(["wine", "wineboot", "--restart"], env=env, capture_output=True,
                              text=True, timeout=300)
        print(boot.stdout, boot.stderr)
        stop_server()
        checks.expect(read(held) == FILES["File2.bin"],
                      "after the restart the target is %r..." % read(held)[:20])
    finally:
        if holder is not None:
            write(os.path.join(scratch, "release"), b"go")
            holder.kill()
        stop_server()
        ws.close()


CASES = {
    "refusals": case_refusals,
    "half-upload": case_half_upload,
    "accepted": case_accepted,
    "staging-link": case_staging_link,
    "in-use": case_in_use,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--helper")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args()
    args.exe = os.path.abspath(args.exe)
    if args.helper:
        args.helper = os.path.abspath(args.helper)
    scratch = tempfile.mkdtemp(prefix="zarn-signed-")
    checks = Checks()
    try:
        CASES[args.case](args, scratch, checks)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if checks.failures:
        print("%d failure(s)" % len(checks.failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
