#!/usr/bin/env python3
"""Per-effect cases against the reference player: small one-channel songs,
each an effect with and without its parameter memory, rendered by both
players and measured row by row.

Every case plays a plain tone first; the measure is taken on tick 0 of
given rows (where the row before has ended): the pitch in cents from the
reference's (or on each tick of the row: "ticks"; the level on each tick
from the plain tone's: "tick levels"), the level in dB from the render's own plain tone (so the two
mixes' gains do not count), or the vibrato's swing (half the distance from
the lowest to the highest pitch over three rows from the given one, in
cents), the tremolo's (highest minus lowest level over three rows, in dB),
or the loudness of the row's start (dB of the render's RMS; the mixes' own
gains differ by a few dB, a silent channel by far more).

  effect_cases.py [--build DIR] [--work DIR] [--detail]

Sample 1 is a saw at C2Spd 15977, sample 2 a saw at 8363 (the rate at which
tracker periods and ours agree without scaling), sample 3 a quieter sine a
fifth higher (for the instrument changes), sample 4 a saw at 6279 (a slow
tone portamento whose tracker speed is no whole speed of ours).
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

import audio

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TIMER_HZ = 1193182
TIMER_DIVIDEND = 93217
SPEED, TEMPO = 6, 125

HEAD = """title "effect case"
speed %d
tempo %d
global_volume 64
master_volume 64
stereo no
channel 1 left 7
instrument 1 "saw" tone rate=16000 loop=0.5 attack=0.02 wave=1 cutoff_hz=4000 attack_cutoff_hz=4000 level=0.9
instrument 2 "saw 8363" tone rate=8363 loop=0.5 attack=0.02 wave=1 cutoff_hz=3000 attack_cutoff_hz=3000 level=0.9
instrument 3 "sine" tone pitch_hz=392 rate=16000 loop=0.5 attack=0.02 wave=0 level=0.9 volume=32
instrument 4 "saw 6279" tone rate=6279 loop=0.5 attack=0.02 wave=1 cutoff_hz=2500 attack_cutoff_hz=2500 level=0.9
""" % (SPEED, TEMPO)

# name: (track lines, measure, rows measured). Measures: "pitch", "level", "swing".
CASES = {
    "instrument without note, then notes": ("00 ... 01 .. ...|04 C-4 .. .. ...|08 D-4 .. .. ...", "loudness", [5, 9]),
    "instrument and volume without note, then notes": ("00 ... 01 20 ...|04 C-4 .. .. ...|08 D-4 .. .. ...",
                                                       "loudness", [5, 9]),
    "instrument change without note": ("00 C-4 03 .. ...|04 ... 01 .. ...|06 D-4 .. .. ...", "pitch", [5, 7]),
    "E08 at 8363": ("00 C-5 02 .. ...|02-08 ... .. .. E08", "pitch", [3, 6, 9]),
    "F08 at 8363": ("00 C-4 02 .. ...|02-08 ... .. .. F08", "pitch", [3, 6, 9]),
    "E08 at 15977": ("00 C-5 01 .. ...|02-08 ... .. .. E08", "pitch", [3, 6, 9]),
    "F08 at 15977": ("00 C-4 01 .. ...|02-05 ... .. .. F08", "pitch", [3, 5, 6]),
    "E01 for 20 rows at 15977": ("00 C-4 01 .. ...|02-21 ... .. .. E01", "pitch", [8, 14, 22]),
    "F01 for 20 rows at 15977": ("00 C-4 01 .. ...|02-21 ... .. .. F01", "pitch", [8, 14, 22]),
    "E00 after F08 (shared memory)": ("00 C-4 01 .. ...|02 ... .. .. F08|03-05 ... .. .. E00", "pitch", [3, 4, 6]),
    "EF4, EE8 fine": ("00 C-5 01 .. ...|02-04 ... .. .. EF4|05-07 ... .. .. EE8", "pitch", [5, 8]),
    "G08 up, G00": ("00 C-4 01 .. ...|02 C-5 .. .. G08|03-06 ... .. .. G00", "pitch", [3, 4, 5]),
    "G01 up, G00 at 6279": ("00 C-4 04 .. ...|02 D-4 .. .. G01|03-14 ... .. .. G00", "pitch", [4, 8, 12, 15]),
    "G08 down at 8363": ("00 C-5 02 .. ...|02 C-4 .. .. G08|03-06 ... .. .. G00", "pitch", [3, 4, 5]),
    "G00 after F02 (own memory)": ("00 C-4 01 .. ...|02-03 ... .. .. F02|04 C-4 .. .. G00|05 ... .. .. G00",
                                   "pitch", [4, 5, 6]),
    "H48, H00": ("00 C-4 01 .. ...|02-05 ... .. .. H48|06-09 ... .. .. H00", "swing", [2, 6]),
    "H48 at 8363": ("00 C-4 02 .. ...|02-05 ... .. .. H48", "swing", [2]),
    "H00 after D01 (own memory)": ("00 C-4 01 .. ...|02-05 ... .. .. H48|06 ... .. .. D01|07-10 ... .. .. H00",
                                   "swing", [7]),
    "R48 tremolo": ("00 C-4 01 .. ...|02-05 ... .. .. R48", "tremolo", [2]),
    "R00 after D01 (shared memory)": ("00 C-4 01 .. ...|02-05 ... .. .. R48|06 ... .. .. D01|07-10 ... .. .. R00",
                                      "tremolo", [7]),
    "D04, D00": ("00 C-4 01 .. ...|02 ... .. .. D04|03 ... .. .. D00", "level", [3, 4]),
    "D00 after E04 (shared memory)": ("00 C-4 01 .. ...|02 ... .. .. E04|03-04 ... .. .. D00", "level", [4, 5]),
    "K04, K00 after D02": ("00 C-4 01 .. ...|02 ... .. .. H01|03 ... .. .. K04|04 ... .. .. D02|05 ... .. .. K00",
                           "level", [4, 5, 6]),
    "L00 after D04": ("00 C-4 01 .. ...|02 C-5 .. .. G04|03 ... .. .. D04|04 ... .. .. L00", "level", [4, 5]),
    "Q53, Q00 after D01 (shared memory)": ("00 C-4 01 .. ...|02 ... .. .. Q53|03 ... .. .. D01|04 C-4 01 .. ...|"
                                           "05 ... .. .. Q00", "level", [3, 6]),
}
PLAIN_ROW = 1


def tick_seconds(which):
    if which == "reference":
        return int(44100 * 2.5 / TEMPO) / 44100
    return 32 * (TIMER_DIVIDEND // TEMPO) / TIMER_HZ


def render_pair(build, s3mconv, stem, song, seconds):
    """The reference's render of `song` and ours of its conversion."""
    subprocess.run([s3mconv, "--quiet", song, stem + ".bin"], check=True)
    subprocess.run([os.path.join(build, "bin", "module-render"), "--seconds", str(math.ceil(seconds)),
                    stem + ".bin", stem + ".ours.wav"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--samplerate", "44100", "--no-float",
                    "--filter", "2", "--output-type", "wav", "--subsong", "0", "--end-time", str(seconds),
                    song], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return audio.Render(song + ".wav"), audio.Render(stem + ".ours.wav")


def case_stem(work, name):
    return os.path.join(work, "".join(c if c.isalnum() else "_" for c in name))


def case_seconds(rows):
    return rows * SPEED * tick_seconds("reference") + 0.5


def render_case(build, s3mconv, work, name, lines):
    stem = case_stem(work, name)
    rows = max(int(line.split()[0].split("-")[-1]) for line in lines.split("|")) + 4
    src = HEAD + "track t\n" + "".join("  %s\n" % l for l in lines.split("|")) + "end\npattern p\n  1 t\nend\norder p\n"
    with open(stem + ".song", "w") as f:
        f.write(src)
    subprocess.run([os.path.join(build, "bin", "songbuild"), stem + ".song", stem + ".s3m"], check=True)
    return render_pair(build, s3mconv, stem, stem + ".s3m", case_seconds(rows))


def first_sound(render):
    for i, x in enumerate(render.mono[:render.rate]):
        if abs(x) > 200:
            return i / render.rate
    return 0.0


def measure(render, which, row, kind):
    row_s = SPEED * tick_seconds(which)
    t = first_sound(render) + row * row_s
    if kind == "swing":
        # Over three rows: a cycle of speed 4 takes 32 ticks.
        found = [audio.pitch(render, t + k * 0.01, t + k * 0.01 + 0.02) for k in range(int(3 * row_s / 0.01) - 2)]
        found = [f for f in found if f]
        return 600 * math.log2(max(found) / min(found)) if found else None
    if kind == "tremolo":
        levels = [audio.db(audio.rms(render.mono, render.index(t + k * 0.005), render.index(t + k * 0.005 + 0.01)))
                  for k in range(int(3 * row_s / 0.005) - 2)]
        return max(levels) - min(levels)
    if kind == "pitch":
        return audio.pitch(render, t + 0.004, t + 0.019)
    tick = tick_seconds(which)
    if kind == "ticks":
        return [audio.pitch(render, t + k * tick + 0.003, t + (k + 1) * tick - 0.002) for k in range(SPEED)]
    if kind == "tick levels":
        return [audio.db(audio.rms(render.mono, render.index(t + k * tick + 0.003), render.index(t + (k + 1) * tick)))
                for k in range(SPEED)]
    if kind == "loudness":
        return audio.db(audio.rms(render.mono, render.index(t + 0.004), render.index(t + 0.06)), floor=1e-9)
    return audio.db(audio.rms(render.mono, render.index(t + 0.004), render.index(t + 0.019)))


UNITS = {"pitch": "cents", "ticks": "cents", "tick levels": "dB", "swing": "cents", "level": "dB", "tremolo": "dB", "loudness": "dB"}


def compare_row(ref, ours, row, kind, detail, plain_row, loudness_from):
    """One measured row: its cell of the table and its difference."""
    r, o = measure(ref, "reference", row, kind), measure(ours, "ours", row, kind)
    if kind == "ticks":
        if None in r or None in o:
            return "row %d: no pitch on a tick" % row, 0.0
        d = [audio.cents(a, b) for a, b in zip(o, r)]
        return "row %d ticks %s cents" % (row, " ".join("%+.0f" % x for x in d)), max(abs(x) for x in d)
    if kind == "tick levels":
        r0, o0 = measure(ref, "reference", plain_row, "level"), measure(ours, "ours", plain_row, "level")
        d = [(a - o0) - (b - r0) for a, b in zip(o, r)]
        return "row %d ticks %s dB" % (row, " ".join("%+.1f" % x for x in d)), max(abs(x) for x in d)
    if r is None or o is None:
        return "row %d: no pitch" % row, 0.0
    if kind == "level":
        r -= measure(ref, "reference", plain_row, kind)
        o -= measure(ours, "ours", plain_row, kind)
    if kind == "pitch":
        d = audio.cents(o, r)
        return "row %d %+.0f cents" % (row, d) + (" (%.1f / %.1f Hz)" % (o, r) if detail else ""), d
    if kind == "swing":
        return "row %d swing %.0f / %.0f cents" % (row, o, r), o - r
    if kind == "loudness":
        if loudness_from is not None:
            # From the plain tone, held at 60 dB below it: the two mixes' floors of silence differ.
            o = max(o - measure(ours, "ours", loudness_from, kind), -60.0)
            r = max(r - measure(ref, "reference", loudness_from, kind), -60.0)
        return "row %d %.0f / %.0f dB" % (row, o, r), o - r
    if kind == "tremolo":
        return "row %d level swing %.1f / %.1f dB" % (row, o, r), o - r
    return "row %d %+.1f dB" % (row, o - r) + (" (%.1f / %.1f dB)" % (o, r) if detail else ""), o - r


def run_cases(cases, render, detail, plain_row=PLAIN_ROW, loudness_from=None):
    """Renders every case with render(name, lines) -> (reference, ours) and
    prints a line of its measured rows and its worst difference."""
    print("%-36s %-8s %s" % ("case", "", "ours against the reference at each measured row"))
    for name, (lines, kind, rows) in cases.items():
        ref, ours = render(name, lines)
        cells, worst = [], 0.0
        for row in rows:
            cell, d = compare_row(ref, ours, row, kind, detail, plain_row, loudness_from)
            cells.append(cell)
            worst = max(worst, abs(d))
        print("%-36s %-8s %s; worst %.1f %s" % (name, kind, ", ".join(cells), worst, UNITS[kind]))


def case_arguments(description, default_work):
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--work")
    ap.add_argument("--detail", action="store_true")
    ap.add_argument("--s3mconv", help="another converter to compare (default: the build's)")
    args = ap.parse_args()
    args.work = args.work or tempfile.mkdtemp(prefix=default_work)
    os.makedirs(args.work, exist_ok=True)
    args.s3mconv = args.s3mconv or os.path.join(args.build, "bin", "s3mconv")
    return args


def main():
    args = case_arguments(__doc__.split("\n\n")[0], "effect-cases-")
    run_cases(CASES, lambda name, lines: render_case(args.build, args.s3mconv, args.work, name, lines), args.detail)
    return 0


if __name__ == "__main__":
    sys.exit(main())
