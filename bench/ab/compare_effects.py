#!/usr/bin/env python3
"""A/B of the effects module (tests/effects/effects.s3m): our render against
the reference player's, row group by row group.

Every tick of every played row is measured in both renders, each on its own
player's timeline (the reference's ticks are 2.5 / tempo s in whole samples; ours are 32 timer
interrupts of 93217 // tempo input clocks): pitch (cents from the group's
plain tone), level (dB from the group's plain tone), and whether the voice
restarted at the tick. The groups are eight rows, a plain tone in rows 0..3
and the effect in rows 4..7 (tests/effects/effects.song).

  compare_effects.py MODULE.s3m OURS.wav REFERENCE.wav [--detail] [--group N]
"""
import argparse
import math
import statistics
import sys

import audio
import s3m

PITCH_LIMIT_CENTS = 15.0
LEVEL_LIMIT_DB = 1.5
RESTART_THRESHOLD = 0.6
SKIP_S = 0.002  # after a tick start: past the restart's fade and ramp


def measure(render, rows, which, offset, fmin):
    """Per row, per tick: (pitch Hz or None, level dB, restart strength)."""
    out = []
    period = 1 / 523.25
    for r in rows:
        ticks = []
        times = [t[which] + offset for t in r.ticks]
        for k, t in enumerate(times):
            end = times[k + 1] if k + 1 < len(times) else t + (r.ticks[1][which] - r.ticks[0][which]
                                                                  if len(r.ticks) > 1 else 0.02)
            f = audio.pitch(render, t + SKIP_S, end, fmin=fmin)
            a, b = render.index(t + SKIP_S), render.index(end)
            level = audio.db(audio.rms(render.mono, a, b))
            strength = max(audio.restart_strength(render, t + d * 0.0005, period, 0.001) for d in range(0, 8))
            if f:
                period = 1 / f
            ticks.append((f, level, strength))
        out.append(ticks)
    return out


def align(render, rows, which, fmin):
    """Offset (s) of the render's sound from its player's tick times: the
    median over group starts of the time of the strongest restart within
    4 ms after the tick."""
    found = []
    for i, r in enumerate(rows):
        c = r.cells.get(0)
        if not c or c.note is None or c.note == "cut" or r.row % 8 != 0 or i == 0:
            continue
        t0 = r.ticks[0][which]
        f = audio.pitch(render, t0 - 0.022, t0 - 0.001, fmin=fmin)
        if not f:
            continue
        scores = [(audio.restart_strength(render, t0 + d * 0.0001, 1 / f, 0.0005), d * 0.0001) for d in range(-10, 40)]
        best = max(scores)
        if best[0] > RESTART_THRESHOLD:
            found.append(next(d for s, d in scores if s > 0.5 * best[0]))
    return (statistics.median(found), found) if found else (0.0, found)


def plain_reference(rows_m):
    """Median pitch and level over rows 1..3 of the group."""
    pitches = [f for ticks in rows_m[1:4] for f, _, _ in ticks[1:] if f]
    levels = [lv for ticks in rows_m[1:4] for _, lv, _ in ticks[1:]]
    return (statistics.median(pitches) if pitches else None, statistics.median(levels) if levels else -100.0)


def fmt_pitch(f, ref):
    return "   .  " if not f or not ref else "%+6.0f" % audio.cents(f, ref)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("module")
    ap.add_argument("ours")
    ap.add_argument("reference")
    ap.add_argument("--detail", action="store_true", help="print every tick of every group")
    ap.add_argument("--group", type=int, action="append", help="print the ticks of this group (repeatable)")
    ap.add_argument("--fmin", type=float, default=150.0)
    args = ap.parse_args()

    module = s3m.Module(args.module)
    ours = audio.Render(args.ours)
    ref = audio.Render(args.reference)
    rows = s3m.played_rows(module, min(ref.seconds(), ours.seconds()) - 0.05)

    off_ours, found_ours = align(ours, rows, 1, args.fmin)
    off_ref, found_ref = align(ref, rows, 0, args.fmin)
    print("module %s: %d rows played, %.3f s (reference timeline), %.3f s (ours)"
          % (args.module, len(rows), rows[-1].ticks[-1][0], rows[-1].ticks[-1][1]))
    print("sound after tick start: ours %.2f ms (spread %.2f..%.2f over %d notes), reference %.2f ms (%.2f..%.2f, %d)"
          % (1000 * off_ours, 1000 * min(found_ours or [0]), 1000 * max(found_ours or [0]), len(found_ours),
             1000 * off_ref, 1000 * min(found_ref or [0]), 1000 * max(found_ref or [0]), len(found_ref)))
    m_ours = measure(ours, rows, 1, off_ours, args.fmin)
    m_ref = measure(ref, rows, 0, off_ref, args.fmin)

    groups = []
    for i in range(0, len(rows)):
        if rows[i].row % 8 == 0 or not groups:
            groups.append([i, i])
        groups[-1][1] = i + 1
    print()
    print("grp ord row  effects                      tuning   d-pitch max   d-level max   restarts  verdict")
    for g, (a, b) in enumerate(groups):
        plain_o = plain_reference(m_ours[a:b])
        plain_r = plain_reference(m_ref[a:b])
        effects = " ".join(c.text().split()[1] for r in rows[a:b] for c in [r.cells.get(0)] if c and c.effect)
        worst_p = worst_l = 0.0
        restart_diff = 0
        lines = []
        for i in range(a, b):
            r = rows[i]
            cell = r.cells.get(0)
            to, tr = m_ours[i], m_ref[i]
            cols = []
            for k in range(min(len(to), len(tr))):
                fo, lo, so = to[k]
                fr, lr, sr = tr[k]
                po = audio.cents(fo, plain_o[0]) if fo and plain_o[0] else None
                pr = audio.cents(fr, plain_r[0]) if fr and plain_r[0] else None
                if po is not None and pr is not None and r.row % 8 >= 4:
                    worst_p = max(worst_p, abs(po - pr))
                dl = (lo - plain_o[1]) - (lr - plain_r[1])
                if r.row % 8 >= 4 and max(lo - plain_o[1], lr - plain_r[1]) > -30:
                    worst_l = max(worst_l, abs(dl))
                ro, rr = so > RESTART_THRESHOLD, sr > RESTART_THRESHOLD
                if ro != rr and r.row % 8 >= 4:
                    restart_diff += 1
                cols.append("%s/%s %+5.1f/%+5.1f %s%s" % (fmt_pitch(fo, plain_o[0]), fmt_pitch(fr, plain_r[0]).strip(),
                                                        lo - plain_o[1], lr - plain_r[1],
                                                        "R" if ro else ".", "R" if rr else "."))
            lines.append("   %2d %-8s %s" % (r.row, cell.text() if cell else "", " | ".join(cols)))
        tuning = (audio.cents(plain_o[0], plain_r[0]) if plain_o[0] and plain_r[0] else float("nan"))
        flag = []
        if worst_p > PITCH_LIMIT_CENTS:
            flag.append("pitch")
        if worst_l > LEVEL_LIMIT_DB:
            flag.append("level")
        if restart_diff:
            flag.append("restarts")
        print("%3d %3d %3d  %-28s %+6.1f c  %8.0f c  %9.1f dB  %8d   %s"
              % (g, rows[a].order, rows[a].row, effects[:28], tuning, worst_p, worst_l, restart_diff,
                 "differs: " + ",".join(flag) if flag else "same"))
        if args.detail or (args.group and g in args.group):
            print("      row cell          per tick: pitch ours/ref (cents re plain tone), level ours/ref (dB re plain), restart ours ref")
            for line in lines:
                print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
