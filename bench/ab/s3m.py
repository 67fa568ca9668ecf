"""S3M reading and the played path of a module, with the row and tick times
that each of the two players gives it.

Only what the comparison needs: header, channel settings, samples' C2Spd and
loop flags, patterns unpacked to cells, and a walk of the order list that
follows A (speed), T (tempo), B (order jump), C (pattern break) and SE
(pattern delay) the way both players do.
"""
import struct

TIMER_HZ = 1193182
TIMER_DIVIDEND = 93217  # timer input clock x 5 / 64, as our player programs it
INTERRUPTS_PER_TICK = 32

NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]


class Cell:
    __slots__ = ("note", "instrument", "volume", "effect", "param")

    def __init__(self):
        self.note = None        # 0..95 (octave x 12 + semitone), "cut", or None
        self.instrument = 0
        self.volume = None
        self.effect = 0         # 1 = A .. 26 = Z, 0 none
        self.param = 0

    def letter(self):
        return chr(ord("A") + self.effect - 1) if self.effect else ""

    def text(self):
        if self.note is None:
            n = "..."
        elif self.note == "cut":
            n = "^^^"
        else:
            n = NOTE_NAMES[self.note % 12] + str(self.note // 12)
        e = "%s%02X" % (self.letter(), self.param) if self.effect else "..."
        return "%s %s" % (n, e)


class Module:
    def __init__(self, path):
        data = open(path, "rb").read()
        if data[0x2C:0x30] != b"SCRM":
            raise ValueError("%s: not an S3M file (no SCRM at 2Ch)" % path)
        self.title = data[:28].split(b"\0")[0].decode("latin-1")
        ordnum, insnum, patnum = struct.unpack_from("<HHH", data, 0x20)
        self.global_volume = data[0x30]
        self.speed = data[0x31]
        self.tempo = data[0x32]
        self.channel_settings = list(data[0x40:0x60])
        self.orders = list(data[0x60:0x60 + ordnum])
        p = 0x60 + ordnum
        ins_ptrs = struct.unpack_from("<%dH" % insnum, data, p)
        pat_ptrs = struct.unpack_from("<%dH" % patnum, data, p + 2 * insnum)
        self.c2spd = []
        for ptr in ins_ptrs:
            at = ptr * 16
            self.c2spd.append(struct.unpack_from("<I", data, at + 0x20)[0])
        self.patterns = [self._pattern(data, ptr * 16) if ptr else self._empty() for ptr in pat_ptrs]
        # Module channel slot -> played channel index, in slot order (as the converter plans them).
        self.channels = [c for c, s in enumerate(self.channel_settings) if s < 16]

    @staticmethod
    def _empty():
        return [dict() for _ in range(64)]

    @staticmethod
    def _pattern(data, at):
        rows = []
        p = at + 2
        for _ in range(64):
            row = {}
            while True:
                flag = data[p]
                p += 1
                if flag == 0:
                    break
                cell = Cell()
                if flag & 0x20:
                    n, cell.instrument = data[p], data[p + 1]
                    p += 2
                    if n == 254:
                        cell.note = "cut"
                    elif n != 255:
                        cell.note = (n >> 4) * 12 + (n & 15)
                if flag & 0x40:
                    cell.volume = data[p]
                    p += 1
                if flag & 0x80:
                    cell.effect, cell.param = data[p], data[p + 1]
                    p += 2
                row[flag & 31] = cell
            rows.append(row)
        return rows


class Row:
    """One played row: where it is, its cells, and its ticks for both players."""
    __slots__ = ("order", "pattern", "row", "cells", "speed", "tempo", "repeats", "ticks")

    def __init__(self, **kw):
        for k, v in kw.items():
            setattr(self, k, v)

    def tick_count(self):
        return self.speed * (1 + self.repeats)


OUTPUT_HZ = 44100


def _tick_seconds_reference(tempo):
    # The reference renders a tick as a whole number of output samples,
    # 2.5 / tempo s truncated (seen in its renders: onsets drift against
    # 2.5 / tempo by exactly that much).
    return int(OUTPUT_HZ * 2.5 / tempo) / OUTPUT_HZ


def _timer_count(tempo):
    return TIMER_DIVIDEND // max(tempo, 1)


def played_rows(module, seconds):
    """The rows in play order until `seconds` of reference time have passed or
    the song ends (comes back to a position already played with the same
    speed and tempo). Each Row carries `ticks`: for every tick of the row
    (repetitions included) the start times (reference, ours) in seconds, from
    tick 0 of the song."""
    rows = []
    speed, tempo = module.speed, module.tempo
    order, row = 0, 0
    t_ref = t_ours = 0.0
    count = _timer_count(tempo)
    seen = set()

    def next_order(i):
        for _ in range(len(module.orders) + 1):
            i += 1
            if i >= len(module.orders) or module.orders[i] == 255:
                i = 0
            if module.orders[i] < 254:
                return i
        raise ValueError("no pattern in the order list")

    if module.orders[0] >= 254:
        order = next_order(0)
    while t_ref < seconds:
        key = (order, row, speed, tempo)
        if key in seen:
            break
        seen.add(key)
        pattern = module.orders[order]
        cells = module.patterns[pattern][row]
        jump = None   # (order, row)
        repeats = 0
        delay_set = False
        tempo_row = False
        for slot in sorted(cells):
            c = cells[slot]
            letter = c.letter()
            if letter == "A" and c.param:
                speed = c.param
            elif letter == "T" and c.param >= 0x20:
                tempo, tempo_row = c.param, True
            elif letter == "B" and jump is None:
                jump = ("B", c.param)
            elif letter == "C" and jump is None:
                jump = ("C", (c.param >> 4) * 10 + (c.param & 15))
            elif letter == "S" and c.param >> 4 == 0xE and not delay_set:
                repeats, delay_set = c.param & 15, True
        ticks = []
        for k in range(speed * (1 + repeats)):
            ticks.append((t_ref, t_ours))
            t_ref += _tick_seconds_reference(tempo)
            # Our clock: 32 timer interrupts a tick; on a T row the voice update
            # right after each tracker tick reprograms the timer and the tick
            # lasts 33 interrupts, the first one still at the old count.
            new_count = _timer_count(tempo)
            if tempo_row:
                t_ours += (count + INTERRUPTS_PER_TICK * new_count) / TIMER_HZ
            else:
                t_ours += INTERRUPTS_PER_TICK * new_count / TIMER_HZ
            count = new_count
        rows.append(Row(order=order, pattern=pattern, row=row, cells=cells, speed=speed, tempo=tempo,
                        repeats=repeats, ticks=ticks))
        if jump and jump[0] == "B":
            order, row = jump[1], 0
            if order >= len(module.orders) or module.orders[order] >= 254:
                order = next_order(order - 1 if order < len(module.orders) else len(module.orders))
        elif jump and jump[0] == "C":
            order, row = next_order(order), jump[1]
        elif row == 63:
            order, row = next_order(order), 0
        else:
            row += 1
    return rows



