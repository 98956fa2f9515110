#!/usr/bin/env python3
"""Typical use of the program in real windows, as an analyst codes a video.

Run on an X display with a window manager (tests/desktop/run.sh starts both):

    typical_use.py --program build/release-werror/src/zukascope --screen 1280x800

It starts the program with a task-analysis document, loads a video through the "Load DV File"
dialog, steps it and presses hot keys while it is paused and while it plays, pauses, codes again
and saves, first in the windows as the program lays them out on its first start and then with the
video window resized so that the picture is drawn 506, 634, 762 and 890 pixels wide. Every saved
document is compared with the pictures that were on screen when the keys were pressed. It fails
when the program ends before it is closed, when a key's frame is not the picture on screen, or when
the saved document is not what was coded.

The program runs with glibc's heap checks, so memory damaged behind a picture aborts it at once.

What is on screen is read from the pixels: picture n of the test video spells n in a 4 x 6 grid of
flat cells, pure red for 0 and pure green for 1. The top three rows hold the bits of n (bit k in
column k % 4 of row k // 4), the bottom three rows the same bits inverted, so a picture caught
half-drawn reads as no number at all. Frames in the document count from 1: picture n is frame n + 1.

Only the standard library; xdotool, ImageMagick's `import` and `convert`, xwininfo, xprop and
ffmpeg as commands.
"""

import argparse
import glob
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

COLUMNS, ROWS = 4, 6  # the cells of the test pictures; half the rows carry the bits
BITS = COLUMNS * ROWS // 2
FPS = 30
DEFAULT_SECONDS = 60
WIDTHS = (506, 634, 762, 890)  # the widths the picture is drawn at after the first-run layout
DOC = (b"Motion Analysis File 3\r\n1\r\nHand|N\r\n2\r\nReach\t255\t82\t0.000\tkg\r\n"
       b"Grasp\t65280\t71\t0.000\tkg\r\n0\r\n")
KEYS = {0: "r", 1: "g"}  # element index -> its hot key (Reach R, Grasp G)
NAMES = {0: "Reach (R)", 1: "Grasp (G)"}
WAIT = 30.0  # seconds to wait for any one state before giving up (never a condition of success)

START = time.monotonic()


class Failure(Exception):
    pass


class Ended(Failure):
    """The program ended before the test closed it."""


def log(text):
    print(f"[{time.monotonic() - START:6.1f}s] {text}", flush=True)


def run(cmd, check=True, **kw):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if check and p.returncode != 0:
        why = p.stderr.decode(errors="replace").strip()
        raise Failure(f"{' '.join(cmd)} failed ({p.returncode}): {why}")
    return p


# ---- pictures


class Shot:
    """A screenshot of one window (P6, 8 bits per channel, as `import -depth 8` writes it)."""

    def __init__(self, data):
        fields, i = [], 0
        while len(fields) < 4:
            while data[i:i + 1].isspace():
                i += 1
            if data[i:i + 1] == b"#":
                i = data.index(b"\n", i) + 1
                continue
            j = i
            while not data[j:j + 1].isspace():
                j += 1
            fields.append(data[i:j])
            i = j
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit PPM")
        self.raw = data
        self.w, self.h = int(fields[1]), int(fields[2])
        self.pixels = memoryview(data)[i + 1:]
        if len(self.pixels) < self.w * self.h * 3:
            raise ValueError("short PPM")

    def px(self, x, y):
        o = (y * self.w + x) * 3
        p = self.pixels
        return p[o], p[o + 1], p[o + 2]


def is_picture(p):
    # The cells are red or green (how pure depends on the colour matrix a picture was converted
    # with); where two meet, scaling mixes them, as dark as 95 95 0 or 0 140 0. The view's bars
    # are black and the window grey: nothing else the video window draws is like that but the
    # yellow figures of its read-outs, which lie outside the view and are never reached from
    # inside the picture.
    r, g, b = p
    return b < 90 and r + g > 60


def is_black(p):
    return max(p) < 40


def cell_bit(p):
    r, g, b = p
    if b < 100 and g > r + 90:
        return 1
    if b < 100 and r > g + 90:
        return 0
    return None


class Picture:
    """The picture found in a screenshot of the video window: its rectangle and its frame."""

    def __init__(self, x, y, w, h, frame):
        self.x, self.y, self.w, self.h, self.frame = x, y, w, h, frame


def run_along(shot, fixed, start, horizontal, test):
    """The run of pixels passing `test` through `start` along a row (or column) `fixed`."""
    n = shot.w if horizontal else shot.h
    at = (lambda i: shot.px(i, fixed)) if horizontal else (lambda i: shot.px(fixed, i))
    if not test(at(start)):
        return None
    a = start
    while a > 0 and test(at(a - 1)):
        a -= 1
    b = start
    while b + 1 < n and test(at(b + 1)):
        b += 1
    return a, b


def find_picture(shot):
    """The picture in a screenshot of the video window, or None when there is none to read."""
    # The view is centred in the window's width and the picture in the view: a column near the
    # middle crosses it. Take the longest run of picture pixels down that column, then the row
    # through it, then the column through the middle of that row (the middle of the picture
    # itself is where cells meet, so rows and columns go through cells' centres instead).
    for cx in (shot.w * 3 // 8, shot.w * 5 // 8, shot.w // 2):
        best, y = None, 0
        while y < shot.h:
            if is_picture(shot.px(cx, y)):
                a, b = run_along(shot, cx, y, False, is_picture)
                if best is None or b - a > best[1] - best[0]:
                    best = (a, b)
                y = b + 1
            else:
                y += 1
        if best is not None and best[1] - best[0] >= 20:
            break
    else:
        return None
    xr = run_along(shot, best[0] + (best[1] - best[0]) * 5 // 12, cx, True, is_picture)
    yr = run_along(shot, xr[0] + (xr[1] - xr[0]) * 3 // 8, best[0] + (best[1] - best[0]) * 5 // 12,
                   False, is_picture)
    if yr is None:
        return None
    x0, x1 = xr
    y0, y1 = yr
    w, h = x1 - x0 + 1, y1 - y0 + 1
    if w < 40 or h < 20:
        return None
    # A rectangle whole on all four sides: the edges are picture, what lies beyond them is not.
    for t in (0.1, 0.5, 0.9):
        xs, ys = x0 + int(t * (w - 1)), y0 + int(t * (h - 1))
        for x, y in ((xs, y0), (xs, y1), (x0, ys), (x1, ys)):
            if not is_picture(shot.px(x, y)):
                return None
        for x, y in ((xs, y0 - 1), (xs, y1 + 1), (x0 - 1, ys), (x1 + 1, ys)):
            if 0 <= x < shot.w and 0 <= y < shot.h and is_picture(shot.px(x, y)):
                return None
    # The cells: nine samples round each centre, all of one colour.
    bits = []
    for row in range(ROWS):
        for col in range(COLUMNS):
            cxs = x0 + (2 * col + 1) * w / (2 * COLUMNS)
            cys = y0 + (2 * row + 1) * h / (2 * ROWS)
            dx, dy = w / (6 * COLUMNS), h / (6 * ROWS)
            seen = {cell_bit(shot.px(int(cxs + i * dx), int(cys + j * dy)))
                    for i in (-1, 0, 1) for j in (-1, 0, 1)}
            if len(seen) != 1 or None in seen:
                return Picture(x0, y0, w, h, None)
            bits.append(seen.pop())
    top, bottom = bits[:BITS], bits[BITS:]
    if any(a == b for a, b in zip(top, bottom)):
        return Picture(x0, y0, w, h, None)  # half of one picture, half of another
    index = sum(bit << k for k, bit in enumerate(top))
    return Picture(x0, y0, w, h, index + 1)


def view_rect(shot, pic):
    """The video view around the picture: the black bars beside it, up to the window's controls."""
    cx, cy = pic.x + pic.w // 2, pic.y + pic.h // 2
    top, bottom = pic.y, pic.y + pic.h - 1
    while top > 0 and is_black(shot.px(cx, top - 1)):
        top -= 1
    while bottom + 1 < shot.h and is_black(shot.px(cx, bottom + 1)):
        bottom += 1
    left, right = pic.x, pic.x + pic.w - 1
    while left > 0 and is_black(shot.px(left - 1, cy)):
        left -= 1
    while right + 1 < shot.w and is_black(shot.px(right + 1, cy)):
        right += 1
    return left, top, right - left + 1, bottom - top + 1


# ---- the test video and the document


def make_video(path, width, height, seconds):
    # Made small (4 x 6 pixels, one per cell) on geq's own picture counter N and blown up without
    # smoothing, so every cell is flat; H.264 4:2:0 as cameras and phones write it.
    def bit(row):
        return f"mod(floor(N/pow(2\\,X+{COLUMNS}*({row})))\\,2)"
    green = f"if(lt(Y\\,{ROWS // 2})\\,{bit('Y')}\\,1-{bit(f'Y-{ROWS // 2}')})"
    graph = (f"color=c=black:s={COLUMNS}x{ROWS}:r={FPS}:d={seconds + 1},format=gbrp,"
             f"geq=r='255*(1-{green})':g='255*{green}':b=0,"
             f"scale={width}:{height}:flags=neighbor,setsar=1,format=yuv420p")
    part = path + ".part.mp4"
    run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", graph,
         "-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-bf", "2", "-crf", "18",
         "-pix_fmt", "yuv420p", "-frames:v", str(seconds * FPS), part])
    os.replace(part, path)


def parse_doc(data):
    """The records of a saved task-analysis document: [(label, [elements], [(frame, element)])]."""
    lines = data.split(b"\r\n")
    if lines[0] != b"Motion Analysis File 3" or lines[-1] != b"":
        raise ValueError("not a whole Motion Analysis File 3")
    n = int(lines[1])
    labels, i, records = lines[2:2 + n], 2 + n, []
    for r in range(n):
        m = int(lines[i])
        elements = [e.split(b"\t")[0].decode("cp1252") for e in lines[i + 1:i + 1 + m]]
        i += 1 + m
        k = int(lines[i])
        bps = []
        for line in lines[i + 1:i + 1 + k]:
            fields = line.split()
            bps.append((int(fields[0]), int(fields[1])))
        i += 1 + k
        records.append((labels[r].decode("cp1252"), elements, bps))
    if i != len(lines) - 1:
        raise ValueError(f"{len(lines) - 1 - i} lines after the last record")
    return records


# ---- the program on the desktop


class Desktop:
    def __init__(self, program, screen, work, video, video_size, frames, check_heap):
        self.program, self.screen, self.work = program, screen, work
        self.video, self.video_size, self.frames = video, video_size, frames
        self.doc = os.path.splitext(video)[0] + ".mdf3"
        self.check_heap = check_heap
        self.proc = None
        self.where = "starting"
        self.last_shot = None
        self.expect = []  # one per key pressed: dict(element, lo, hi, what)
        self.element = 0  # the element row chosen: Reach when a document opens
        self.main = self.video_win = None

    # -- commands and state

    def alive(self):
        if self.proc is None:
            return
        status = self.proc.poll()
        if status is not None:
            how = (f"was killed by signal {signal.Signals(-status).name}" if status < 0
                   else f"exited with status {status}")
            raise Ended(f"the program {how} {self.where}")

    def wait_for(self, what, probe, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while True:
            self.alive()
            value = probe()
            if value is not None and value is not False:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"{what} did not happen within {timeout:.0f} s {self.where}")
            time.sleep(0.02)

    def xdo(self, *args):
        self.alive()
        return run(["xdotool", *args]).stdout.decode().strip()

    def key(self, *names):
        self.focus_main()
        self.xdo("key", *names)

    def windows(self, name):
        p = run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                 "--name", name], check=False)
        return [int(w) for w in p.stdout.split()]

    def geometry(self, win):
        """The window's inside on the screen (x, y, w, h) and the widths of the frame round it
        (left, right, top, bottom)."""
        info = run(["xwininfo", "-id", str(win)]).stdout.decode()
        val = {}
        for line in info.splitlines():
            k, _, v = line.strip().partition(":")
            val[k] = v.strip()
        g = tuple(int(val[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                        "Width", "Height"))
        ext = run(["xprop", "-id", str(win), "_NET_FRAME_EXTENTS"]).stdout.decode()
        frame = (0, 0, 0, 0)
        if "=" in ext:
            frame = tuple(int(v) for v in ext.split("=")[1].split(","))
        return g, frame

    def shot(self, win):
        p = run(["import", "-window", str(win), "-depth", "8", "ppm:-"], check=False)
        if p.returncode != 0:
            return None
        try:
            s = Shot(p.stdout)
        except (ValueError, IndexError):
            return None
        self.last_shot = s
        return s

    def picture(self):
        """The picture on screen in the video window, with its frame, or None."""
        s = self.shot(self.video_win)
        if s is None:
            return None
        p = find_picture(s)
        return p if p is not None and p.frame is not None else None

    def frame_until(self, what, test):
        """Waits for a picture on screen whose frame passes `test`; returns the frame."""
        seen = []

        def probe():
            p = self.picture()
            if p is None:
                return None
            seen.append(p.frame)
            return p.frame if test(p.frame) else None
        try:
            return self.wait_for(what, probe)
        except Ended:
            raise
        except Failure as e:
            last = (f"the last picture read was frame {seen[-1]}" if seen
                    else "no picture could be read")
            raise Failure(f"{e} ({last})") from None

    def active(self):
        out = run(["xdotool", "getactivewindow"], check=False).stdout.decode().strip()
        return int(out) if out.isdigit() else None

    def focus_main(self):
        # Keys go where the keyboard is, as on a desktop: the main frame, which the video window
        # hands it back to after its clicks. Should something else have it, the user clicks there.
        active = self.active()
        if active != self.main:
            log(f"the main frame does not have the keyboard ({active}); activating it")
            self.xdo("windowactivate", str(self.main))
            self.wait_for("the main frame taking the keyboard", lambda: self.active() == self.main)

    # -- start and load

    def start(self):
        home = os.path.join(self.work, "home")
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_RUNTIME_DIR=os.path.join(self.work, "runtime"), QT_QPA_PLATFORM="xcb")
        for d in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(env[d], mode=0o700, exist_ok=True)
        if self.check_heap:
            # glibc's heap checks: every malloc and free checks the chunks it touches, and memory
            # is filled with a pattern when handed out and freed, so a write past a picture aborts.
            # glibc 2.34 and later need libc_malloc_debug preloaded for the checks.
            found = sorted(glob.glob("/lib/*-linux-gnu/libc_malloc_debug.so.0") +
                           glob.glob("/usr/lib/*-linux-gnu/libc_malloc_debug.so.0"))
            if not found:
                raise Failure("libc_malloc_debug.so.0 (glibc's heap checks) is missing")
            lib = found[0]
            env["LD_PRELOAD"] = lib + (":" + env["LD_PRELOAD"] if env.get("LD_PRELOAD") else "")
            env["GLIBC_TUNABLES"] = "glibc.malloc.check=3" + (
                ":" + env["GLIBC_TUNABLES"] if env.get("GLIBC_TUNABLES") else "")
            env["MALLOC_PERTURB_"] = "165"
        self.log_path = os.path.join(self.work, "program.log")
        self.where = "while starting"
        self.proc = subprocess.Popen([self.program, self.doc], cwd=self.work, env=env,
                                     stdin=subprocess.DEVNULL, stdout=open(self.log_path, "wb"),
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.main = self.wait_for("the main frame appearing",
                                  lambda: (self.windows("Zukascope Task Analysis") or [None])[0])
        self.video_win = self.wait_for("the video window appearing",
                                       lambda: (self.windows("^Digital Video Window") or [None])[0])
        if self.check_heap:
            with open(f"/proc/{self.proc.pid}/maps") as f:
                if "libc_malloc_debug" not in f.read():
                    raise Failure("the program runs without glibc's heap checks")
        # The splash goes by itself after five seconds (a click would go to whatever lies under
        # it should it go first).
        self.wait_for("the splash going", lambda: not self.windows("^About$"))
        log(f"started {self.program} (pid {self.proc.pid}) with {self.doc}")

    def click_load(self):
        # The buttons' captions are the dark text in the window's bottom row: "Load DV File" is the
        # widest ("Frame" beside it, "Vol" when the video has sound).
        s = self.wait_for("a screenshot of the video window", lambda: self.shot(self.video_win))
        dark = {}
        for y in range(s.h - 30, s.h):
            for x in range(s.w):
                if max(s.px(x, y)) < 80:
                    dark.setdefault(x, []).append(y)
        captions, xs = [], sorted(dark)
        for x in xs:  # columns of dark pixels with gaps narrower than a word space between them
            if captions and x - captions[-1][1] <= 12:
                captions[-1][1] = x
            else:
                captions.append([x, x])
        if not captions:
            raise Failure(f"no \"Load DV File\" button in the video window {self.where}")
        left, right = max(captions, key=lambda c: c[1] - c[0])
        ys = [y for x in xs if left <= x <= right for y in dark[x]]
        (wx, wy, _, _), _ = self.geometry(self.video_win)
        self.xdo("mousemove", str(wx + (left + right) // 2), str(wy + (min(ys) + max(ys)) // 2),
                 "click", "1")

    def load_video(self):
        self.where = "while loading the video through \"Load DV File\""
        self.click_load()
        dialog = self.wait_for("the \"Load DV File\" dialog",
                               lambda: (self.windows("^Load DV File$") or [None])[0])
        self.wait_for("the dialog taking the keyboard", lambda: self.active() == dialog)
        # The file name field has the keyboard, and a whole path typed there opens that file
        # whatever the file type chosen below (the first, which lists every kind of video).
        self.xdo("type", "--delay", "5", self.video)
        self.xdo("key", "Return")
        self.wait_for("the dialog closing", lambda: not self.windows("^Load DV File$"))
        self.wait_for("the video window naming the video",
                      lambda: self.windows("^Digital Video Window - " +
                                           os.path.basename(self.video)))
        self.frame_until("the first picture on screen", lambda f: f == 1)
        self.wait_for("the main frame taking the keyboard back",
                      lambda: self.active() == self.main)
        log("loaded the video through the dialog; frame 1 is on screen")

    # -- the element list: which element row is chosen

    def find_element_rows(self):
        # Each element's row begins with a square of its colour; with no breakpoint yet, nothing
        # else in the right half of the task window is pure red or pure green.
        s = self.wait_for("a screenshot of the main frame", lambda: self.shot(self.main))
        boxes = {}
        for element, want in ((0, (255, 0, 0)), (1, (0, 255, 0))):
            pts = [(x, y) for y in range(0, s.h // 2) for x in range(s.w // 2, s.w)
                   if all(abs(a - b) < 40 for a, b in zip(s.px(x, y), want))]
            if not pts:
                raise Failure(f"no row for {NAMES[element]} in the task window's element list")
            x0, x1 = min(p[0] for p in pts), max(p[0] for p in pts)
            y0, y1 = min(p[1] for p in pts), max(p[1] for p in pts)
            if not (8 <= x1 - x0 <= 40 and 8 <= y1 - y0 <= 40):
                raise Failure(f"the square of {NAMES[element]} is {x1 - x0 + 1}x{y1 - y0 + 1}")
            boxes[element] = (x1 + 4, y0 + 2, min(x1 + 80, s.w - 4), y1 - 2)
        self.rows = boxes
        chosen = self.chosen()
        if chosen != 0:
            raise Failure(f"after opening the document the chosen element is {chosen}, not Reach")

    def chosen(self):
        """The element whose row is marked chosen in the element list, or None."""
        s = self.shot(self.main)
        if s is None:
            return None
        marked = []
        for element, (x0, y0, x1, y1) in self.rows.items():
            n = coloured = 0
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1, 2):
                    n += 1
                    coloured += min(s.px(x, y)) < 200
            marked.append((coloured / n, element))
        marked.sort()
        return marked[1][1] if marked[1][0] > 0.6 and marked[0][0] < 0.35 else None

    def video_above_main(self):
        out = run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout.decode()
        order = [int(v, 16) for v in out.partition("#")[2].split(",") if v.strip()]
        return (self.main in order and self.video_win in order and
                order.index(self.video_win) > order.index(self.main))

    def check_layout(self):
        """The element list's rows are in sight, and so is the picture: where the two windows
        overlap, the video window is the one in front."""
        (mx, my, mw, mh), (ml, mr, mt, mb) = self.geometry(self.main)
        (vx, vy, vw, vh), (fl, fr, ft, fb) = self.geometry(self.video_win)
        video = (vx - fl, vy - ft, vx + vw + fr, vy + vh + fb)
        for element, (x0, y0, x1, y1) in self.rows.items():
            ax0, ay0, ax1, ay1 = mx + x0, my + y0, mx + x1, my + y1
            if ax1 >= video[0] and ax0 < video[2] and ay1 >= video[1] and ay0 < video[3]:
                raise Failure(f"the video window covers the row of {NAMES[element]} "
                              f"in the element list {self.where}")
        overlap = (mx - ml < video[2] and video[0] < mx + mw + mr and
                   my - mt < video[3] and video[1] < my + mh + mb)
        if overlap and not self.video_above_main():
            raise Failure(f"the main frame is in front of the video window and hides part of "
                          f"the picture {self.where}")

    # -- coding

    def hot_key(self, lo, hi, what):
        """Presses the next element's key (they take turns) and waits until the program has
        taken it: its row is then the chosen one."""
        element = 1 - self.element
        self.key(KEYS[element])
        self.wait_for(f"the {NAMES[element]} row being chosen after its key",
                      lambda: self.chosen() == element)
        self.element = element
        self.expect.append(dict(element=element, lo=lo, hi=hi, what=f"{what} {self.where}"))
        return element

    def step(self, keys, expected):
        before = self.picture()
        for k in keys:
            self.key(k)
        return self.frame_until(f"frame {expected} on screen after {' '.join(keys)} from frame "
                                f"{before.frame if before else '?'}", lambda f: f == expected)

    def code_paused(self, keys, by):
        """Steps, then presses a hot key: its breakpoint is the picture on screen."""
        start = self.frame_until("a picture on screen", lambda f: True)
        frame = self.step(keys, start + by)
        element = self.hot_key(frame, frame, "pressed while paused")
        log(f"paused at frame {frame}: {NAMES[element]}")

    def play_and_code(self, presses=4, spacing=20):
        """Up plays; hot keys while it plays; Down pauses; one more key; Ctrl+S saves.

        Whether a key pressed while the video plays lands on the picture on screen cannot be told
        from outside to the frame: the picture moves on while the key travels. What is sound:
        - a picture on screen was put there before the key was pressed, and playing only goes
          forward, so the breakpoint is no earlier than the picture seen just before the key;
        - once the key's row is chosen the program has taken the key; a picture that reaches the
          screen after that was painted after the key was taken (Qt paints and sends a window's
          picture in one go on the thread that takes the keys), so the breakpoint is no later than
          the first new picture seen after that;
        - the next key waits for a picture past that bound, so every key has a frame of its own
          and the document must hold every key, in order, on its element;
        - after Down and one more key, that key's breakpoint is where the video stopped: the
          picture on screen must come to rest on exactly that frame and go no further.
        """
        self.where = f"while playing {self.layout}"
        start = self.frame_until("a picture on screen", lambda f: True)
        if start + 300 > self.frames:
            raise Failure(f"the test video ends too soon (frame {start} of {self.frames})")
        self.key("Up")
        bound = self.frame_until("the picture moving after Up", lambda f: f > start)
        for _ in range(presses):
            before = self.frame_until(f"a picture past frame {bound + spacing - 1}",
                                      lambda f: f >= bound + spacing)
            element = self.hot_key(before, None, "pressed while playing")
            seen = self.frame_until("a picture on screen", lambda f: True)
            after = self.frame_until(f"a new picture after frame {seen}", lambda f: f != seen)
            if after < seen:
                raise Failure(f"the picture went back from frame {seen} to {after} while playing")
            self.expect[-1]["hi"] = after
            log(f"playing: {NAMES[element]} between frames {before} and {after}")
            bound = after
        before = self.frame_until(f"a picture past frame {bound}", lambda f: f > bound)
        self.key("Down")
        self.where = f"after pausing {self.layout}"
        self.hot_key(before, None, "pressed after pausing")
        saved = self.save()
        stop = saved[-1][0]
        self.expect[-1]["lo"] = self.expect[-1]["hi"] = stop
        # Paused: the picture comes to rest on the frame the key was given, and stays there.
        rest = self.frame_until(f"the paused picture at the last key's frame {stop}",
                                lambda f: f >= stop)
        if rest != stop:
            raise Failure(f"the last key after pausing was saved at frame {stop}, but the "
                          f"picture on screen went on to frame {rest} {self.where}")
        log(f"paused at frame {stop}: the last key's frame is the picture on screen")

    def check_log(self):
        # The player checks the guard behind every picture's memory when it frees it, and says so
        # when something wrote there (glibc sees only what reaches past the guard).
        with open(self.log_path, "rb") as f:
            for line in f.read().decode(errors="replace").splitlines():
                if "written past" in line:
                    raise Failure(f"the program says: {line.strip()} ({self.where})")

    def save(self):
        self.check_log()
        self.check_layout()
        self.key("ctrl+s")
        want = len(self.expect)

        def saved():
            try:
                with open(self.doc, "rb") as f:
                    records = parse_doc(f.read())
            except (OSError, ValueError, IndexError) as e:
                raise Failure(f"the saved document {self.doc} cannot be read: {e}")
            bps = records[0][2] if records else []
            if len(bps) > want:
                raise Failure(f"the saved document holds {len(bps)} breakpoints; "
                              f"{want} keys were pressed")
            return records if len(bps) == want else None
        records = self.wait_for(f"the document saved with {want} breakpoints", saved)
        self.compare(records)
        log(f"saved: {want} breakpoints, each where its key was pressed")
        return records[0][2]

    def compare(self, records):
        if len(records) != 1 or records[0][0] != "Hand|N" or records[0][1] != ["Reach", "Grasp"]:
            raise Failure(f"the saved document's records changed: {records}")
        bps = records[0][2]
        for i, ((frame, element), e) in enumerate(zip(bps, self.expect)):
            hi = e["hi"] if e["hi"] is not None else math.inf
            if element != e["element"] or not e["lo"] <= frame <= hi:
                span = (f"frame {e['lo']}" if e["lo"] == hi else
                        f"frames {e['lo']} to {'the end' if hi == math.inf else hi}")
                raise Failure(
                    f"breakpoint {i + 1} of the saved document is {NAMES.get(element, element)} "
                    f"at frame {frame}; key {i + 1}, {NAMES[e['element']]} {e['what']}, "
                    f"was pressed with {span} on screen (saved: {bps})")

    # -- the video window's size

    def resize_video(self, width):
        """Sizes the video window so that the picture is drawn `width` pixels wide, and puts it in
        the screen's bottom right corner, clear of the task window's element list."""
        self.where = f"while sizing the video window for a picture {width} pixels wide"
        sw, sh = self.screen

        def found():
            s = self.shot(self.video_win)
            p = find_picture(s) if s else None
            return (s, p) if p else None
        s, pic = self.wait_for("a picture in the video window", found)
        _, _, vw, vh = view_rect(s, pic)
        extra_w, extra_h = s.w - vw, s.h - vh  # the window's margins and controls
        vid_w, vid_h = self.video_size
        cw = width + extra_w
        ch = extra_h + -(-width * vid_h // vid_w) + 16  # a view a little taller than the picture
        for _ in range(4):
            self.xdo("windowsize", str(self.video_win), str(cw), str(ch))
            (x, y, w, h), (fl, fr, ft, fb) = self.wait_for(
                f"the video window sized {cw}x{ch}",
                lambda: (lambda g: g if g[0][2] == cw else None)(self.geometry(self.video_win)))
            self.place_video(sw - fr - w, sh - fb - h)
            # In front, as the window manager puts a window whose edge the user drags; the main
            # frame keeps the keyboard.
            self.xdo("windowraise", str(self.video_win))
            self.wait_for("the video window in front of the main frame", self.video_above_main)

            def laid_out():
                s = self.shot(self.video_win)
                p = find_picture(s) if s else None
                if p is None or s.w != cw:
                    return None
                lx, ly, lw, lh = view_rect(s, p)
                # Drawn at the window's new size: the view fills what the controls leave.
                return (p, s, lw, lh) if (lw, lh) == (s.w - extra_w, s.h - extra_h) else None
            p, s, lw, lh = self.wait_for("the picture drawn at the video window's new size",
                                         laid_out)
            if p.w == width:
                break
            log(f"the picture is drawn {p.w} pixels wide in a {s.w}x{s.h} window; adjusting")
            if p.h >= lh:  # as high as the view: the height limits it
                ch += lh - p.h + 16
            cw += width - p.w
        else:
            raise Failure(f"the picture could not be drawn {width} pixels wide (it is {p.w})")
        self.check_layout()
        (x, y, w, h), _ = self.geometry(self.video_win)
        log(f"video window {w}x{h} at {x},{y}: picture drawn {p.w}x{p.h}")

    def place_video(self, x, y):
        """Moves the video window's inside to x, y on the screen (its frame around it)."""
        sw, sh = self.screen
        ask = (x, y)
        for _ in range(3):
            self.xdo("windowmove", str(self.video_win), str(ask[0]), str(ask[1]))
            try:
                self.wait_for("the video window moving",
                              lambda: self.geometry(self.video_win)[0][:2] == ask, timeout=5)
                return
            except Ended:
                raise
            except Failure:
                pass
            # The window manager placed it elsewhere (its frame, say, where the inside was asked
            # for): ask again, off by as much.
            (gx, gy, _, _), _ = self.geometry(self.video_win)
            ask = (ask[0] + x - gx, ask[1] + y - gy)
        (gx, gy, w, h), (fl, fr, ft, fb) = self.geometry(self.video_win)
        if gx - fl < 0 or gy - ft < 0 or gx + w + fr > sw or gy + h + fb > sh:
            raise Failure(f"the video window could not be moved onto the screen "
                          f"(it is at {gx},{gy})")

    # -- the whole use

    def use(self):
        self.start()
        self.load_video()
        self.find_element_rows()
        pic = self.wait_for("the first picture", self.picture)
        (x, y, w, h), _ = self.geometry(self.video_win)
        self.layout = f"in the first-run layout (picture {pic.w} px wide)"
        self.where = self.layout
        log(f"first-run layout: video window {w}x{h} at {x},{y}, picture drawn {pic.w}x{pic.h}")
        self.check_layout()
        # Step and code while paused: Right steps a frame, Left back, Page Down the frame step.
        self.code_paused(["Right", "Right", "Right"], 3)
        self.code_paused(["Next"], 15)
        self.code_paused(["Right", "Right", "Left"], 1)
        self.play_and_code()
        for width in WIDTHS:
            self.resize_video(width)
            self.layout = f"with the picture drawn {width} px wide"
            self.where = self.layout
            self.code_paused(["Right", "Right"], 2)
            self.play_and_code()
        self.close()

    def close(self):
        # Alt+F4 asks the window manager to close the main frame, as its close button does.
        self.where = "while closing"
        self.key("alt+F4")
        deadline = time.monotonic() + WAIT
        answered = False
        while self.proc.poll() is None:
            others = [w for w in self.windows(".") if w not in (self.main, self.video_win)]
            if others and not answered:
                # Everything was saved, so no question is expected; should one come, it is
                # answered No, which leaves the document as it was compared.
                names = [run(["xdotool", "getwindowname", str(w)], check=False)
                         .stdout.decode().strip() for w in others]
                log(f"NOTE: a window came up while closing: {names}; answering No")
                self.xdo("key", "alt+n")
                answered = True
            if time.monotonic() > deadline:
                raise Failure(f"the program did not end within {WAIT:.0f} s of closing its window")
            time.sleep(0.05)
        status = self.proc.returncode
        self.proc = None
        if status != 0:
            how = f"signal {signal.Signals(-status).name}" if status < 0 else f"status {status}"
            raise Failure(f"the program ended with {how} after its window was closed")
        self.check_log()
        log("closed: the program exited with status 0")

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()


def main():
    # Stopped from outside (run.sh's trap, a time limit): the program goes too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--program", default=os.environ.get("ZUKASCOPE"),
                    help="the zukascope binary (default: $ZUKASCOPE)")
    ap.add_argument("--screen", required=True, help="the screen's size, WIDTHxHEIGHT")
    # The player converts a picture at the size it is drawn only when that is smaller than the
    # video (a smaller video is converted at its own size and drawn larger), so a 1280x720 video
    # is converted at every width tried here.
    ap.add_argument("--video-size", default="1280x720", help="the test video's size (1280x720)")
    ap.add_argument("--seconds", type=int, default=DEFAULT_SECONDS, help="the test video's length")
    ap.add_argument("--videos", help="a folder to keep the generated videos in "
                    "(default: made anew each run)")
    ap.add_argument("--keep", action="store_true", help="keep the work folder after a pass")
    ap.add_argument("--no-heap-check", action="store_true", help="run without glibc's heap checks")
    args = ap.parse_args()
    if not args.program or not os.access(args.program, os.X_OK):
        print(f"typical_use: FAIL: no program to run: {args.program!r} (--program or $ZUKASCOPE)",
              file=sys.stderr)
        return 2
    screen = tuple(int(v) for v in args.screen.lower().split("x"))
    size = args.video_size
    video_size = tuple(int(v) for v in size.lower().split("x"))

    work = tempfile.mkdtemp(prefix=f"zukascope-typical-{args.screen}-")
    name = f"cells-{size}-{args.seconds}s.mp4"
    cache = args.videos or work
    os.makedirs(cache, exist_ok=True)
    made = os.path.join(cache, name)
    if not os.path.exists(made):
        make_video(made, *video_size, args.seconds)
    # The video and its document side by side: "Load DV File" opens the document beside a video.
    video = os.path.join(work, "coding.mp4")
    if made != video:
        shutil.copyfile(made, video)
    with open(os.path.splitext(video)[0] + ".mdf3", "wb") as f:
        f.write(DOC)
    log(f"screen {args.screen}, video {size} H.264 4:2:0 at {FPS} fps, {args.seconds} s; "
        f"work in {work}")

    d = Desktop(os.path.abspath(args.program), screen, work, video, video_size,
                args.seconds * FPS, not args.no_heap_check)
    try:
        d.use()
    except Failure as e:
        shots = []
        if d.last_shot is not None:
            path = os.path.join(work, "last-shot.png")
            if run(["convert", "ppm:-", path], check=False,
                   input=bytes(d.last_shot.raw)).returncode == 0:
                shots.append(path)
        path = os.path.join(work, "screen.png")
        if run(["import", "-window", "root", path], check=False).returncode == 0:
            shots.append(path)
        d.stop()
        tail = ""
        if os.path.exists(os.path.join(work, "program.log")):
            with open(os.path.join(work, "program.log"), "rb") as f:
                tail = f.read()[-3000:].decode(errors="replace")
        print(f"typical_use {args.screen}: FAIL: {e}\n  screenshots: {', '.join(shots) or 'none'}"
              f"\n  work folder: {work}\n  the program's output:\n{tail or '(none)'}",
              file=sys.stderr)
        return 1
    finally:
        d.stop()
    log(f"PASS at {args.screen}")
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
