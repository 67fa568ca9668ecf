#!/usr/bin/env python3
"""mzpack at the edge of conventional memory: a program whose PSP, load image
(as DOS counts it: the header's whole 512-byte pages less the header) and
zero-filled data fill DOS's block exactly is packed, with its zero-filled
data left out of the file and asked for through the minimum allocation; one
paragraph more is refused with both sizes named, and nothing is written.
What the program places at run time (the trailer's last word: in the heap,
or without one behind its data) counts against the same block.

usage: mzpack_memory_edge.py MZPACK RUNTIME.bin WORK_DIR
"""
import os
import re
import struct
import subprocess
import sys

DOS_BLOCK_BYTES = (0x9FFF - 0x195) * 16
STACK_BYTES, PAGE_AREA_BYTES, PSP_BYTES = 0x2000, 0x12000, 0x100


def runtime_segment_bytes(path):
    data = open(path, "rb").read()
    return struct.unpack_from("<H", data, len(data) - 6)[0] * 16


PLACED = 0x30000  # bytes placed at run time in the second row of cases


def program(zero_bytes, placed=0):
    body = bytes(12) + b"\xc3" + bytes(35)  # header, entry, padding: 48 bytes
    return body + struct.pack("<IIII", zero_bytes, 0, 0x4752504B, placed)


def header(exe):
    data = open(exe, "rb").read()
    last, pages, _, paragraphs, min_alloc = struct.unpack_from("<5H", data, 2)
    return pages, last, paragraphs * 16, min_alloc


def main():
    mzpack, runtime, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = STACK_BYTES + runtime_segment_bytes(runtime) + PAGE_AREA_BYTES + 64
    prog, exe = os.path.join(work, "edge.bin"), os.path.join(work, "EDGE.EXE")
    open(prog, "wb").write(program(0))
    subprocess.run([mzpack, "exe", runtime, prog, exe], check=True)
    pages, _, header_bytes, _ = header(exe)
    counted = pages * 512 - header_bytes
    # The minimum allocation is the zero-filled data plus one paragraph.
    edge = DOS_BLOCK_BYTES - PSP_BYTES - counted - 16
    failures = []
    for zero, placed, fits in ((edge, 0, True), (edge + 16, 0, False),
                               (edge - PLACED, PLACED, True), (edge - PLACED + 16, PLACED, False)):
        open(prog, "wb").write(program(zero, placed))
        if os.path.exists(exe):
            os.remove(exe)
        run = subprocess.run([mzpack, "exe", runtime, prog, exe], capture_output=True, text=True)
        if fits:
            if run.returncode != 0:
                failures.append(f"{zero} zero-filled bytes fill the block exactly but were refused: {run.stderr}")
                continue
            pages, last, header_bytes, min_alloc = header(exe)
            stored = (pages - 1) * 512 + (last or 512) - header_bytes
            if stored != image or os.path.getsize(exe) != header_bytes + image:
                failures.append(f"load image of {stored} bytes stored, expected {image} (zero data left out)")
            if min_alloc != zero // 16 + 1:
                failures.append(f"minimum allocation {min_alloc} paragraphs, expected {zero // 16 + 1}")
        else:
            named = f"{DOS_BLOCK_BYTES + 16:,}" in run.stderr and f"{DOS_BLOCK_BYTES:,}" in run.stderr
            if run.returncode == 0 or not named or os.path.exists(exe):
                failures.append(f"one paragraph over the block: rc {run.returncode}, {run.stderr.strip()!r}")
    # The module's room shrinks by exactly what is placed beside the module's
    # place, where the frame buffers go once the player has started.
    rooms = []
    for placed in (0, PLACED):
        open(prog, "wb").write(program(0, placed))
        room_h = os.path.join(work, "room.h")
        subprocess.run([mzpack, "room", runtime, prog, "0", room_h], check=True)
        text = open(room_h).read()
        rooms.append(int(re.search(r"MODULE_IMAGE_ROOM = (\d+)", text).group(1)))
        frames = int(re.search(r"FRAMES_BYTES = (\d+)", text).group(1))
    if rooms[0] - rooms[1] != PLACED - frames:
        failures.append(f"module room {rooms[0]} without placed bytes, {rooms[1]} with {PLACED}")
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
