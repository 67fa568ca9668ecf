#!/usr/bin/env python3
"""Which effect of an S3M song costs its likeness to the reference player:
the song as it is, then with one effect letter (or the volume column, or
one channel's notes made silent) taken out of every pattern, each version
converted, rendered by both players and measured as run.py measures the
whole song (spectrogram correlation with our clock's drift removed, fine
and mel). An effect whose removal lifts the figure well above the song's
own is one both players play differently; one that lowers it is carried.

  effects_removed.py [--build DIR] [--work DIR] [--seconds N] [--jobs N]
                     [--channels] [--volumes] SONG.s3m ...
  --channels  also each channel made silent (notes kept at volume 0, as
              run.py's channel renders do): what each channel costs
  --volumes   also every volume at 64 (the volume column, D, K's and L's
              slides and the instruments' own volumes): what the players'
              different volume curves cost

The songs are read where they are (run.py fetches the packages' songs
into its own folder); nothing is written beside them.
"""
import argparse
import concurrent.futures
import os
import struct
import sys

import run

VOLUME_COLUMN = "volume column"
CMD_D, CMD_G, CMD_H, CMD_K, CMD_L = 4, 7, 8, 11, 12
INSTRUMENT_VOLUME = 0x1C  # in a sample instrument's header


def patterns_of(data):
    ordnum, insnum, patnum = struct.unpack_from("<HHH", data, 0x20)
    pointers_at = 0x60 + ordnum + 2 * insnum
    return pointers_at, struct.unpack_from("<%dH" % patnum, data, pointers_at)


def rewritten(data, change):
    """The S3M with change(channel, cell) -> cell applied to every cell, its
    patterns stored again at the end of the file."""
    pointers_at, pointers = patterns_of(data)
    out = bytearray(data)
    for i, pointer in enumerate(pointers):
        if pointer == 0:
            continue
        rows = run.unpack_pattern(data, pointer)
        for row in rows:
            for channel in row:
                row[channel] = change(channel, list(row[channel]))
        out += bytes(-len(out) % 16)
        struct.pack_into("<H", out, pointers_at + 2 * i, len(out) // 16)
        out += run.pack_pattern(rows)
    return bytes(out)


def full_volumes(data):
    """The S3M with every volume at 64: no volume column, no volume slides
    (K and L keep their vibrato and glide), the instruments at 64."""
    def change(channel, c):
        note, instrument, _, command, info = c
        if command == CMD_D:
            command, info = None, None
        elif command == CMD_K:
            command, info = CMD_H, 0
        elif command == CMD_L:
            command, info = CMD_G, 0
        return [note, instrument, None, command, info]
    out = bytearray(rewritten(data, change))
    ordnum, insnum = struct.unpack_from("<HH", data, 0x20)
    for pointer in struct.unpack_from("<%dH" % insnum, data, 0x60 + ordnum):
        if pointer and out[pointer * 16] == 1:  # a sample instrument
            out[pointer * 16 + INSTRUMENT_VOLUME] = 64
    return bytes(out)


def used(data):
    """The effect letters the patterns hold, whether any volume column is
    given, and the channels with entries."""
    letters, volume, channels = set(), False, set()
    for pointer in patterns_of(data)[1]:
        for row in run.unpack_pattern(data, pointer):
            for channel, (note, _, vol, command, _) in row.items():
                channels.add(channel)
                volume = volume or (vol is not None and note is None)
                if command:
                    letters.add(chr(ord("A") + command - 1))
    return sorted(letters), volume, sorted(channels)


def without(what):
    """The change that takes `what` away."""
    if what == VOLUME_COLUMN:
        # A volume without a note goes; one beside a note stays (it sets the note's level).
        return lambda channel, c: [c[0], c[1], c[2] if c[0] is not None else None, c[3], c[4]]
    if what.startswith("channel "):
        silent = int(what.split()[1]) - 1
        return lambda channel, c: run.muted(c) if channel == silent else c
    command = ord(what) - ord("A") + 1
    # B and C steer the song: both players would walk another path, so they stay.
    return lambda channel, c: c[:3] + [None, None] if c[3] == command else c


def measure(args, song, what, data):
    name = os.path.splitext(os.path.basename(song))[0]
    tag = "".join(ch if ch.isalnum() else "_" for ch in what)
    work = os.path.join(args.work, name, tag)
    os.makedirs(work, exist_ok=True)
    s3m = os.path.join(work, name + ".s3m")
    with open(s3m, "wb") as f:
        f.write(data)
    image = os.path.join(work, "module.bin")
    bin_dir = os.path.join(args.build, "bin")
    result = run.convert(os.path.join(bin_dir, "s3mconv"), s3m, image)
    if result["refusal"]:
        result = run.convert(os.path.join(bin_dir, "s3mconv"), s3m, image, ["--host-only"])
        if result["refusal"]:
            return what, None
    r = run.reference_correlation(os.path.join(bin_dir, "module-render"), s3m, image, work, args.seconds)
    return what, r


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(run.ROOT, "build"))
    p.add_argument("--work", default="/tmp/kesto-real-s3m/effects-removed")
    p.add_argument("--seconds", type=int, default=30)
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--channels", action="store_true")
    p.add_argument("--volumes", action="store_true")
    p.add_argument("songs", nargs="+")
    args = p.parse_args()
    for song in args.songs:
        data = open(song, "rb").read()
        letters, volume, channels = used(data)
        versions = [("as it is", data)]
        versions += [("without " + l, rewritten(data, without(l))) for l in letters if l not in "BC"]
        if volume:
            versions.append(("without the " + VOLUME_COLUMN, rewritten(data, without(VOLUME_COLUMN))))
        if args.volumes:
            versions.append(("every volume at 64", full_volumes(data)))
        if args.channels:
            versions += [("channel %d silent" % (c + 1), rewritten(data, without("channel %d" % (c + 1))))
                         for c in channels]
        with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
            results = list(pool.map(measure, [args] * len(versions), [song] * len(versions),
                                    [v[0] for v in versions], [v[1] for v in versions]))
        base = results[0][1]
        print("%s (fine %.3f, mel %.3f)" % (os.path.basename(song), base["mono"], base["mono mel"]))
        for what, r in sorted(results[1:], key=lambda x: -(x[1]["mono"] if x[1] else 0)):
            if r is None:
                print("  %-28s refused" % what)
                continue
            print("  %-28s fine %.3f (%+.3f)  mel %.3f (%+.3f)" % (
                what, r["mono"], r["mono"] - base["mono"], r["mono mel"], r["mono mel"] - base["mono mel"]))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
