#!/usr/bin/env python3
"""Per-effect cases of XM songs against the reference player: small
one-channel XMs, each an effect, a volume column entry or an instrument's
envelope, rendered by both players and measured row by row as
effect_cases.py measures S3M cases (pitch in cents from the reference's,
level in dB from the render's own plain tone, vibrato and tremolo swings,
the loudness of a row's start from the plain tone's).

  xm_effect_cases.py [--build DIR] [--work DIR] [--detail] [--s3mconv PATH]

Every instrument plays a looped saw of 32 frames (8 times over): 1 plain, 2 with a volume
envelope falling from 64 to 0 over 24 ticks, 3 quieter (volume 32),
4 with an envelope held at its sustain point and a fadeout, 5 a 16-bit saw
an octave up by its relative note and a quarter semitone up by its finetune.
Songs use the linear frequency table unless the case says Amiga.
"""
import struct
import sys

import effect_cases

NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
SAW = [int(-100 + 200 * k / 32) for k in range(32)] * 8
# volume, envelope points, sustain point (-1 none), fadeout, 16-bit, relative note, finetune
INSTRUMENTS = [
    (64, [], -1, 0, False, 0, 0),
    (64, [(0, 64), (24, 0)], -1, 0, False, 0, 0),
    (32, [], -1, 0, False, 0, 0),
    (64, [(0, 64), (8, 32)], 0, 4096, False, 0, 0),
    (64, [], -1, 0, True, 12, 32),
]

# name: (track lines "ROW[-ROW] NOTE INSTRUMENT VOLUME EFFECT", measure, rows measured).
# NOTE "===" is the key-off; VOLUME is the volume column byte in hex.
CASES = {
    "1xx slide up": ("00 C-4 01 .. 000|02-05 ... .. .. 104", "pitch", [3, 5, 6]),
    "2xx slide down": ("00 C-5 01 .. 000|02-05 ... .. .. 208", "pitch", [3, 5, 6]),
    "1xx slide up, Amiga": ("00 C-4 01 .. 000|02-05 ... .. .. 104", "pitch", [3, 5, 6]),
    "100 recalls 1xx": ("00 C-4 01 .. 000|02 ... .. .. 108|03-05 ... .. .. 100", "pitch", [3, 4, 6]),
    "3xx up, 300": ("00 C-4 01 .. 000|02 C-5 .. .. 308|03-06 ... .. .. 300", "pitch", [3, 4, 5]),
    "3xx down, slow": ("00 C-5 01 .. 000|02 C-4 .. .. 302|03-10 ... .. .. 300", "pitch", [4, 8, 11]),
    "4xy vibrato": ("00 C-4 01 .. 000|02-05 ... .. .. 448", "swing", [2]),
    "7xy tremolo": ("00 C-4 01 .. 000|02-05 ... .. .. 744", "tremolo", [2]),
    "E1x, E2x fine": ("00 C-4 01 .. 000|02-04 ... .. .. E14|05-07 ... .. .. E28", "pitch", [5, 8]),
    "relative note and finetune": ("00 C-4 05 .. 000", "pitch", [1]),
    "Axy up, down": ("00 C-4 01 20 000|02 ... .. .. A40|03 ... .. .. A04", "level", [3, 4]),
    "volume column set": ("00 C-4 01 .. 000|02 ... .. 30 000", "level", [3]),
    "volume column slides": ("00 C-4 01 .. 000|02-03 ... .. 64 000|04 ... .. 72 000", "level", [3, 4, 5]),
    "volume column fine": ("00 C-4 01 30 000|02 ... .. 88 000|03 ... .. 94 000", "level", [3, 4]),
    "Cxx set volume": ("00 C-4 01 .. 000|02 ... .. .. C10", "level", [3]),
    "volume envelope": ("00 C-4 02 .. 000", "loudness", [1, 2, 3]),
    "key-off, no envelope": ("00 C-4 01 .. 000|02 === .. .. 000", "loudness", [3]),
    "key-off, sustain and fadeout": ("00 C-4 04 .. 000|02 === .. .. 000", "loudness", [2, 3, 4]),
    "ECx cut": ("00 C-4 01 .. 000|02 ... .. .. EC3", "loudness", [3]),
    "0xy arpeggio, tick 0": ("00 C-4 01 .. 000|02-05 ... .. .. 047", "pitch", [3]),
    "0xy arpeggio, every tick": ("00 C-4 01 .. 000|02-05 ... .. .. 047", "ticks", [3, 4]),
    "4xy restarts at a new note": ("00 C-4 01 .. 000|02-05 ... .. .. 448|06 C-4 01 .. 448|07 ... .. .. 448",
                                   "ticks", [6, 7]),
    "E44 keeps the vibrato running": ("00 C-4 01 .. E44|02-05 ... .. .. 448|06 C-4 01 .. 448|07 ... .. .. 448",
                                      "ticks", [6, 7]),
    "7xy restarts at a new note": ("00 C-4 01 .. 000|02-05 ... .. .. 748|06 C-4 01 .. 748|07 ... .. .. 748",
                                   "tick levels", [6, 7]),
    "E74 keeps the tremolo running": ("00 C-4 01 .. E74|02-05 ... .. .. 748|06 C-4 01 .. 748|07 ... .. .. 748",
                                      "tick levels", [6, 7]),
    "Fxx speed 3": ("00 C-4 01 .. F03|04 C-5 .. .. 000", "pitch", [4, 6]),
}
AMIGA = {"1xx slide up, Amiga"}
PLAIN_ROW = 1


def note_number(text):
    if text == "===":
        return 97
    return 1 + NAMES.index(text[:2]) + 12 * int(text[2])


def instrument(volume, envelope, sustain, fadeout, sixteen, relative, finetune):
    head = bytearray(263)
    struct.pack_into("<I", head, 0, 263)
    head[4:4 + 10] = b"case inst."
    struct.pack_into("<HI", head, 27, 1, 40)
    for i, (tick, value) in enumerate(envelope):
        struct.pack_into("<HH", head, 129 + 4 * i, tick, value)
    head[225] = len(envelope)
    head[227] = max(sustain, 0)
    head[233] = (1 if envelope else 0) | (2 if sustain >= 0 else 0)
    struct.pack_into("<H", head, 239, fadeout)
    width = 2 if sixteen else 1
    sample = bytearray(40)
    struct.pack_into("<IIIBbBBb", sample, 0, 256 * width, 0, 256 * width, volume, finetune,
                     1 | (16 if sixteen else 0), 128, relative)
    data, previous = bytearray(), 0
    for v in SAW:
        v = v * 256 if sixteen else v
        data += struct.pack("<h" if sixteen else "<b", ((v - previous + (1 << (8 * width - 1))) % (1 << 8 * width))
                            - (1 << (8 * width - 1)))
        previous = v
    return bytes(head + sample + data)


def write_xm(lines, path, linear=True):
    rows = {}
    for line in lines.split("|"):
        when, note, ins, vol, effect = line.split()
        first, _, last = when.partition("-")
        for r in range(int(first), int(last or first) + 1):
            rows[r] = (0 if note == "..." else note_number(note), 0 if ins == ".." else int(ins),
                       0 if vol == ".." else int(vol, 16), int(effect[0], 36), int(effect[1:], 16))
    head = bytearray(b"Extended Module: " + b"effect case".ljust(20, b"\0") + b"\x1a" + b"case".ljust(20, b"\0"))
    head += struct.pack("<HIHHHHHHHH", 0x104, 276, 1, 0, 1, 1, len(INSTRUMENTS), 1 if linear else 0,
                        effect_cases.SPEED, effect_cases.TEMPO) + bytes(256)
    cells = bytearray()
    for r in range(64):
        parts = rows.get(r, (0, 0, 0, 0, 0))
        mask = 0x80 | sum(1 << k for k, p in enumerate(parts) if p)
        cells += bytes([mask] + [p for p in parts if p])
    pattern = struct.pack("<IBHH", 9, 0, 64, len(cells)) + cells
    with open(path, "wb") as f:
        f.write(head + pattern + b"".join(instrument(*i) for i in INSTRUMENTS))
    return max(rows) + 4


def render_case(build, s3mconv, work, name, lines):
    stem = effect_cases.case_stem(work, name)
    rows = write_xm(lines, stem + ".xm", name not in AMIGA)
    return effect_cases.render_pair(build, s3mconv, stem, stem + ".xm", effect_cases.case_seconds(rows))


def main():
    args = effect_cases.case_arguments(__doc__.split("\n\n")[0], "xm-effect-cases-")
    effect_cases.run_cases(CASES, lambda name, lines: render_case(args.build, args.s3mconv, args.work, name, lines),
                           args.detail, PLAIN_ROW, loudness_from=0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
