#!/usr/bin/env python3
"""DOSBox screenshots of the intro against the host build's frames.

DOSBox's ctrl+F5 screenshots are 320 x 200 8-bit palette PNGs holding the
pixel indices as drawn and the DAC palette of the moment; intro-render's
frames are 8-bit RGB PNGs, each 6-bit DAC component v written as
(v << 2) | (v >> 4). Colours are compared as 6-bit DAC components (v >> 2
of either form). Outside the caption's rows (its sine spacing depends on the
exact tick):
- full picture: every pixel's colour equals the host's frame of that phase;
- fade-in: the palette is the stored one scaled by one fade level, darker
  than the full picture's, and every pixel index equals the full-picture
  screenshot's;
- caption: the glyph columns left to right (the columns of its rows that
  are all glyph pixels) equal the host's full-picture frame's, whatever the
  spacing between them;
- blob spiral: where the picture has colour 0 the pixel shows the blob layer
  (index 40h to 7Fh, not all 40h), elsewhere the picture's index; colours
  there equal the host's blob-phase frame.

Screens read as colours only (QEMU's screendump) are classified instead
(ColourPhases): the phase is told from the colours against the host's
frames, each pixel's index taken from the host's full-picture frame.

Decoded with zlib only (no imaging library).

usage: intro_screens.py FULL.png FADE.png BLOB.png HOST_DIR
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 320, 200
CAPTION_ROWS = range(6, 34)  # the caption's glyph rows: CAPTION_ROW 6, 28 rows
ENTRIES = 128                # DAC entries the intro writes
BLOB_FIRST, BLOB_LAST = 0x40, 0x7F
# Host frames (tick_count in hex) in the middle of the full picture and of
# the blob spiral.
HOST_FRAME_TICKS = {"full_picture": 0x1000, "blob_spiral": 0x8000}


class Png:
    """rows: lists of pixel values (an index, or an (r, g, b) tuple);
    palette: list of (r, g, b) for palette images."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError(f"{path}: not a PNG")
        pos, idat, self.palette = 8, b"", None
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            pos += 12 + length
            if kind == b"IHDR":
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
                if depth != 8 or colour not in (2, 3) or interlace:
                    raise ValueError(f"{path}: want 8-bit RGB or palette, not interlaced")
            elif kind == b"PLTE":
                self.palette = [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]
            elif kind == b"IDAT":
                idat += body
            elif kind == b"IEND":
                break
        bpp = 3 if colour == 2 else 1
        raw = zlib.decompress(idat)
        stride = self.width * bpp
        previous = bytearray(stride)
        self.rows = []
        for y in range(self.height):
            start = y * (stride + 1)
            kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            unfilter(kind, line, previous, bpp)
            if bpp == 3:
                self.rows.append([tuple(line[k:k + 3]) for k in range(0, stride, 3)])
            else:
                self.rows.append(list(line))
            previous = line

    def dac(self, x, y):
        """6-bit DAC components of a pixel."""
        value = self.rows[y][x]
        rgb = self.palette[value] if isinstance(value, int) else value
        return tuple(c >> 2 for c in rgb)


def unfilter(kind, line, previous, bpp):
    for k in range(len(line)):
        left = line[k - bpp] if k >= bpp else 0
        up = previous[k]
        up_left = previous[k - bpp] if k >= bpp else 0
        if kind == 1:
            line[k] = (line[k] + left) & 0xFF
        elif kind == 2:
            line[k] = (line[k] + up) & 0xFF
        elif kind == 3:
            line[k] = (line[k] + ((left + up) >> 1)) & 0xFF
        elif kind == 4:
            p = left + up - up_left
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
            predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
            line[k] = (line[k] + predictor) & 0xFF
        elif kind != 0:
            raise ValueError(f"unknown PNG filter {kind}")


def outside_caption():
    for y in range(HEIGHT):
        if y not in CAPTION_ROWS:
            for x in range(WIDTH):
                yield x, y


def caption_columns(shot, is_caption):
    """The caption's glyph columns left to right, as 6-bit colours: the
    columns whose caption rows are all glyph pixels (the glyph boxes are
    opaque), so the breathing space between letters, which depends on the
    exact tick, drops out."""
    columns = []
    for x in range(WIDTH):
        if all(is_caption(x, y) for y in CAPTION_ROWS):
            columns.append(tuple(shot.dac(x, y) for y in CAPTION_ROWS))
    return columns


def fade_level_of(faded, full):
    """The fade level f (0 to 255) for which every written DAC entry of
    `faded` is its stored 6-bit component c times f / 256, or None. The full
    picture shows level 255 itself, c x 255 / 256, which is c - 1 for c above
    0: so c is the full picture's component + 1 (or 0 where that is 0; c = 1
    gives 0 at every level as well)."""
    stored = [tuple(c + 1 if c else 0 for c in (v >> 2 for v in full[e])) for e in range(ENTRIES)]
    faded6 = [tuple(c >> 2 for c in faded[e]) for e in range(ENTRIES)]
    for f in range(256):
        if all(tuple((c * f) >> 8 for c in stored[e]) == faded6[e] for e in range(ENTRIES)):
            return f
    return None


def compare(shots, host_dir):
    """shots: phase -> screenshot paths (for the fade-in, tries in order: the
    first whose palette is faded is compared). Returns (what, passed, detail)
    triples."""
    results = []

    def check(what, bad, total, example=""):
        results.append((what, bad == 0, f"{bad} of {total} pixels differ{example}"))

    frames = host_frames(host_dir)
    full, blob = Png(shots["full_picture"][0]), Png(shots["blob_spiral"][0])
    fades = [Png(path) for path in shots["fade_in"]]
    for phase, shot in [("full_picture", full), ("blob_spiral", blob)] + [("fade_in", f) for f in fades]:
        results.append((f"{phase} screenshot is 320 x 200 with a palette",
                        (shot.width, shot.height) == (WIDTH, HEIGHT) and shot.palette is not None
                        and len(shot.palette) >= ENTRIES, f"{shot.width} x {shot.height}"))
    if not all(passed for _, passed, _ in results):
        return results

    pixels = list(outside_caption())
    host = frames["full_picture"]
    bad = [(x, y) for x, y in pixels if full.dac(x, y) != host.dac(x, y)]
    check("full picture: colours equal the host's frame outside the caption", len(bad), len(pixels),
          f", first at {bad[0]}: {full.dac(*bad[0])} vs {host.dac(*bad[0])}" if bad else "")

    # The caption: glyph pixels are indices 20h to 3Fh on the screen; in the
    # host's frame they are the colours of those DAC entries.
    ramp = {tuple(c >> 2 for c in full.palette[e]) for e in range(0x20, 0x40)}
    shown = caption_columns(full, lambda x, y: 0x20 <= full.rows[y][x] < 0x40)
    drawn = caption_columns(host, lambda x, y: host.dac(x, y) in ramp)
    detail = f"{len(shown)} glyph columns on the screen, {len(drawn)} in the host's frame"
    if shown != drawn:
        first = next((k for k, (a, b) in enumerate(zip(shown, drawn)) if a != b), min(len(shown), len(drawn)))
        detail += f", first difference at glyph column {first}"
    results.append(("full picture: the caption's glyph columns equal the host's frame's",
                    bool(shown) and shown == drawn, detail))

    # Levels 252 to 255 give the same 6-bit colours: darker than the full
    # picture's palette is what tells a faded one.
    levels = [fade_level_of(f.palette, full.palette) for f in fades]
    faded = [k for k, level in enumerate(levels)
             if level is not None and fades[k].palette[:ENTRIES] != full.palette[:ENTRIES]]
    results.append(("fade-in: a palette is the full one scaled down by one fade level", bool(faded),
                     f"levels {levels}"))
    if faded:
        fade = fades[faded[0]]
        bad = [(x, y) for x, y in pixels if fade.rows[y][x] != full.rows[y][x]]
        check(f"fade-in (level {levels[faded[0]]}): pixel indices equal the full picture's outside the caption",
              len(bad), len(pixels))

    host = frames["blob_spiral"]
    picture = [(x, y) for x, y in pixels if full.rows[y][x] != 0]
    background = [(x, y) for x, y in pixels if full.rows[y][x] == 0]
    bad = [(x, y) for x, y in picture if blob.rows[y][x] != full.rows[y][x]]
    check("blob spiral: the picture's indices kept where it is not colour 0", len(bad), len(picture))
    bad = [(x, y) for x, y in picture if blob.dac(x, y) != host.dac(x, y)]
    check("blob spiral: colours equal the host's frame where the picture is not colour 0", len(bad), len(picture))
    bad = [(x, y) for x, y in background if not BLOB_FIRST <= blob.rows[y][x] <= BLOB_LAST]
    check("blob spiral: colour-0 pixels show the blob layer (40h to 7Fh)", len(bad), len(background))
    lit = sum(1 for x, y in background if blob.rows[y][x] != BLOB_FIRST)
    results.append(("blob spiral: blobs visible through colour 0", lit > 0 and len(background) > 0,
                     f"{lit} of {len(background)} colour-0 pixels above 40h"))
    return results


class ColourPhases:
    """Tells the phase a screen read as 6-bit DAC colours (rows of (r, g, b))
    shows, against the host's full-picture and blob-spiral frames (palette
    PNGs), outside the caption's rows:
    - full picture: every colour equals the host's;
    - fade-in: pixels of one host index share one colour, and all are the
      stored components scaled by one level below 252 (above, the colours
      are the full picture's), not all black;
    - blob spiral: where the host's picture is not colour 0 the colours equal
      the host's blob-phase frame; elsewhere they are colours of the blob
      layer (entries 40h to 7Fh), not all of entry 40h."""

    def __init__(self, full, blob):
        self.pixels = list(outside_caption())
        self.index = [full.rows[y][x] for x, y in self.pixels]
        self.full = [full.dac(x, y) for x, y in self.pixels]
        self.blob = [blob.dac(x, y) for x, y in self.pixels]
        self.stored = [tuple(c + 1 if c else 0 for c in (v >> 2 for v in full.palette[e])) for e in range(256)]
        self.layer = {tuple(c >> 2 for c in blob.palette[e]) for e in range(BLOB_FIRST, BLOB_LAST + 1)}
        self.empty = tuple(c >> 2 for c in blob.palette[BLOB_FIRST])

    def classify(self, shot):
        """("full_picture", 255), ("fade_in", level), ("blob_spiral", 255) or (None, None)."""
        colours = [shot[y][x] for x, y in self.pixels]
        if colours == self.full:
            return "full_picture", 255
        seen = {}
        if all(seen.setdefault(e, c) == c for e, c in zip(self.index, colours)) and any(map(any, seen.values())):
            for level in range(252):
                if all(tuple((c * level) >> 8 for c in self.stored[e]) == colour for e, colour in seen.items()):
                    return "fade_in", level
        lit = 0
        for e, colour, want in zip(self.index, colours, self.blob):
            if e != 0:
                if colour != want:
                    return None, None
            elif colour not in self.layer:
                return None, None
            else:
                lit += colour != self.empty
        return ("blob_spiral", 255) if lit else (None, None)


def host_frames(host_dir):
    """phase -> the host's frame at or past HOST_FRAME_TICKS[phase]."""
    frames = {}
    for phase, tick in HOST_FRAME_TICKS.items():
        names = sorted(f for f in os.listdir(host_dir) if f.startswith("frame_") and int(f[6:11], 16) >= tick)
        frames[phase] = Png(os.path.join(host_dir, names[0]))
    return frames


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    shots = {"full_picture": [sys.argv[1]], "fade_in": [sys.argv[2]], "blob_spiral": [sys.argv[3]]}
    failed = 0
    for what, passed, detail in compare(shots, sys.argv[4]):
        print(f"{'ok  ' if passed else 'FAIL'} {what}: {detail}")
        failed += not passed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
