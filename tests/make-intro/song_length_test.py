#!/usr/bin/env python3
"""A release of a two-minute song of our own, made by make-intro with its
defaults: it runs to the song's end and fades out. The song is built by
songbuild from two_minutes.song; intro-render of the release's INTRO.EXE
shows frames darkening to black and a mix falling to silence over the last
3 s, prints the block's exit line and ends with code 0, at the running time
FILE_ID.DIZ, README.TXT and the summary state. The progress count ends at
its last step. --preview writes its contact sheet and nothing else."""
import argparse
import array
import os
import re
import shutil
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from intro_screens import Png  # noqa: E402

TICKS_PER_SECOND = 128 * 12.8  # the song's tempo 128 throughout
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(what)
    return ok


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


def check_steps(stdout, what):
    steps = [(int(a), int(b)) for a, b in re.findall(r"^make-intro: \[(\d+)/(\d+)\]", stdout, re.M)]
    total = steps[-1][1] if steps else 0
    check(f"{what}: the progress count runs 1 to its total and ends there",
          steps and steps == [(k + 1, total) for k in range(total)], steps)


def brightness(path):
    png = Png(path)
    total = 0
    for row in png.rows:
        for px in row:
            total += sum(px if isinstance(px, tuple) else png.palette[px])
    return total / (png.width * png.height * 3)


def peak(samples, rate, start, seconds):
    a, b = int(start * rate) * 2, int((start + seconds) * rate) * 2
    return max((abs(s) for s in samples[a:b]), default=0)


def main():
    ap = argparse.ArgumentParser()
    for name in ["make-intro", "songbuild", "fixtures", "render", "source", "work"]:
        ap.add_argument("--" + name, required=True)
    args = ap.parse_args()
    work = args.work
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    song = os.path.join(work, "two.s3m")
    subprocess.run([args.songbuild, os.path.join(args.source, "tests/make-intro/two_minutes.song"), song], check=True)

    release = os.path.join(work, "release")
    made = run([args.make_intro, "--song", song, "--no-video", "--out", release, "--build-dir",
                os.path.join(work, "build")])
    if not check("make-intro made the release", made.returncode == 0, made.stdout + made.stderr):
        return 1
    check_steps(made.stdout, "make-intro")
    summary = made.stdout[made.stdout.index("make-intro: done"):]
    check("the summary states the running time",
          "length: to the song's end (2:00), then a 3 s fade-out: 2:03 in all" in summary, summary)
    diz = open(os.path.join(release, "FILE_ID.DIZ"), "rb").read().decode("ascii")
    readme = " ".join(open(os.path.join(release, "README.TXT"), "rb").read().decode("ascii").split())
    check("FILE_ID.DIZ states the running time", "Length 2:03," in diz, diz)
    check("README.TXT states the running time", "to its end, fades out and ends: 2:03 in all" in readme, readme)

    exe = os.path.join(release, "INTRO.EXE")
    end, fade, exit_line = run([args.fixtures, "ending-of", exe], check=True).stdout.split("\n")[:3]
    end, fade = int(end), int(fade)
    check("the spiral runs to the song's end at 2:00", abs(end / TICKS_PER_SECOND - 120) < 0.2, end)
    check("then fades out over 3 s", abs(fade / TICKS_PER_SECOND - 3) < 0.05, fade)

    # The intro as it plays: the last moment at full level, the fade-out's
    # quarters, its last frame.
    frames = os.path.join(work, "frames")
    wav = os.path.join(work, "intro.wav")
    ticks = [end - 0x800, end + fade // 4, end + fade // 2, end + 3 * fade // 4, end + fade - 32]
    rendered = run([args.render, "--content", exe, "--out", frames, "--wav", wav,
                    "--frames", ",".join(f"{t:X}" for t in ticks)])
    check("intro-render ends with exit code 0", rendered.returncode == 0, rendered.stderr[-500:])
    console = open(os.path.join(frames, "console.txt"), encoding="ascii", errors="replace").read().split("\n")
    lines = [line for line in console if line.strip()]
    check("it ends with the block's exit line", lines and lines[-1] == exit_line, lines[-3:])
    emulated = re.search(r"([\d.]+) s emulated", rendered.stderr)
    check("it runs 2:03, as the texts say", emulated and abs(float(emulated.group(1)) - 123) < 0.5, rendered.stderr[-300:])

    shots = sorted(f for f in os.listdir(frames) if f.endswith(".png"))
    if check("every moment was rendered", len(shots) == len(ticks), shots):
        levels = [brightness(os.path.join(frames, f)) for f in shots]
        full = levels[0]
        expected = [1, 0.75, 0.5, 0.25, 0]
        check("the frames darken evenly to black over the fade-out",
              all(abs(level / full - want) < 0.06 for level, want in zip(levels, expected)),
              [round(level / full, 3) for level in levels])

    with wave.open(wav) as w:
        rate = w.getframerate()
        samples = array.array("h", w.readframes(w.getnframes()))
        seconds = w.getnframes() / rate
    end_s = end / TICKS_PER_SECOND
    before = peak(samples, rate, end_s - 2, 2)
    during = [peak(samples, rate, end_s + k * 0.75, 0.75) for k in range(4)]
    last = peak(samples, rate, seconds - 0.05, 0.05)
    check("the mix plays at full level up to the fade-out", before > 2000, before)
    check("the mix falls through the fade-out to silence",
          all(a > b for a, b in zip([before] + during, during)) and last < before * 0.05,
          f"{before} {during} last {last}")
    check("the WAV lasts the running time", abs(seconds - 123) < 0.5, seconds)

    # The preview: its sheet alone.
    sheet = os.path.join(work, "sheet.png")
    nowhere = os.path.join(work, "no-release")
    shown = run([args.make_intro, "--song", song, "--preview", sheet, "--out", nowhere])
    if check("make-intro --preview wrote its sheet", shown.returncode == 0 and os.path.exists(sheet),
             shown.stdout + shown.stderr):
        check_steps(shown.stdout, "--preview")
        moments = re.findall(r"^make-intro:   ([0-9A-F]{5})h at (\d+:\d\d): (.*)$", shown.stdout, re.M)
        what = [m[2] for m in moments]
        check("the preview shows each phase, the spiral and the fade-out",
              what[:3] == ["full picture", "fade-in", "full picture again"] and "blob spiral" in what[3]
              and what[-1] == "fade-out" and moments[-1][1] == "2:01", moments)
        png = Png(sheet)
        check("the sheet holds a tile for each moment", png.width * png.height >= len(moments) * 320 * 200,
              (png.width, png.height))
        check("--preview writes no release", not os.path.exists(nowhere))

    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
