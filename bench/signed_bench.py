#!/usr/bin/env python3
"""A 200 MB update (20 files of 10 MB), signed against the same update unsigned, in one run.

Both updates lie in local folders (warm page cache): what differs is the work the program adds
for a signed update (the signature and hash checks, staging every file once, hashing it as it
passes, installing from the staged file) against copying straight from the folder. Rounds
alternate between the two; each round installs into a fresh, empty folder. The key is made for
this run with openssl and removed with it.

    signed_bench.py EXE [rounds] [--wine]    (Wine: ZARN_WINEPREFIX names the prefix)
"""
import base64
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

FILES = 20
MIB = 10


def run_once(command, env, quiet):
    """Runs the program to its end. Its end is waited for in one blocking call: a wait with a
    timeout polls in steps of up to 50 ms and would round every figure up to the next step."""
    child = subprocess.Popen(command, env=env, **quiet)
    timer = threading.Timer(600, child.kill)
    timer.start()
    try:
        code = child.wait()
    finally:
        timer.cancel()
    if code != 0:
        raise subprocess.CalledProcessError(code, command)


def main():
    args = [a for a in sys.argv[1:] if a != "--wine"]
    wine = "--wine" in sys.argv[1:]
    exe = os.path.abspath(args[0])
    rounds = int(args[1]) if len(args) > 1 else 5
    scratch = tempfile.mkdtemp(prefix="zarn-signed-bench-")
    prefix = os.environ.get("ZARN_WINEPREFIX", os.path.expanduser("~/.cache/zarnupdate/wine32"))
    windir = os.path.join(prefix, "drive_c", "windows") if wine else os.path.join(scratch, "win")
    os.makedirs(windir, exist_ok=True)
    if wine and any(n.lower().startswith("zarnversion") for n in os.listdir(windir)):
        print("bench: %s has version files; the run would not be the bench's alone" % windir)
        return 1
    state = os.path.join(scratch, "state")
    os.makedirs(state)

    def path(p):
        return "Z:" + p.replace("/", "\\") if wine else p

    env = dict(os.environ, ZARN_STATE_DIR=path(state))
    env.pop("DISPLAY", None)
    if wine:
        env.update(WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
    else:
        env["WINDIR"] = windir
    written = []
    try:
        pem = os.path.join(scratch, "key.pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt",
                        "ec_paramgen_curve:P-256", "-out", pem], check=True, capture_output=True)
        key = base64.b64encode(subprocess.run(
            ["openssl", "pkey", "-in", pem, "-pubout", "-outform", "DER"], check=True,
            capture_output=True).stdout).decode()
        app = os.path.join(scratch, "app")
        folders = {}
        for kind in ("signed", "unsigned"):
            server = os.path.join(scratch, kind)
            os.makedirs(server)
            names = ["File%02d.bin" % i for i in range(FILES)]
            for i, name in enumerate(names):
                with open(os.path.join(server, name), "wb") as out:
                    out.write(os.urandom(1024 * 1024) * MIB if i == 0 else
                              bytes([i]) * (MIB * 1024 * 1024))
            lines = ["[Update]", "UpdateVersion=2", "Client=Bench", "AppPath=" + path(app),
                     "CopyFiles=%d" % FILES, "[CopyFiles]"]
            lines += ["%d=%%apppath%%\\%s" % (i + 1, n) for i, n in enumerate(names)]
            with open(os.path.join(server, "Update.ini"), "w", newline="") as out:
                out.write("\r\n".join(lines) + "\r\n")
            if kind == "signed":
                manifest = subprocess.run(["sha256sum", "Update.ini"] + names, cwd=server,
                                          check=True, capture_output=True).stdout
                with open(os.path.join(server, "Update.sha256"), "wb") as out:
                    out.write(manifest)
                subprocess.run(["openssl", "dgst", "-sha256", "-sign", pem, "-out",
                                os.path.join(server, "Update.sha256.sig"),
                                os.path.join(server, "Update.sha256")], check=True)
            folders[kind] = server

        version = os.path.join(windir, "ZarnVersionBench.ini")
        written.append(version)
        command = ["wine", path(exe)] if wine else [exe]
        # Output to nowhere: Wine's server and services outlive the program and would hold a
        # pipe open, so that a run would wait for them and time them too.
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        if wine:
            subprocess.run(["wineserver", "-p30"], env=env, **quiet)
            subprocess.run(["wine", "cmd", "/c", "exit"], env=env, **quiet)
        times = {"signed": [], "unsigned": []}
        for r in range(rounds + 1):
            for kind in (("signed", "unsigned") if r % 2 == 0 else ("unsigned", "signed")):
                shutil.rmtree(app, ignore_errors=True)
                os.makedirs(app)
                text = "[Update]\r\nServerpath=%s\r\nClientversion=1\r\n" % path(folders[kind])
                if kind == "signed":
                    text += "PublicKey=%s\r\n" % key
                with open(version, "w", newline="") as out:
                    out.write(text)
                start = time.perf_counter()
                run_once(command, env, quiet)
                elapsed = time.perf_counter() - start
                got = sorted(os.listdir(app))
                if len(got) != FILES or "Clientversion=2" not in open(version).read():
                    print("bench: the %s run installed %d files" % (kind, len(got)))
                    return 1
                if r > 0:  # the first round warms the caches
                    times[kind].append(elapsed)
        signed = statistics.median(times["signed"])
        unsigned = statistics.median(times["unsigned"])
        label = "200 MB update under Wine" if wine else "200 MB update on the host"
        print("%-34s signed %8.3f s   unsigned %8.3f s   ratio %5.2f  (%d rounds, median)"
              % (label, signed, unsigned, signed / unsigned, rounds))
        return 0
    finally:
        for f in written:
            if os.path.exists(f):
                os.remove(f)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
