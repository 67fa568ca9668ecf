#!/usr/bin/env python3
"""Sample offset (O) cases against the reference player: one-channel songs
whose sample has four parts of 4,096 bytes, each a sine of its own pitch
(64, 32, 16 and 8 bytes a cycle), so that the pitch a note starts with
tells where in the sample it starts. Both players render each song; the
measure is the pitch at the start of the measured row's note, ours in
cents from the reference's (a wrong part is 1,200 cents or more off).

  offset_cases.py [--build DIR] [--work DIR] [--s3mconv FILE]
"""
import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile

import audio

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SPEED, TEMPO = 6, 125
C4 = 0x40

# name: (C2Spd, {row: (note, instrument, O parameter or None)}, measured row)
CASES = {
    "O20 at C2Spd 6000 (stored at twice its rate)": (6000, {0: (C4, 1, 0x20)}, 0),
    "O10 after O20, no instrument, at twice the rate": (6000, {0: (C4, 1, 0x20), 16: (C4, 0, 0x10)}, 16),
    "O00 after O20, no instrument": (8363, {0: (C4, 1, 0x20), 16: (C4, 0, 0x00)}, 16),
    "O10 after O20, no instrument": (8363, {0: (C4, 1, 0x20), 16: (C4, 0, 0x10)}, 16),
    "no O after O20, no instrument": (8363, {0: (C4, 1, 0x20), 16: (C4, 0, None)}, 16),
    "O20 without a note, then a note": (8363, {0: (C4, 1, None), 8: (None, 0, 0x20), 16: (C4, 0, None)}, 16),
}


def song(path, c2spd, rows):
    """A mono S3M: one channel, one unlooped sample of four pitches, one pattern."""
    data = bytes(int(128 + 100 * math.sin(2 * math.pi * i / p)) & 255 for p in (64, 32, 16, 8) for i in range(4096))
    head = bytearray(0x60)
    head[0:4] = b"case"
    head[0x1C], head[0x1D] = 0x1A, 16
    orders = bytes([0, 255])
    struct.pack_into("<HHHHHH", head, 0x20, len(orders), 1, 1, 0, 0x1320, 2)
    head[0x2C:0x30] = b"SCRM"
    head[0x30:0x34] = bytes([64, SPEED, TEMPO, 0x30])
    head[0x40:0x60] = bytes([0] + [255] * 31)
    packed = bytearray()
    for r in range(64):
        if r in rows:
            note, instrument, offset = rows[r]
            flag = (0x20 if note is not None else 0) | (0x80 if offset is not None else 0)
            packed.append(flag)
            if note is not None:
                packed += bytes([note, instrument])
            if offset is not None:
                packed += bytes([ord("O") - 64, offset])
        packed.append(0)
    pattern = struct.pack("<H", len(packed) + 2) + packed
    ins_at = (len(head) + len(orders) + 4 + 15) // 16 * 16
    pat_at = ins_at + 0x50
    smp_at = (pat_at + len(pattern) + 15) // 16 * 16
    out = head + orders + struct.pack("<HH", ins_at // 16, pat_at // 16)
    out += bytes(ins_at - len(out))
    ins = bytearray(0x50)
    ins[0] = 1
    ins[0x0D] = (smp_at // 16) >> 16
    struct.pack_into("<HIII", ins, 0x0E, (smp_at // 16) & 0xFFFF, len(data), 0, 0)
    ins[0x1C] = 64
    struct.pack_into("<I", ins, 0x20, c2spd)
    ins[0x4C:0x50] = b"SCRS"
    out += ins + pattern
    out += bytes(smp_at - len(out)) + data
    open(path, "wb").write(out)


def start_pitch(render, row, row_s):
    """The pitch over the first 45 ms of the note struck at `row` (from the first sound)."""
    first = next((i / render.rate for i, x in enumerate(render.mono[:render.rate]) if abs(x) > 200), 0.0)
    t = first + row * row_s + 0.005
    return audio.pitch(render, t, t + 0.045, fmin=60.0, fmax=3000.0)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--work")
    ap.add_argument("--s3mconv", help="another converter to compare (default: the build's)")
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="offset-cases-")
    os.makedirs(work, exist_ok=True)
    s3mconv = args.s3mconv or os.path.join(args.build, "bin", "s3mconv")
    for name, (c2spd, rows, row) in CASES.items():
        stem = os.path.join(work, "".join(c if c.isalnum() else "_" for c in name))
        song(stem + ".s3m", c2spd, rows)
        seconds = (max(rows) + 16) * SPEED * 2.5 / TEMPO
        subprocess.run([s3mconv, "--quiet", stem + ".s3m", stem + ".bin"], check=True)
        subprocess.run([os.path.join(args.build, "bin", "module-render"), "--seconds", str(math.ceil(seconds)),
                        stem + ".bin", stem + ".ours.wav"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--samplerate", "44100", "--no-float",
                        "--filter", "2", "--output-type", "wav", "--end-time", str(seconds), stem + ".s3m"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ref = start_pitch(audio.Render(stem + ".s3m.wav"), row, SPEED * int(44100 * 2.5 / TEMPO) / 44100)
        ours = start_pitch(audio.Render(stem + ".ours.wav"), row, SPEED * 32 * (93217 // TEMPO) / 1193182)
        if ref is None or ours is None:
            print("%-50s no pitch" % name)
            continue
        print("%-50s %.0f / %.0f Hz, %+.0f cents" % (name, ours, ref, audio.cents(ours, ref)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
