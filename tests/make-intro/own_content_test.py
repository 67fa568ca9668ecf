#!/usr/bin/env python3
"""Releases of one's own content, seen in intro-render's frames of their
INTRO.EXE: our content gives our INTRO.EXE; a dark picture keeps a dark
colour 0 and the fade rises from it; several captions show every glyph
beyond a to z whole; a space keeps words apart at every breathing step; the
blobs over a photo light every region the spiral reaches (and behind it, not).

usage: own_content_test.py --make-intro EXE --fixtures EXE --bin BUILD/bin --work DIR
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import zlib

failures = []


def check(what, passed, detail=""):
    print(("ok   " if passed else "FAIL ") + what + ("" if passed else ": " + detail))
    if not passed:
        failures.append(what)


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or indexed PNG."""
    data = open(path, "rb").read()
    at, idat, width, height, palette, bpp = 8, b"", 0, 0, None, 3
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 3), path
            bpp = 3 if colour == 2 else 1
        elif kind == b"PLTE":
            palette = [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if bpp == 1:
            rows.append([palette[v] for v in line])
        else:
            rows.append([tuple(line[x * 3:x * 3 + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def block_pieces(exe):
    """The content block's pieces behind an MZ image, by kind."""
    data = open(exe, "rb").read()
    last, pages = struct.unpack("<HH", data[2:6])
    start = (pages - 1) * 512 + last if last else pages * 512
    assert data[start:start + 4] == b"KCNT", exe
    count = struct.unpack("<H", data[start + 6:start + 8])[0]
    pieces = {}
    for k in range(count):
        kind, offset, length, _ = struct.unpack("<IIII", data[start + 16 + 16 * k:start + 32 + 16 * k])
        pieces.setdefault(kind, []).append(data[start + offset:start + offset + length])
    return pieces


GLYPH_SHEET, SETTINGS, PICTURE = 3, 5, 2
EXTRA = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?'-:&/()+"


def glyph_boxes(sheet):
    """Each character's glyph box in a sheet as (first byte, width)."""
    boxes, pixels = {}, 800

    def strip(row, characters):
        at, start, n = pixels + row * 320, 1, 0
        if sheet[at] != 0x20:
            return characters
        for column in range(1, 320):
            if n < len(characters) and sheet[at + column] == 0x20:
                boxes[characters[n]] = (at + start, column - start)
                n, start = n + 1, column + 1
        return characters[n:]

    strip(1, "abcdefghijklmnopq")
    strip(30, "rstuvwxyz")
    rest = EXTRA
    for k in range(4):
        if len(sheet) >= pixels + (59 + 29 * k + 28) * 320:
            rest = strip(59 + 29 * k, rest)
    return boxes


def shown(v):
    """A 6-bit component as a frame shows it at full brightness (fade level
    255: v x 255 / 256), in 8 bits."""
    v = v * 255 >> 8
    return (v << 2) | (v >> 4)


def render(args, exe, ticks, name):
    out = os.path.join(args.work, "frames-" + name)
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run([os.path.join(args.bin, "intro-render"), "--content", exe, "--out", out, "--frames",
                    ",".join("%X" % t for t in ticks)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    names = sorted(n for n in os.listdir(out) if n.endswith(".png"))
    return [read_png(os.path.join(out, n))[2] for n in names]


def make(args, name, *options):
    out = os.path.join(args.work, "release-" + name)
    result = subprocess.run([args.make_intro, "--out", out, "--build-dir", os.path.join(args.work, "build-" + name),
                             "--no-video", "--no-web", *options], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("make-intro %s failed: %s" % (name, result.stderr))
    return os.path.join(out, "INTRO.EXE"), result.stdout


def main():
    parser = argparse.ArgumentParser()
    for option in ("--make-intro", "--fixtures", "--bin", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    pictures = {}
    for kind, size in (("landscape", ("960", "600")), ("night", ("960", "600"))):
        pictures[kind] = os.path.join(args.work, kind + ".png")
        subprocess.run([args.fixtures, kind, pictures[kind], *size], check=True)

    # Our content alone: our INTRO.EXE, byte for byte.
    ours, _ = make(args, "ours")
    check("our content gives our INTRO.EXE", open(ours, "rb").read() ==
          open(os.path.join(args.bin, "INTRO.EXE"), "rb").read())

    # A dark picture: colour 0 stays dark at full brightness, the fade rises
    # from black to it, and the blob phase starts from it where no blob lies.
    dark, summary = make(args, "night", "--picture", pictures["night"], "--caption", "Night")
    frames = render(args, dark, [0x4100, 0x4800, 0x5800, 0x6000], "night")
    corner = [f[199][0] for f in frames]
    check("a dark picture keeps a dark colour 0", sum(corner[2]) < 120, str(corner))
    check("its fade rises to colour 0", sum(corner[0]) <= sum(corner[1]) <= sum(corner[2]) and corner[0] == (0, 0, 0),
          str(corner))
    check("the blob phase starts from colour 0", corner[3] == corner[2], str(corner))

    # Captions with every character beyond a to z, in the letters style on a
    # black picture: every ink pixel of every glyph is drawn (the edge is the
    # ramp's darkest entry, so ink of steps 3 to 30 is counted).
    captions = ["ABCDEFGHIJ", "KLMNOPQRS", "TUVWXYZ", "0123456789", ".,!?'-:&/()+", "Greets: A&B!"]
    with open(os.path.join(args.work, "captions.txt"), "w") as f:
        f.write("\n".join(captions) + "\n")
    flat = os.path.join(args.work, "flat.png")
    write_flat_png(flat, 320, 200, (0, 0, 0))
    exe, summary = make(args, "captions", "--picture", flat, "--captions", os.path.join(args.work, "captions.txt"),
                        "--caption-style", "letters", "--blobs", "behind")
    pieces = block_pieces(exe)
    sheet = pieces[GLYPH_SHEET][0]
    boxes = glyph_boxes(sheet)
    check("the sheet holds every character", all(c in boxes for c in EXTRA + "abcdefghijklmnopqrstuvwxyz"),
          "missing " + "".join(c for c in EXTRA if c not in boxes))
    end = struct.unpack("<I", pieces[SETTINGS][0][4:8])[0]
    share = end // len(captions)
    # A moment in each caption's share outside the fade.
    ticks = [k * share + 0x180 for k in range(len(captions))]
    ticks = [0x5080 if 0x4000 <= t < 0x5000 else t for t in ticks]
    ink = {(shown(63 - 2 * v), shown(63 - 2 * v), shown(40)) for v in range(3, 31)}
    for k, frame in enumerate(render(args, exe, ticks, "captions")):
        expected = 0
        for c in captions[k].replace(" ", ""):
            first, width = boxes[c]
            expected += sum(1 for r in range(28) for j in range(width) if 3 <= sheet[first + r * 320 + j] <= 30)
        drawn = sum(1 for y in range(6, 34) for p in frame[y] if p in ink)
        check("caption %d %r drawn whole" % (k + 1, captions[k]), drawn == expected and expected > 0,
              "%d ink pixels, the glyphs have %d" % (drawn, expected))

    # The space: at every breathing step the gap after each word is at least
    # 12 columns and at least every gap between two of its letters (boxes
    # style: the boxes drawn, the gaps the picture's).
    exe, _ = make(args, "spaces", "--picture", flat, "--caption", "ii ii ii")
    boxes = glyph_boxes(block_pieces(exe)[GLYPH_SHEET][0])
    width = boxes["i"][1]
    period = 1307  # 2 pi x 208 ticks
    ticks = list(range(0x100, 0x100 + period, 16))
    box = (shown(63), shown(63), shown(40))
    worst = None
    for t, frame in zip(ticks, render(args, exe, ticks, "spaces")):
        gaps, drawn, run, words = [], 0, 0, []
        for x in range(20, 320):
            if frame[6][x] == box:
                if run and drawn:
                    (words if drawn % (2 * width) == 0 else gaps).append(run)
                run, drawn = 0, drawn + 1
            else:
                run += 1
        ok = drawn == 6 * width and len(words) == 2 and min(words) >= 12 and all(g <= min(words) for g in gaps)
        if not ok and worst is None:
            worst = "tick %Xh: word gaps %s, letter gaps %s, %d box columns" % (t, words, gaps, drawn)
    check("a space keeps words apart at every breathing step (%d steps)" % len(ticks), worst is None, str(worst))

    # The blobs over a photo: every 40 x 40 region the spiral reaches (its
    # sprites' centres lie within 75 pixels of 176, 116) is lit in some frame
    # of the blob phase; behind, regions of other colours stay as they are.
    regions = [(x, y) for x in range(0, 320, 40) for y in range(0, 200, 40)
               if (x + 20 - 176) ** 2 + (y + 20 - 116) ** 2 <= 75 ** 2]
    lit_of = {}
    for mode in ("over", "behind"):
        options = ["--picture", pictures["landscape"], "--caption", "Lit"]
        if mode == "behind":
            options += ["--blobs", "behind"]
        exe, summary = make(args, "photo-" + mode, *options)
        if mode == "over":
            # Colour 0 covers too little for behind, and over shows a frame
            # at every retrace of a usual machine: over, with the reason.
            check("a photo's blobs are over by default where colour 0 covers little",
                  "blobs over (colour 0 covers less than 15% of the picture and over holds every retrace at "
                  "cycles=fixed 10000" in summary, summary)
        frames = render(args, exe, [0x5F00] + list(range(0x6000, 0xCA00, 0x200)), "photo-" + mode)
        before = frames[0]
        lit = set()
        for frame in frames[1:]:
            for (x, y) in regions:
                if (x, y) in lit:
                    continue
                changed = sum(1 for yy in range(y, y + 40) for xx in range(x, x + 40)
                              if sum(frame[yy][xx]) > sum(before[yy][xx]) + 12)
                if changed >= 40:
                    lit.add((x, y))
        lit_of[mode] = lit
    # Wide letters drawn every frame on top of over's shading miss retraces
    # there: behind, with the reason.
    _, summary = make(args, "photo-letters", "--picture", pictures["landscape"], "--caption", "WWWWWWWW",
                      "--caption-style", "letters", "--check")
    check("a photo's blobs are behind by default where over misses retraces",
          "blobs behind (over would need cycles=fixed " in summary, summary)
    check("blobs over light every region of the photo they reach",
          len(lit_of["over"]) == len(regions), "unlit: %s" % sorted(set(regions) - lit_of["over"]))
    check("blobs behind the same photo leave some of them unlit", len(lit_of["behind"]) < len(regions),
          "all %d lit" % len(regions))
    if failures:
        sys.exit("failed: " + ", ".join(failures))


def write_flat_png(path, width, height, colour):
    raw = b"".join(b"\0" + bytes(colour) * width for _ in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
