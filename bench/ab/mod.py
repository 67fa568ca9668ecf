"""MOD reading for the comparison: the played path's steering effects in the
S3M terms of s3m.py (F below 20h as A, from 20h as T, B, D as C, EEx as SEx,
pattern loops written out as order entries the way the converter writes
them), so that s3m.played_rows walks a MOD as it walks an S3M; and a MOD
with every channel but one made silent.
"""
import copy

import s3m

SIGNATURE_AT = 1080
FOUR = (b"M.K.", b"M!K!", b"M&K!", b"FLT4", b"N.T.")
EIGHT = (b"FLT8", b"CD81", b"OKTA", b"OCTA")


def channels_of(data):
    """(channels, sample records) of a MOD file: 15 samples and 4 channels without a signature."""
    sig = data[SIGNATURE_AT:SIGNATURE_AT + 4]
    if sig in FOUR:
        return 4, 31
    if sig in EIGHT:
        return 8, 31
    if sig[1:] == b"CHN" and sig[:1].isdigit():
        return int(sig[:1]), 31
    if sig[2:] in (b"CH", b"CN") and sig[:2].isdigit():
        return int(sig[:2]), 31
    return 4, 15


def format_of(data):
    if data[0x2C:0x30] == b"SCRM":
        return "S3M"
    if data.startswith(b"Extended Module: "):
        return "XM"
    return "MOD"


def is_mod(data):
    return format_of(data) == "MOD"


def layout(data):
    channels, samples = channels_of(data)
    song_length_at = 20 + 30 * samples
    orders_all = list(data[song_length_at + 2:song_length_at + 130])
    length = data[song_length_at]
    patterns_at = song_length_at + 130 + (4 if samples == 31 else 0)
    lengths = [2 * (data[20 + 30 * i + 22] << 8 | data[20 + 30 * i + 23]) for i in range(samples)]
    if paired(data) and all(o % 2 == 0 for o in orders_all[:length]):
        orders_all = [o >> 1 for o in orders_all]
    count = max(orders_all) + 1
    if patterns_at + count * 256 * channels + sum(lengths) > len(data):
        count = max(orders_all[:length]) + 1
    return channels, samples, length, orders_all[:length], patterns_at, count


def paired(data):
    """FLT8: each entry plays two stored four-channel patterns side by side."""
    return data[SIGNATURE_AT:SIGNATURE_AT + 4] == b"FLT8"


def cell_at(data, patterns_at, channels, p, r, c):
    if paired(data):
        at = patterns_at + (2 * p + c // 4) * 1024 + (r * 4 + c % 4) * 4
    else:
        at = patterns_at + (p * 64 + r) * channels * 4 + c * 4
    return at, data[at:at + 4]


class Module:
    def __init__(self, path):
        data = open(path, "rb").read()
        channels, _, _, orders, patterns_at, count = layout(data)
        self.title = data[:20].split(b"\0")[0].decode("latin-1")
        self.speed, self.tempo, self.global_volume = 6, 125, 64
        self.orders = orders + [255]
        self.channel_settings = [0 if c % 4 in (0, 3) else 8 for c in range(channels)] + [255] * (32 - channels)
        self.channels = list(range(channels))
        self.patterns = []
        for p in range(count):
            rows = []
            for r in range(64):
                row = {}
                for c in range(channels):
                    _, e = cell_at(data, patterns_at, channels, p, r, c)
                    if len(e) < 4:
                        continue
                    effect, param = e[2] & 15, e[3]
                    cell = s3m.Cell()
                    if effect == 0xF and param:
                        cell.effect, cell.param = (1 if param < 0x20 else 20), param
                    elif effect == 0xB:
                        cell.effect, cell.param = 2, param if param < len(orders) else 0
                    elif effect == 0xD:
                        row_to = (param >> 4) * 10 + (param & 15)
                        cell.effect, cell.param = 3, ((row_to // 10) << 4 | row_to % 10) if row_to < 64 else 0
                    elif effect == 0xE and param >> 4 in (0x6, 0xE):
                        cell.effect, cell.param = 19, param if param >> 4 == 0xE else 0xB0 | (param & 15)
                    else:
                        continue
                    row[c] = cell
                rows.append(row)
            self.patterns.append(rows)
        self._unroll_loops()

    def _unroll_loops(self):
        """As the converter does: a pattern with one loop end (E6x) and no jump
        on its row becomes x entries breaking from the end into the loop's
        start, then the pattern once more without the loop."""
        def loops(cell):
            return cell.effect == 19 and cell.param >> 4 == 0xB
        written = {}
        for p in range(len(self.patterns)):
            starts, ends = {}, []
            for r, row in enumerate(self.patterns[p]):
                for c, cell in row.items():
                    if loops(cell):
                        if cell.param & 15:
                            ends.append((r, c, cell.param & 15, starts.get(c, 0)))
                        else:
                            starts[c] = r
            if len(ends) != 1 or any(x.effect in (2, 3) for x in self.patterns[p][ends[0][0]].values()):
                continue
            end, channel, count, start = ends[0]
            repeat, rest = copy.deepcopy(self.patterns[p]), copy.deepcopy(self.patterns[p])
            for q in (repeat, rest):
                for row in q:
                    for c in [c for c, cell in row.items() if loops(cell)]:
                        del row[c]
            jump = s3m.Cell()
            jump.effect, jump.param = 3, (start // 10) << 4 | start % 10
            repeat[end][channel] = jump
            written[p] = (len(self.patterns), len(self.patterns) + 1, count)
            self.patterns += [repeat, rest]
        orders, moved = [], []
        for o in self.orders[:-1]:
            moved.append(len(orders))
            orders += [written[o][0]] * written[o][2] + [written[o][1]] if o in written else [o]
        if not written or len(orders) + 1 > 255:
            return
        for q in self.patterns:
            for row in q:
                for cell in row.values():
                    if cell.effect == 2 and cell.param < len(moved):
                        cell.param = moved[cell.param]
        self.orders = orders + [255]


def played_channels(data):
    return list(range(channels_of(data)[0]))


def solo(data, keep):
    """The MOD with every channel but `keep` made silent: notes and samples
    gone, only the effects that steer the whole song left (F, B, D, E6x, EEx)."""
    out = bytearray(data)
    channels, _, _, _, patterns_at, count = layout(data)
    for p in range(count):
        for r in range(64):
            for c in range(channels):
                if c == keep:
                    continue
                at, e = cell_at(data, patterns_at, channels, p, r, c)
                if len(e) < 4:
                    continue
                effect, param = e[2] & 15, e[3]
                steering = effect in (0xB, 0xD, 0xF) or (effect == 0xE and param >> 4 in (0x6, 0xE))
                out[at] = out[at + 1] = 0
                out[at + 2] = effect if steering else 0
                out[at + 3] = param if steering else 0
    return out
