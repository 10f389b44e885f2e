#!/usr/bin/env python3
"""Screenshot check of the report's HTML page: writes an update folder whose logs hold eight
workstations over three versions (German and US dates, a second header, a repaired record, a
cut last line), runs the report tool with --html, opens the page in headless Chromium, takes a
screenshot and reads its pixels: the three tables' dark-blue heading bands, the chart's lines
in the colours of the two newest versions between the first and the second table, and the
pale-red rows of the computers behind the newest version below the second. --save keeps the
PNG. Needs chromium and ImageMagick's convert (scripts/setup.sh installs both)."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HEADING = (0x2F, 0x4F, 0x6F)
NEWEST = (0x1B, 0x6A, 0xC9)
SECOND = (0xE8, 0x59, 0x0C)
BEHIND = (0xFD, 0xEC, 0xEA)
WIDTH, HEIGHT = 1200, 1500

HEADER = ('"DateTime";"ServerVersion";"ClientVersion";"Computer";"NetUser";"Action";'
          '"Parameters";"Result";"Description"\r\n')
ERROR_HEADER = HEADER.replace('"Description"', '"ErrorDescription"')


def line(when, server, client, computer, user, action, target, ok, description):
    fields = [when, str(server), str(client), computer, user, action, target,
              "OK" if ok else "Failed", description]
    return ";".join('"%s"' % f for f in fields) + "\r\n"


def run_lines(when, server, client, computer, user, fail_font=False, fail_reg=False):
    """One run of the updater: a folder, two copies, a COM server, a font."""
    app = "c:\\programme\\tool"
    out = [
        line(when, server, client, computer, user, "New Folder", app + "\\data", True,
             "Success: new folder " + app + "\\data"),
        line(when, server, client, computer, user, "FileCopy", app + "\\tool.exe", True,
             "Success: filecopy tool.exe"),
        line(when, server, client, computer, user, "FileCopy", "c:\\windows\\system32\\toolctl.ocx",
             True, "Success: filecopy COM-Server toolctl.ocx"),
        line(when, server, client, computer, user, "Register COM-Server",
             "c:\\windows\\system32\\toolctl.ocx", not fail_reg,
             ("Error" if fail_reg else "Success") + ": register COM-Server toolctl.ocx"),
        line(when, server, client, computer, user, "File Copy", "c:\\windows\\Fonts\\Corp.ttf",
             not fail_font, ("Error" if fail_font else "Success") + ": filecopy font Corp.ttf"),
    ]
    errors = [l.replace(";\"Success", ";\"x") for l in out if ';"Failed";' in l]
    return out, errors


def write_logs(folder):
    german = lambda d, t: "%02d.12.2005 %s" % (d, t)
    us = lambda d, t: "12/%d/2005 %s" % (d, t)
    runs = [
        (german(1, "08:01:10"), 41, 40, "PC-EMPFANG", "meier", False, False),
        (us(1, "8:15:00 AM"), 41, 40, "PC-LAGER", "jsmith", False, False),
        (german(2, "07:55:30"), 41, 40, "PC-BUCHHALTUNG", "schulz", True, False),
        (german(5, "09:00:00"), 41, 40, "PC-VERTRIEB1", "koch", False, False),
        (german(9, "08:30:00"), 42, 41, "PC-EMPFANG", "meier", False, False),
        (us(9, "8:42:05 AM"), 42, 41, "PC-LAGER", "jsmith", False, True),
        ("12.12.2005", 42, 40, "PC-CHEF", "wagner", False, False),
        (german(13, "10:10:10"), 42, 41, "PC-VERTRIEB1", "koch", True, False),
        ("30.11.2005 16:45:00", 40, 39, "PC-ALT", "becker", False, False),
        (german(15, "08:20:00"), 42, 41, "PC-VERTRIEB2", "wolf", False, True),
    ]
    log, err = [HEADER], [ERROR_HEADER]
    for i, r in enumerate(runs):
        out, errors = run_lines(*r)
        log += out
        err += errors
        if i == 4:
            log.append(HEADER)  # two workstations created the file at once
    # A target holding the separator, and a last line cut short by a crash.
    log.append(line(german(15, "08:20:01"), 42, 41, "PC-VERTRIEB2", "wolf", "Execute File",
                    'c:\\programme\\tool\\liesmich";"neu.txt', True,
                    'Success: execute file liesmich";"neu.txt'))
    log.append('"16.12.2005 07:59:58";"42";"41";"PC-LA')
    with open(os.path.join(folder, "LogFile.txt"), "wb") as f:
        f.write("".join(log).encode("cp1252"))
    with open(os.path.join(folder, "ErrorLog.txt"), "wb") as f:
        f.write("".join(err).encode("cp1252"))


def read_ppm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--save")
    args = parser.parse_args()
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("chromium not found: scripts/setup.sh installs it", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="zarn-report-page-") as tmp:
        folder = os.path.join(tmp, "Tool")
        os.makedirs(folder)
        write_logs(folder)
        page = os.path.join(tmp, "fleet.html")
        result = subprocess.run([args.exe, "--html", page, folder], capture_output=True,
                                text=True, timeout=60)
        print(result.stdout)
        if result.returncode != 0:
            print("report failed:", result.returncode, result.stderr, file=sys.stderr)
            return 1
        shot = os.path.join(tmp, "shot.png")
        subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                        "--hide-scrollbars", "--user-data-dir=" + os.path.join(tmp, "profile"),
                        "--window-size=%d,%d" % (WIDTH, HEIGHT), "--screenshot=" + shot,
                        "file://" + page],
                       capture_output=True, timeout=120, check=False)
        if not os.path.exists(shot):
            print("chromium wrote no screenshot", file=sys.stderr)
            return 1
        if args.save:
            shutil.copyfile(shot, args.save)
        ppm = subprocess.run(["convert", shot, "ppm:-"], capture_output=True, check=True).stdout
        width, height, pixels = read_ppm(ppm)

    def count(row, colour):
        base = row * width * 3
        row_bytes = pixels[base:base + width * 3]
        target = bytes(colour)
        return sum(1 for x in range(width) if row_bytes[3 * x:3 * x + 3] == target)

    heading_rows = [y for y in range(height) if count(y, HEADING) > 250]
    bands = []
    for y in heading_rows:
        if bands and y - bands[-1][1] <= 1:
            bands[-1][1] = y
        else:
            bands.append([y, y])
    failures = []
    if len(bands) < 3:
        failures.append("expected three table heading bands, found %d" % len(bands))
    else:
        files_table, computers_table = bands[0], bands[1]
        chart_rows = range(files_table[1] + 1, computers_table[0])
        newest = sum(count(y, NEWEST) for y in chart_rows)
        second = sum(count(y, SECOND) for y in chart_rows)
        # Lines three pixels wide across most of the plot, and the legend's boxes.
        if newest < 600 or second < 600:
            failures.append("chart lines missing between the tables: %d and %d pixels"
                            % (newest, second))
        behind = [y for y in range(computers_table[1], bands[2][0]) if count(y, BEHIND) > 250]
        if len(behind) < 15:
            failures.append("rows behind the newest version not marked (%d rows)" % len(behind))
        print("heading bands at", [b[0] for b in bands], "chart pixels", newest, second,
              "behind rows", len(behind))
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
