"""MOD reading for the comparison: the played path's steering effects in the
S3M terms of s3m.py (F below 20h as A, from 20h as T, B, D as C, EEx as SEx),
so that s3m.played_rows walks a MOD as it walks an S3M; and a MOD with every
channel but one made silent.
"""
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
    count = max(orders_all) + 1
    if patterns_at + count * 256 * channels + sum(lengths) > len(data):
        count = max(orders_all[:length]) + 1
    return channels, samples, length, orders_all[:length], patterns_at, count


def cell_at(data, patterns_at, channels, p, r, c):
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
                    elif effect == 0xE and param >> 4 == 0xE:
                        cell.effect, cell.param = 19, param
                    else:
                        continue
                    row[c] = cell
                rows.append(row)
            self.patterns.append(rows)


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
