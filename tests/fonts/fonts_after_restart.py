#!/usr/bin/env python3
"""A font that an update installs is still there after a restart, under Wine.

A copy of the session's Wine prefix (ZARN_WINEPREFIX) is this test's own, so that restarting its
wineserver disturbs no other test. In it the program runs one update with a [Font] entry (the
renamed test font "Zarn Test Face"); then the copy's wineserver is ended, which is Wine's
counterpart of a restart, and a new process (zarn_fontcheck) must find the file in the registry's
font list and the face by name (EnumFontFamiliesEx). The copy is removed afterwards.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

VALUE = "Zarn Test Face (TrueType)"
FACE = "Zarn Test Face"
FILE = "ZarnRestartFace.ttf"


def windows_path(unix_path):
    return "Z:" + unix_path.replace("/", "\\")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--check", required=True)
    parser.add_argument("--font", required=True)
    args = parser.parse_args()

    source = os.environ.get("ZARN_WINEPREFIX",
                            os.path.join(os.path.expanduser("~"), ".cache/zarnupdate/wine32"))
    scratch = tempfile.mkdtemp(prefix="zarn-font-restart-")
    prefix = os.path.join(scratch, "wine32")
    env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("ZARN_COMSERVER_TRACE", None)

    def wine(*command, timeout=180):
        return subprocess.run(["wine"] + list(command), env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def stop_server():
        # Only the copy's server: WINEPREFIX names the copy.
        subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60)
        subprocess.run(["wineserver", "-w"], env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=120)

    try:
        subprocess.run(["cp", "-a", "--reflink=auto", source, prefix], check=True)
        windir = os.path.join(prefix, "drive_c", "windows")
        for name in os.listdir(windir):
            if name.lower().startswith("zarnversion"):
                os.remove(os.path.join(windir, name))
        server = os.path.join(scratch, "server")
        os.makedirs(server)
        shutil.copyfile(args.font, os.path.join(server, FILE))
        with open(os.path.join(server, "Update.ini"), "w", newline="") as out:
            out.write("[Update]\r\nUpdateVersion=2\r\nFonts=1\r\nWriteLogfile=true\r\n"
                      "[Font]\r\n1=fonts\\%s\r\n" % FILE)
        with open(os.path.join(windir, "ZarnVersionFontRestart.ini"), "w", newline="") as out:
            out.write("[Update]\r\nServerpath=%s\r\nClientversion=1\r\nLanguage=DE\r\n"
                      % windows_path(server))

        run = wine(windows_path(args.exe))
        log = open(os.path.join(server, "LogFile.txt"), encoding="cp1252").read()
        print(log)
        if '"Register Font";"' not in log or "Success: register font " + FILE not in log:
            print("the run did not register the font (exit %d)" % run.returncode)
            return 1
        if not os.path.exists(os.path.join(windir, "Fonts", FILE)):
            print("the font file is not in the Fonts folder")
            return 1

        stop_server()
        check = wine(windows_path(args.check), VALUE, FILE, FACE)
        print(check.stdout, check.stderr)
        if check.returncode != 0:
            print("after the restart: %s%s" % (
                "the list lacks the value; " if check.returncode & 1 else "",
                "no process finds the face" if check.returncode & 2 else ""))
            return 1
        print("ok: after a wineserver restart the list names %s and the face is found" % FILE)
        return 0
    finally:
        try:
            stop_server()
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
