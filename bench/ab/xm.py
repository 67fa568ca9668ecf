"""XM reading for the comparison: the played path's steering effects in the
S3M terms of s3m.py (F below 20h as A, from 20h as T, B, D as C, EEx as SEx),
each pattern cut into pieces of 64 rows (a shorter one ending with C00), so
that s3m.played_rows walks an XM as it walks an S3M; and an XM with every
channel but one made silent.
"""
import struct

import s3m


def header(data):
    size = struct.unpack_from("<I", data, 60)[0]
    length, restart, channels, patterns, instruments, flags, speed, tempo = struct.unpack_from("<8H", data, 64)
    return size, length, channels, patterns, speed, tempo


def patterns_of(data):
    """[(rows, [(offset of the cell's first byte, [note, ins, vol, fx, param]) per row x channel])]"""
    size, _, channels, count, _, _ = header(data)
    at = 60 + size
    out = []
    for _ in range(count):
        hlen, _, rows, packed = struct.unpack_from("<IBHH", data, at)
        p = at + hlen
        end = p + packed
        cells = []
        for _ in range(rows * channels):
            if packed == 0:
                cells.append((None, [0, 0, 0, 0, 0]))
                continue
            start = p
            b = data[p]
            v = [0, 0, 0, 0, 0]
            if b & 0x80:
                p += 1
                for k in range(5):
                    if b & (1 << k):
                        v[k] = data[p]
                        p += 1
            else:
                v = list(data[p:p + 5])
                p += 5
            cells.append((start, v))
        out.append((rows, cells))
        at = end
    return out, channels


def steering(v):
    fx, param = v[3], v[4]
    return fx in (0xB, 0xD, 0xF) or (fx == 0xE and param >> 4 in (0x6, 0xE))


class Module:
    def __init__(self, path):
        data = open(path, "rb").read()
        size, length, channels, _, speed, tempo = header(data)
        self.title = data[17:37].split(b"\0")[0].decode("latin-1")
        self.speed, self.tempo, self.global_volume = speed, tempo, 64
        patterns, _ = patterns_of(data)
        xm_orders = list(data[80:80 + length])
        # Each pattern in pieces of 64 rows; the orders name the pieces.
        pieces, first_piece = [], []
        for rows, cells in patterns:
            first_piece.append(len(pieces))
            for start in range(0, rows, 64):
                piece = []
                for r in range(start, min(rows, start + 64)):
                    row = {}
                    for c in range(channels):
                        v = cells[r * channels + c][1]
                        fx, param = v[3], v[4]
                        cell = s3m.Cell()
                        if fx == 0xF and param:
                            cell.effect, cell.param = (1 if param < 0x20 else 20), param
                        elif fx == 0xB:
                            cell.effect, cell.param = 2, param
                        elif fx == 0xD:
                            to = (param >> 4) * 10 + (param & 15)
                            cell.effect, cell.param = 3, ((to // 10) << 4 | to % 10) if to < 64 else 0
                        elif fx == 0xE and param >> 4 == 0xE:
                            cell.effect, cell.param = 19, param
                        else:
                            continue
                        row[c] = cell
                    piece.append(row)
                if len(piece) < 64:
                    free = next(c for c in range(33) if c not in piece[-1])
                    if not any(c.letter() in "BC" for c in piece[-1].values()):
                        cut = s3m.Cell()
                        cut.effect = 3
                        piece[-1][free] = cut
                    piece.extend({} for _ in range(64 - len(piece)))
                pieces.append(piece)
        self.orders, order_at = [], []
        for o in xm_orders:
            order_at.append(len(self.orders))
            p = o if o < len(patterns) else None
            if p is None:
                continue
            count = (patterns[p][0] + 63) // 64
            self.orders.extend(range(first_piece[p], first_piece[p] + count))
        for piece in pieces:
            for cell in [c for row in piece for c in row.values() if c.letter() == "B"]:
                cell.param = order_at[cell.param] if cell.param < len(order_at) else 0
        self.orders.append(255)
        self.patterns = pieces
        self.channel_settings = [0] * channels + [255] * (32 - channels)
        self.channels = list(range(channels))


def is_xm(data):
    return data.startswith(b"Extended Module: ")


def played_channels(data):
    return list(range(header(data)[2]))


def solo(data, keep):
    """The XM with every channel but `keep` muted: its notes kept, volume 0
    in the others' volume column and C00 as their effect unless it steers
    the whole song, so that the samples stored stay those of the whole song.
    The patterns are stored again unpacked."""
    size, _, channels, count, _, _ = header(data)
    patterns, _ = patterns_of(data)
    out = bytearray(data[:60 + size])
    at = 60 + size
    for rows, cells in patterns:
        hlen, _, _, packed = struct.unpack_from("<IBHH", data, at)
        body = bytearray()
        for i, (_, v) in enumerate(cells):
            v = list(v)
            if i % channels != keep:
                v[2] = 0x10
                if not steering(v):
                    v[3], v[4] = 0xC, 0
            body += bytes(v)
        out += data[at:at + hlen]
        struct.pack_into("<H", out, len(out) - hlen + 7, len(body))
        out += body
        at += hlen + packed
    out += data[at:]
    return bytes(out)
