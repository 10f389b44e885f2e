#!/usr/bin/env python3
"""Screenshot check of one window state: starts the windowshots program (under Wine for the
Windows build), takes screenshots of the whole display with ImageMagick's import until the
window stands still, and reads pixels at known places: the window centred at its size, the
pale-yellow background in its grey frame, the light-blue bar exactly as wide as the percentage,
the dark-red message, the red notice text, and the notice closing itself after seven seconds.
Needs a display (DISPLAY); without one it fails. --save writes the window's picture as PNG."""

import argparse
import os
import subprocess
import sys
import tempfile
import time

PALE_YELLOW = (0xFF, 0xFF, 0xC0)
GREY = (0x80, 0x80, 0x80)
LIGHT_BLUE = (0xC0, 0xC0, 0xFF)
DARK_BLUE = (0x00, 0x00, 0x40)
DARK_RED = (0xC0, 0x00, 0x00)
RED = (0xFF, 0x00, 0x00)

# State: (window width, height in pixels at 96 DPI, percent shown or None).
STATES = {
    "progress0": (497, 129, 0),
    "progress37": (497, 129, 37),
    "progress100": (497, 129, 100),
    "message": (497, 129, None),
    "reboot": (505, 129, None),
    "shutdown": (505, 129, None),
}


class Shot:
    def __init__(self, data):
        # Binary PPM (P6) as import writes it: magic, width, height, maxval, then RGB bytes.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit P6 picture")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]
        self.raw = data

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def bbox(self, color):
        """Bounding box (left, top, right, bottom inclusive) of the pixels of that colour."""
        want = bytes(color)
        rows = [y for y in range(self.height)
                if self.pixels.find(want, y * self.width * 3, (y + 1) * self.width * 3) >= 0]
        if not rows:
            return None
        xs = []
        for y in rows:
            line = self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
            for x in range(self.width):
                if line[x * 3:x * 3 + 3] == want:
                    xs.append(x)
                    break
            for x in range(self.width - 1, -1, -1):
                if line[x * 3:x * 3 + 3] == want:
                    xs.append(x)
                    break
        return min(xs), rows[0], max(xs), rows[-1]

    def count(self, color, left, top, right, bottom):
        return sum(1 for y in range(top, bottom + 1) for x in range(left, right + 1)
                   if self.at(x, y) == color)


def capture():
    out = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, check=True).stdout
    return Shot(out)


def wait_for_window(proc, timeout):
    """The first screenshot on which the window's background is there and unchanged since the
    previous one, and the time the background was first seen."""
    deadline = time.monotonic() + timeout
    first_seen, previous = None, None
    while time.monotonic() < deadline:
        shot = capture()
        box = shot.bbox(PALE_YELLOW)
        if box is not None:
            if first_seen is None:
                first_seen = time.monotonic()
            if previous is not None and previous.raw == shot.raw:
                return shot, first_seen
            previous = shot
        elif proc.poll() is not None:
            break
        time.sleep(0.2)
    return None, first_seen


def check_headless(args):
    """Without a display the program falls back to the headless toolkit (the host chooses it,
    the Windows build finds it cannot open windows): the notice is written to standard error
    and still closes itself after seven seconds of wall-clock time."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    command = ([args.runner] if args.runner else []) + [args.exe, args.state]
    start = time.monotonic()
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=60)
    elapsed = time.monotonic() - start
    # The console gets UTF-8 on the host, the ANSI code page's bytes from the Windows build.
    lines = done.stderr.decode("cp1252" if args.runner else "utf-8").splitlines()
    caption = ("Ihr Computer wird in k\u00fcrze neu gestartet." if args.state == "reboot" else
               "Ihr Computer wird in k\u00fcrze heruntergefahren. Sie k\u00f6nnen diesen "
               "anschlie\u00dfend wieder neu starten.")
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    check(done.returncode == 0, f"program ended normally ({done.returncode})")
    check("[frmReboot] Label1: Automatisches Programm - Update" in lines, "title printed")
    check("[frmReboot] lblCaption: " + caption in lines, "notice text printed")
    closed = [line for line in lines if line.startswith("[frmReboot] closed after ")]
    after = int(closed[0].split()[3]) if closed else -1
    check(7000 <= after <= 7500, f"notice closed itself after {after} ms")
    check(7.0 <= elapsed <= 15.0, f"program took {elapsed:.1f} s")
    if failures:
        print("\n".join(lines))
    print(f"{len(failures)} failed" if failures else "all checks passed")
    return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--state", required=True, choices=sorted(STATES))
    ap.add_argument("--runner", help="runs the program (scripts/wine-run.sh for the exe)")
    ap.add_argument("--save", help="write the window's picture to this PNG file")
    ap.add_argument("--headless", action="store_true",
                    help="run without a display and read the notice from standard error")
    args = ap.parse_args()

    if args.headless:
        return check_headless(args)
    if not os.environ.get("DISPLAY"):
        print("FAIL: no DISPLAY: this test needs an X display (the CTest fixture zarn_session starts Xvfb)")
        return 1
    width, height, percent = STATES[args.state]
    command = ([args.runner] if args.runner else []) + [args.exe, args.state, "5000"]
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    try:
        shot, first_seen = wait_for_window(proc, 40)
        if shot is None:
            check(False, "the window appeared (no pale-yellow background on the screen)")
            return 1
        inner = shot.bbox(PALE_YELLOW)
        left, top = inner[0] - 1, inner[1] - 1
        w, h = inner[2] - inner[0] + 3, inner[3] - inner[1] + 3
        check((w, h) == (width, height), f"window size {w}x{h}, expected {width}x{height}")
        check(abs(left - (shot.width - width) // 2) <= 1 and
              abs(top - (shot.height - height) // 2) <= 1,
              f"window centred: at {left},{top} on a {shot.width}x{shot.height} screen")
        # The one-pixel grey frame: the top edge and the sides whole; the bottom edge at its
        # ends, since the caption's cut second line may be drawn over its middle.
        right, bottom = left + w - 1, top + h - 1
        frame = ([(x, top) for x in range(left, right + 1)] +
                 [(x, y) for y in range(top, bottom + 1) for x in (left, right)] +
                 [(x, bottom) for x in list(range(left, left + 20)) +
                  list(range(right - 19, right + 1))])
        check(all(shot.at(x, y) == GREY for x, y in frame), "grey frame around the window")
        check(shot.at(left + 2, top + 2) == PALE_YELLOW and
              shot.at(right - 2, bottom - 2) == PALE_YELLOW, "pale-yellow background")
        # Colours and places only: glyph shapes differ between the builds (Tahoma under Wine,
        # a sans-serif stand-in under FLTK), and Wine draws Tahoma Bold at 13 pixels (the
        # percentage) with regular strokes where Windows draws it bold.
        check(shot.count(DARK_BLUE, left, top, right, top + 48) > 30, "dark-blue title")
        check(shot.count(GREY, left + 2, top + 2, right - 2, top + 40) > 10,
              "grey edge of the title")

        bar_left, bar_top = left + 48, top + 64  # 720 and 960 twips
        if percent is not None:
            bar_width = percent * 4  # 60 twips a percent: 4 pixels at 96 DPI
            # The progress line's box reaches one pixel into the frame's top border, and the
            # line lies in front of it: a wrapped second line may cover much of that border, so
            # only the sides and the bottom are read.
            frame_ok = all(shot.at(x, bar_top + 24) == GREY for x in range(bar_left, bar_left + 400))
            frame_ok = frame_ok and all(shot.at(bar_left, y) == GREY and
                                        shot.at(bar_left + 399, y) == GREY
                                        for y in range(bar_top + 1, bar_top + 25))
            check(frame_ok, "grey frame of the bar, 400 x 25 pixels at 48,64 (sides, bottom)")
            # The row just under the frame's top border holds no text: bar, then background.
            row = [shot.at(x, bar_top + 1) for x in range(bar_left + 1, bar_left + 399)]
            expected = [LIGHT_BLUE if x < bar_left + bar_width else PALE_YELLOW
                        for x in range(bar_left + 1, bar_left + 399)]
            measured = sum(1 for p in row if p == LIGHT_BLUE)
            check(row == expected,
                  f"light-blue bar {bar_width} pixels wide (interior run {measured})")
            check(shot.count(DARK_RED, left, top, right, bottom) == 0, "no dark-red text")
        elif args.state == "message":
            check(shot.count(LIGHT_BLUE, left, top, right, bottom) == 0, "no bar")
            check(not all(shot.at(x, bar_top) == GREY for x in range(bar_left, bar_left + 400)),
                  "no frame of the bar")
            lines = [shot.count(DARK_RED, left, y, right, y + 20) for y in (top + 48, top + 69,
                                                                           top + 90)]
            check(all(n > 20 for n in lines), f"dark-red message on three lines {lines}")
        else:
            lines = [shot.count(RED, left, y, right, y + 20) for y in (top + 48, top + 69)]
            # The restart sentence takes one line in Tahoma, two in a wider fallback font.
            least = 2 if args.state == "shutdown" else 1
            check(all(n > 20 for n in lines[:least]), f"red notice text {lines}")

        if args.save:
            with tempfile.NamedTemporaryFile(suffix=".ppm") as tmp:
                tmp.write(shot.raw)
                tmp.flush()
                subprocess.run(["convert", tmp.name, "-crop", f"{w}x{h}+{left}+{top}",
                                "+repage", args.save], check=True)
            print("saved " + args.save)

        if args.state in ("reboot", "shutdown"):
            try:
                proc.wait(timeout=20)
                shown = time.monotonic() - first_seen
                check(5.5 <= shown <= 9.5,
                      f"notice closed itself {shown:.1f} s after it was first seen (7 s)")
            except subprocess.TimeoutExpired:
                check(False, "notice closed itself within 20 s")
    finally:
        if proc.poll() is None:
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    print(f"{len(failures)} failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
