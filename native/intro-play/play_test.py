#!/usr/bin/env python3
"""intro-play under a private Xvfb server, driven as a user would drive it.

Each case compares what the window showed and what the audio device got with
intro-render's frames and WAV of the same run:
- picture, ESC, sound: the window frozen on the frame of tick 1000h (a test
  option; the run goes on) is screenshot from Xvfb's frame buffer, scaled back
  and compared with intro-render's frame of that tick; ESC held with xdotool
  ends the intro with exit code 0; the mix the device took equals
  intro-render --wav of the same run (its keys replayed with --keys);
- 4:3, resize, close: the picture with 4:3 rows, and again after the window
  grew to the screen's size; without an audio device (wall clock); closing
  the window ends the run at once;
- whole run: SDL's disk audio driver, faster than real time; the program runs
  to its end, the mix the device took equals intro-render's and the file
  SDL wrote holds it.

usage: play_test.py INTRO_PLAY INTRO_RENDER WORK_DIR [CASE...]
"""
import array
import ctypes
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import xvfb  # noqa: E402
from intro_screens import Png  # noqa: E402

WIDTH, HEIGHT = 320, 200
SCREEN = (1280, 1024)
WAV_HEADER = 44


class Display(xvfb.PrivateXvfb):
    """A private Xvfb server whose screen is a memory-mapped XWD file."""

    def __init__(self, work):
        self.fbdir = tempfile.mkdtemp(dir=work, prefix="fb")
        super().__init__(*SCREEN, extra_args=("-fbdir", self.fbdir))

    def geometry(self, window):
        text = self.xdotool("getwindowgeometry", window)
        position = re.search(r"Position: (\d+),(\d+)", text)
        size = re.search(r"Geometry: (\d+)x(\d+)", text)
        if not position or not size:
            return None
        return tuple(int(v) for v in position.groups() + size.groups())

    def screenshot(self, x, y, w, h):
        """The screen's pixels in the rectangle as rows of (r, g, b)."""
        with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as f:
            data = f.read()
        fields = struct.unpack(">25I", data[:100])
        header_size, byte_order, bits, line = fields[0], fields[7], fields[11], fields[12]
        masks, colours = fields[14:17], fields[19]
        if bits != 32:
            raise SystemExit(f"Xvfb screen has {bits} bits per pixel")
        start = header_size + 12 * colours
        shifts = [(m & -m).bit_length() - 1 for m in masks]
        words = array.array("I", data[start:start + line * (y + h)])
        if (byte_order == 0) != (sys.byteorder == "little"):
            words.byteswap()
        per_line = line // 4
        return [[tuple((v & m) >> s for m, s in zip(masks, shifts)) for v in words[r * per_line + x:r * per_line + x + w]]
                for r in range(y, y + h)]

    def close_window(self, window):
        """What a window manager does when the user closes a window:
        WM_DELETE_WINDOW through a WM_PROTOCOLS client message."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

        display = x11.XOpenDisplay(self.name.encode())
        if not display:
            raise SystemExit(f"cannot open display {self.name}")
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(window)
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)


class Case:
    def __init__(self, name):
        self.name, self.failures = name, []

    def check(self, what, passed, detail=""):
        print(f"  {'ok  ' if passed else 'FAIL'} {what}{(': ' + detail) if detail and not passed else ''}")
        if not passed:
            self.failures.append(what)
        return passed


def wait_until(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    return None


class Player:
    """intro-play on a display; its stderr in WORK/NAME.log."""

    def __init__(self, display, binary, work, name, args, audio_driver="dummy", extra_env=None):
        self.log_path = os.path.join(work, name + ".log")
        self.display = display
        env = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER=audio_driver, **xvfb.X11_ENV,
                   **(extra_env or {}))
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([binary, *args], env=env, stdout=log, stderr=log,
                                            stdin=subprocess.DEVNULL)
        self.started = time.monotonic()
        # Generous: on a loaded machine the window has been seen to take 15 s.
        self.window = wait_until(lambda: display.xdotool("search", "--name", "realmode intro").split("\n")[0], 20)

    def title(self):
        return self.display.xdotool("getwindowname", self.window)

    def wait_frozen(self, timeout):
        """The tick of the frozen frame, once the title says so."""
        title = wait_until(lambda: re.search(r"tick ([0-9A-F]+)h \(frozen\)", self.title()), timeout)
        return int(title.group(1), 16) if title else None

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()


def render(intro_render, work, name, args):
    out = os.path.join(work, name)
    os.makedirs(out, exist_ok=True)
    result = subprocess.run([intro_render, *args], cwd=out, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise SystemExit(f"intro-render {' '.join(args)} failed: {result.stderr}")
    return out


def compare_picture(shot, frame, rect, row_of, column_of):
    """Every screen pixel of the picture rectangle equals the frame's pixel that
    nearest-neighbour scaling puts there; black around it. Returns a list of
    differences (at most a few)."""
    x0, y0, w, h = rect
    differences = []
    for y, line in enumerate(shot):
        for x, pixel in enumerate(line):
            inside = x0 <= x < x0 + w and y0 <= y < y0 + h
            value = frame.rows[row_of(y - y0)][column_of(x - x0)] if inside else (0, 0, 0)
            want = frame.palette[value] if isinstance(value, int) else value  # palette or RGB frames
            if tuple(pixel) != tuple(want):
                differences.append(f"({x}, {y}) is {pixel}, want {want}")
                if len(differences) >= 5:
                    return differences
    return differences


def frame_png(out, tick):
    return Png(os.path.join(out, f"frame_{tick:05X}.png"))


def case_picture_escape_sound(binary, intro_render, work, display):
    case = Case("picture, ESC, sound")
    mix, keys = os.path.join(work, "escape_mix.wav"), os.path.join(work, "escape_keys.txt")
    player = Player(display, binary, work, "escape",
                    ["--freeze-at", "1000", "--write-mix", mix, "--write-keys", keys, "--stats"])
    if not case.check("the window opens with a title naming the program", player.window is not None):
        player.wait(5)
        return case
    tick = player.wait_frozen(20)
    shown_after = time.monotonic() - player.started
    if case.check("a frame at or past tick 1000h is shown", tick is not None and tick >= 0x1000):
        # Tick 1000h is 2.5 s into the music: paced by the (dummy) audio device's clock.
        case.check("it comes after about 2.5 s of the device's clock", 2.0 < shown_after < 8.0, f"{shown_after:.2f} s")
        out = render(intro_render, work, "escape_frames", ["--out", ".", "--frames", f"{tick:X}"])
        geometry = display.geometry(player.window)
        case.check("the window is 3 times the picture", geometry is not None and geometry[2:] == (960, 600),
                   str(geometry))
        if geometry:
            shot = display.screenshot(*geometry)
            diff = compare_picture(shot, frame_png(out, tick), (0, 0, 960, 600), lambda y: y // 3, lambda x: x // 3)
            case.check("the screenshot scaled back equals intro-render's frame of that tick", not diff,
                       "; ".join(diff))
    # Held for a while: the intro reads port 60h once a frame.
    display.xdotool("mousemove", "100", "100")
    display.xdotool("keydown", "--window", player.window, "Escape")
    time.sleep(0.3)
    display.xdotool("keyup", "--window", player.window, "Escape")
    code = player.wait(10)
    case.check("ESC ends the intro with exit code 0", code == 0, f"exit code {code}; {player.log()}")
    case.check("the window is gone", not display.xdotool("search", "--name", "realmode intro"))
    # Underruns depend on the machine's load (the benchmark counts them); the
    # mix must be the same either way.
    underruns = re.search(r"(\d+) underruns", player.log())
    print(f"  note: {underruns.group(1) if underruns else '?'} underruns")
    if code == 0 and os.path.exists(keys):
        with open(keys) as f:
            key_list = f.read().strip()
        case.check("the keys sent include ESC's make code", re.search(r":1(,|$)", key_list) is not None, key_list)
        out = render(intro_render, work, "escape_replay", ["--keys", key_list, "--wav", "replay.wav"])
        with open(mix, "rb") as f:
            played = f.read()
        with open(os.path.join(out, "replay.wav"), "rb") as f:
            rendered = f.read()
        case.check("the mix the device took equals intro-render --wav of the same run, sample for sample",
                   played == rendered and len(played) > WAV_HEADER + 4 * 44100,
                   f"{len(played)} bytes against {len(rendered)}")
    return case


def case_aspect_resize_close(binary, intro_render, work, display):
    case = Case("4:3, resize, close, no audio device")
    player = Player(display, binary, work, "close", ["--aspect", "4:3", "--scale", "2", "--freeze-at", "800"],
                    audio_driver="no-such-driver")
    if not case.check("the window opens", player.window is not None):
        player.wait(5)
        return case
    tick = player.wait_frozen(20)
    shown_after = time.monotonic() - player.started
    if case.check("a frame at or past tick 800h is shown", tick is not None and tick >= 0x800):
        case.check("paced by the wall clock: about 1.25 s in", 0.9 < shown_after < 6.0, f"{shown_after:.2f} s")
        case.check("it says it plays silently", "no audio device" in player.log(), player.log())
        frame = frame_png(render(intro_render, work, "close_frames", ["--out", ".", "--frames", f"{tick:X}"]), tick)
        geometry = display.geometry(player.window)
        case.check("the window is 640 x 480", geometry is not None and geometry[2:] == (640, 480), str(geometry))
        if geometry:
            diff = compare_picture(display.screenshot(*geometry), frame, (0, 0, 640, 480),
                                   lambda y: y * HEIGHT // 480, lambda x: x // 2)
            case.check("4:3: each row 2.4 screen rows, each column 2", not diff, "; ".join(diff))
        # A larger window (as fullscreen makes it; toggling fullscreen itself
        # needs a window manager, which this display has not).
        display.xdotool("windowmove", player.window, "0", "0")
        display.xdotool("windowsize", player.window, str(SCREEN[0]), str(SCREEN[1]))
        large = wait_until(lambda: (g := display.geometry(player.window)) and g == (0, 0) + SCREEN and g, 5)
        if case.check("the window grows to the screen's size", large is not None, str(display.geometry(player.window))):
            # 1280 x 1024 holds the 4:3 picture four times: 1280 x 960, 32 rows of black above and below.
            # Generous: one screenshot of the whole screen, read in Python, has
            # taken over a second on a loaded machine, and the first may come
            # before the redraw.
            diff = wait_until(lambda: not compare_picture(display.screenshot(*large), frame, (0, 32, 1280, 960),
                                                          lambda y: y * HEIGHT // 960, lambda x: x // 4), 15)
            case.check("the picture is drawn again 4 times as large, centred", diff is not None)
    closed_at = time.monotonic()
    display.close_window(player.window)
    code = player.wait(5)
    took = time.monotonic() - closed_at
    case.check("closing the window ends the run at once", code == 0 and took < 1.5,
               f"exit code {code} after {took:.2f} s; {player.log()}")
    return case


def case_whole_run(binary, intro_render, work, display):
    case = Case("whole run, disk audio driver")
    raw, mix = os.path.join(work, "whole.raw"), os.path.join(work, "whole_mix.wav")
    # SDL's disk driver writes what it plays to a file; with a 5 ms pause a
    # 512-frame buffer goes about twice as fast as real time.
    player = Player(display, binary, work, "whole", ["--write-mix", mix, "--stats"], audio_driver="disk",
                    extra_env={"SDL_DISKAUDIOFILE": raw, "SDL_DISKAUDIODELAY": "5"})
    code = player.wait(60)
    case.check("the program runs to its end: exit code 0", code == 0, f"exit code {code}; {player.log()}")
    if code != 0:
        return case
    out = render(intro_render, work, "whole_render", ["--wav", "intro.wav"])
    with open(os.path.join(out, "intro.wav"), "rb") as f:
        rendered = f.read()
    with open(mix, "rb") as f:
        played = f.read()
    case.check("the mix the device took equals intro-render --wav", played == rendered,
               f"{len(played)} bytes against {len(rendered)}")
    # "Frames" mean the same in both: those the program drew.
    counted = subprocess.run([intro_render], capture_output=True, text=True, check=False).stderr
    drawn = [re.findall(r"(\d+) frames drawn", log)[-1:] for log in (player.log(), counted)]  # the last line's
    case.check("intro-play counts the frames drawn as intro-render does", drawn[0] and drawn[0] == drawn[1],
               f"intro-play: {drawn[0]}, intro-render: {drawn[1]}")
    with open(raw, "rb") as f:
        disk = f.read()
    # Around the mix SDL wrote silence (before the first frame, after the
    # last, and in place of frames an underrun did not have): the file's
    # sounding frames are the mix's, all of them, in order.
    sounding = lambda pcm: [f for f in array.array("I", pcm[:len(pcm) // 4 * 4]) if f]
    underruns = re.search(r"(\d+) underruns", player.log())
    print(f"  note: {underruns.group(1) if underruns else '?'} underruns")
    case.check("SDL's file holds the whole mix in order, with silence around it",
               sounding(disk) == sounding(rendered[WAV_HEADER:]) and len(disk) >= len(rendered) - WAV_HEADER,
               f"{len(disk)} bytes of file")
    return case


CASES = {"escape": case_picture_escape_sound, "close": case_aspect_resize_close, "whole": case_whole_run}


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    binary, intro_render, work = (os.path.abspath(p) for p in sys.argv[1:4])
    names = sys.argv[4:] or list(CASES)
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            raise SystemExit(f"{tool} not found (Debian packages xvfb, xdotool)")
    os.makedirs(work, exist_ok=True)
    failed = []
    for name in names:
        with Display(work) as display:
            print(f"{name}:")
            case = CASES[name](binary, intro_render, work, display)
            if case.failures:
                failed.append(f"{case.name}: {', '.join(case.failures)}")
    if failed:
        print("FAILED\n  " + "\n  ".join(failed))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
