#!/usr/bin/env python3
"""Runs one update with successes and failures and reads both logs with the csv module.

Every line must have nine fields, the header must name the nine columns, and there must be one
record per logged operation. With --wine, the Windows build runs under Wine, whose Windows
directory is the prefix's own C:\\windows.
"""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

HEADER = ["DateTime", "ServerVersion", "ClientVersion", "Computer", "NetUser", "Action",
          "Parameters", "Result"]


def crlf(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--wine")
    args = ap.parse_args()

    sandbox = tempfile.mkdtemp(prefix="zarn-csv-")
    moved = []
    version = None
    try:
        if args.wine:
            prefix = os.environ.get("ZARN_WINEPREFIX",
                                    os.path.expanduser("~/.cache/zarnupdate/wine32"))
            windows = os.path.join(prefix, "drive_c", "windows")
            def prog(p):
                return "Z:" + p.replace("/", "\\")
        else:
            windows = os.path.join(sandbox, "windows")
            os.makedirs(windows)
            def prog(p):
                return p
        # Move the prefix's own version files aside so only ours is seen.
        aside = os.path.join(sandbox, "aside")
        os.makedirs(aside)
        for name in os.listdir(windows):
            if name.lower().startswith("zarnversion") and name.lower().endswith(".ini"):
                shutil.move(os.path.join(windows, name), os.path.join(aside, name))
                moved.append(name)

        server = os.path.join(sandbox, "server")
        app = os.path.join(sandbox, "app")
        os.makedirs(server)
        open(os.path.join(server, "Tool.txt"), "wb").write(b"tool\r\n")
        open(os.path.join(server, "Update.ini"), "wb").write(crlf([
            "[Update]", "UpdateVersion=5", "AppPath=" + prog(app), "NewFolders=2",
            "CopyFiles=3", "ExecuteFiles=1", "WriteLogfile=true", "WriteErrorLogfile=true",
            "[NewFolder]", "1=%apppath%\\Daten", "2=",
            "[CopyFiles]", "1=%apppath%\\Tool.txt", "2=%apppath%\\Fehlt.txt",
            "[StartExe]", "1=%apppath%\\Gibt es nicht.exe",
        ]))
        version = os.path.join(windows, "ZarnVersionCsvCheck.ini")
        open(version, "wb").write(crlf([
            "[Update]", "Serverpath=" + prog(server), "Clientversion=4", "Language=DE"]))

        env = dict(os.environ)
        if args.wine:
            command = [args.wine, args.exe]
        else:
            env["WINDIR"] = windows
            env["DISPLAY"] = ""
            command = [args.exe]
        subprocess.run(command, env=env, timeout=120, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # One folder made, three copies (one ok, one missing, one empty entry), one failed start.
        expected = {"LogFile.txt": (HEADER + ["Description"], 5),
                    "ErrorLog.txt": (HEADER + ["ErrorDescription"], 3)}
        failures = []
        for name, (header, records) in expected.items():
            path = os.path.join(server, name)
            with open(path, newline="", encoding="cp1252") as f:
                rows = list(csv.reader(f, delimiter=";"))
            if rows[0] != header:
                failures.append(f"{name}: header {rows[0]}")
            if len(rows) != records + 1:
                failures.append(f"{name}: {len(rows) - 1} records, expected {records}")
            for i, row in enumerate(rows):
                if len(row) != 9:
                    failures.append(f"{name} line {i + 1}: {len(row)} fields: {row}")
        if "Clientversion=5" not in open(version, encoding="cp1252").read():
            failures.append("version not written back")
        for message in failures:
            print("FAIL:", message)
        print("logs parse as csv: " + ("ok" if not failures else "FAILED"))
        return 1 if failures else 0
    finally:
        if version and os.path.exists(version):
            os.remove(version)
        for name in moved:
            shutil.move(os.path.join(aside, name), os.path.join(windows, name))
        shutil.rmtree(sandbox, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
