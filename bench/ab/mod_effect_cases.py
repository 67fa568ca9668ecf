#!/usr/bin/env python3
"""Per-effect cases of MOD songs against the reference player: small
one-channel MODs, each an effect of the Amiga tracker with and without what
it remembers, rendered by both players and measured row by row as
effect_cases.py measures S3M cases (pitch in cents from the reference's,
level in dB from the render's own plain tone, vibrato and tremolo swings).

  mod_effect_cases.py [--build DIR] [--work DIR] [--detail]

Sample 1 is a saw of 32 bytes (finetune 0), sample 2 the same saw at
finetune -3, sample 3 a quieter one (volume 32) for the instrument changes.
"""
import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile

import audio
import effect_cases

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The Amiga tracker's periods of its three octaves (finetune 0).
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]
NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]

SAW = bytes((int(-100 + 200 * k / 32) & 0xFF) for k in range(32)) * 8
SAMPLES = [(SAW, 64, 0), (SAW, 64, 0xD), (SAW, 32, 0)]  # data, volume, finetune

# name: (track lines "ROW[-ROW] NOTE SAMPLE EFFECT", measure, rows measured).
CASES = {
    "1xx slide up": ("00 C-2 01 000|02-05 ... .. 104", "pitch", [3, 5, 6]),
    "2xx slide down": ("00 C-3 01 000|02-05 ... .. 208", "pitch", [3, 5, 6]),
    "1xx held at B-3 (113)": ("00 C-3 01 000|02-05 ... .. 120", "pitch", [3, 5]),
    "2xx held at C-1 (856)": ("00 C-1 01 000|02-05 ... .. 220", "pitch", [3, 5]),
    "100 keeps no memory": ("00 C-2 01 000|02 ... .. 108|03-05 ... .. 100", "pitch", [3, 4, 6]),
    "finetune -3 slide": ("00 C-2 02 000|02-05 ... .. 104", "pitch", [1, 3, 6]),
    "3xx up, 300": ("00 C-2 01 000|02 C-3 .. 308|03-06 ... .. 300", "pitch", [3, 4, 5]),
    "3xx down, slow": ("00 C-3 01 000|02 C-2 .. 302|03-10 ... .. 300", "pitch", [4, 8, 11]),
    "4xy, 400": ("00 C-2 01 000|02-05 ... .. 448|06-09 ... .. 400", "swing", [2, 6]),
    "4x0 keeps the depth": ("00 C-2 01 000|02-03 ... .. 448|04-07 ... .. 480", "swing", [4]),
    "7xy tremolo": ("00 C-2 01 000|02-05 ... .. 748", "tremolo", [2]),
    "Axy up, down": ("00 C-2 01 C10|02 ... .. A40|03 ... .. A04", "level", [3, 4]),
    "A00 keeps no memory": ("00 C-2 01 C20|02 ... .. A04|03 ... .. A00", "level", [3, 4]),
    "5xy slide on a glide": ("00 C-2 01 000|02 C-3 .. 304|03 ... .. 502|04 ... .. 500", "level", [4, 5]),
    "6xy slide on a vibrato": ("00 C-2 01 000|02 ... .. 444|03 ... .. 604", "level", [4]),
    "E1x, E2x fine": ("00 C-2 01 000|02-04 ... .. E14|05-07 ... .. E28", "pitch", [5, 8]),
    "EAx, EBx fine": ("00 C-2 01 C20|02 ... .. EA8|03 ... .. EB4", "level", [3, 4]),
    "Cxx set volume": ("00 C-2 01 000|02 ... .. C10", "level", [3]),
    "sample alone sets its volume": ("00 C-2 01 C10|02 ... 03 000", "level", [3]),
    "ECx cut": ("00 C-2 01 000|02 ... .. EC3", "loudness", [3]),
    "0xy arpeggio, tick 0": ("00 C-2 01 000|02-05 ... .. 047", "pitch", [3]),
    "E6x pattern loop, after it": ("00 C-2 01 000|02 ... .. E60|04 ... .. E61|05 C-3 .. 000", "pitch", [6, 8]),
    "Fxx speed 3": ("00 C-2 01 F03|04 C-3 .. 000", "pitch", [4, 6]),
}
PLAIN_ROW = 1


def note_period(text):
    return PERIODS[NAMES.index(text[:2]) + 12 * (int(text[2]) - 1)]


def write_mod(lines, path):
    rows = {}
    for line in lines.split("|"):
        when, note, sample, effect = line.split()
        first, _, last = when.partition("-")
        for r in range(int(first), int(last or first) + 1):
            rows[r] = (0 if note == "..." else note_period(note), 0 if sample == ".." else int(sample),
                       int(effect[0], 16), int(effect[1:], 16))
    head = bytearray(1084)
    head[:11] = b"effect case"
    for i, (data, volume, finetune) in enumerate(SAMPLES):
        struct.pack_into(">HBBHH", head, 20 + 30 * i + 22, len(data) // 2, finetune, volume, 0, len(data) // 2)
    head[950], head[951], head[952] = 1, 127, 0
    head[1080:1084] = b"M.K."
    pattern = bytearray(64 * 4 * 4)
    for r, (period, sample, effect, param) in rows.items():
        at = r * 16
        pattern[at:at + 4] = bytes([(sample & 0xF0) | period >> 8, period & 0xFF, (sample & 15) << 4 | effect, param])
    with open(path, "wb") as f:
        f.write(head + pattern + b"".join(d for d, _, _ in SAMPLES))
    return max(rows) + 4


def render_case(build, work, name, lines):
    stem = os.path.join(work, "".join(c if c.isalnum() else "_" for c in name))
    rows = write_mod(lines, stem + ".mod")
    seconds = rows * effect_cases.SPEED * effect_cases.tick_seconds("reference") + 0.5
    subprocess.run([os.path.join(build, "bin", "s3mconv"), "--quiet", stem + ".mod", stem + ".bin"], check=True)
    subprocess.run([os.path.join(build, "bin", "module-render"), "--seconds", str(math.ceil(seconds)),
                    stem + ".bin", stem + ".ours.wav"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--samplerate", "44100", "--no-float",
                    "--filter", "2", "--output-type", "wav", "--subsong", "0", "--end-time", str(seconds),
                    stem + ".mod"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return audio.Render(stem + ".mod.wav"), audio.Render(stem + ".ours.wav")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--work")
    ap.add_argument("--detail", action="store_true")
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="mod-effect-cases-")
    os.makedirs(work, exist_ok=True)
    print("%-30s %-8s %s" % ("case", "", "ours against the reference at each measured row"))
    for name, (lines, kind, rows) in CASES.items():
        ref, ours = render_case(args.build, work, name, lines)
        cells, worst = [], 0.0
        for row in rows:
            r, o = effect_cases.measure(ref, "reference", row, kind), effect_cases.measure(ours, "ours", row, kind)
            if kind == "level":
                r -= effect_cases.measure(ref, "reference", PLAIN_ROW, kind)
                o -= effect_cases.measure(ours, "ours", PLAIN_ROW, kind)
            if r is None or o is None:
                cells.append("row %d: no pitch" % row)
                continue
            if kind == "pitch":
                d = audio.cents(o, r)
                cells.append("row %d %+.0f cents" % (row, d) + (" (%.1f / %.1f Hz)" % (o, r) if args.detail else ""))
            elif kind == "swing":
                d = o - r
                cells.append("row %d swing %.0f / %.0f cents" % (row, o, r))
            elif kind == "loudness":
                # From the plain tone, held at 60 dB below it: the two mixes' floors of silence differ.
                o = max(o - effect_cases.measure(ours, "ours", PLAIN_ROW, kind), -60.0)
                r = max(r - effect_cases.measure(ref, "reference", PLAIN_ROW, kind), -60.0)
                d = o - r
                cells.append("row %d %.0f / %.0f dB" % (row, o, r))
            elif kind == "tremolo":
                d = o - r
                cells.append("row %d level swing %.1f / %.1f dB" % (row, o, r))
            else:
                d = o - r
                cells.append("row %d %+.1f dB" % (row, d) + (" (%.1f / %.1f dB)" % (o, r) if args.detail else ""))
            worst = max(worst, abs(d))
        unit = {"pitch": "cents", "swing": "cents", "level": "dB", "tremolo": "dB", "loudness": "dB"}[kind]
        print("%-30s %-8s %s; worst %.1f %s" % (name, kind, ", ".join(cells), worst, unit))
    return 0


if __name__ == "__main__":
    sys.exit(main())
