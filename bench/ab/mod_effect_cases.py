#!/usr/bin/env python3
"""Per-effect cases of MOD songs against the reference player: small
one-channel MODs, each an effect of the Amiga tracker with and without what
it remembers, rendered by both players and measured row by row as
effect_cases.py measures S3M cases (pitch in cents from the reference's,
level in dB from the render's own plain tone, vibrato and tremolo swings).

  mod_effect_cases.py [--build DIR] [--work DIR] [--detail] [--s3mconv PATH]

Sample 1 is a saw of 32 bytes (finetune 0), sample 2 the same saw at
finetune -3, sample 3 a quieter one (volume 32) for the instrument changes.
"""
import struct
import sys

import effect_cases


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
    "0xy arpeggio, every tick": ("00 C-2 01 000|02-05 ... .. 047", "ticks", [3, 4]),
    "4xy restarts at a new note": ("00 C-2 01 000|02-05 ... .. 448|06 C-2 01 448|07 ... .. 448", "ticks", [6, 7]),
    "E44 keeps the vibrato running": ("00 C-2 01 E44|02-05 ... .. 448|06 C-2 01 448|07 ... .. 448", "ticks",
                                      [6, 7]),
    "7xy restarts at a new note": ("00 C-2 01 000|02-05 ... .. 748|06 C-2 01 748|07 ... .. 748", "tick levels",
                                   [6, 7]),
    "E74 keeps the tremolo running": ("00 C-2 01 E74|02-05 ... .. 748|06 C-2 01 748|07 ... .. 748",
                                      "tick levels", [6, 7]),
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


def render_case(build, s3mconv, work, name, lines):
    stem = effect_cases.case_stem(work, name)
    rows = write_mod(lines, stem + ".mod")
    return effect_cases.render_pair(build, s3mconv, stem, stem + ".mod", effect_cases.case_seconds(rows))


def main():
    args = effect_cases.case_arguments(__doc__.split("\n\n")[0], "mod-effect-cases-")
    effect_cases.run_cases(CASES, lambda name, lines: render_case(args.build, args.s3mconv, args.work, name, lines),
                           args.detail, PLAIN_ROW, loudness_from=PLAIN_ROW)
    return 0


if __name__ == "__main__":
    sys.exit(main())
