#!/usr/bin/env python3
"""A/B of one channel of a song played alone: every note's pitch in our
render against the reference's, its attack time, and the channel's level
envelope.

  compare_notes.py MODULE.s3m OURS.wav REFERENCE.wav --channel SLOT [--seconds S]

The renders are of the module with every other channel disabled (run.sh
makes them). SLOT is the module's channel slot, from 0. Pitch is measured
from 30 ms after the note's tick for up to 150 ms, before the next event on
the channel; tone-portamento rows are skipped.
"""
import argparse
import statistics
import sys

import audio
import s3m
from compare_song import tick_levels, tick_times


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("module")
    ap.add_argument("ours")
    ap.add_argument("reference")
    ap.add_argument("--channel", type=int, required=True)
    ap.add_argument("--seconds", type=float, default=32.0)
    args = ap.parse_args()

    module = s3m.Module(args.module)
    ours = audio.Render(args.ours)
    ref = audio.Render(args.reference)
    span = min(args.seconds, ours.seconds(), ref.seconds())
    rows = s3m.played_rows(module, span - 0.3)

    events = []  # (row index, cell)
    for i, r in enumerate(rows):
        c = r.cells.get(args.channel)
        if c and (c.note is not None or c.effect):
            events.append((i, c))
    cents_d, onset_d = [], []
    worst = (0.0, None)
    for k, (i, c) in enumerate(events):
        if not isinstance(c.note, int) or c.letter() in ("G", "L"):
            continue
        if not c.instrument:
            continue
        nxt = events[k + 1][0] if k + 1 < len(events) else len(rows) - 1
        tr, to = rows[i].ticks[0]
        er, eo = rows[nxt].ticks[0]
        on_r, on_o = audio.onset_near(ref, tr), audio.onset_near(ours, to)
        if on_r is not None and on_o is not None:
            onset_d.append((on_o - to) - (on_r - tr))
        if er - tr < 0.08:
            continue
        fr = audio.pitch(ref, tr + 0.03, min(er, tr + 0.18), fmin=50.0)
        fo = audio.pitch(ours, to + 0.03, min(eo, to + 0.18), fmin=50.0)
        if not fr or not fo:
            continue
        # An octave error of the estimator in one render is not tuning: fold it away.
        d = audio.cents(fo, fr)
        d -= 1200 * round(d / 1200)
        cents_d.append(d)
        if abs(d) > abs(worst[0]):
            worst = (d, "%s at %.2f s" % (c.text(), tr))

    lo = tick_levels(ours, tick_times(rows, 1))
    lr = tick_levels(ref, tick_times(rows, 0))
    print("channel %d: %d note events; level envelope per tick r = %.4f (linear), %.4f (dB)"
          % (args.channel, len(events), audio.correlation(lo, lr),
             audio.correlation([audio.db(x) for x in lo], [audio.db(x) for x in lr])))
    if onset_d:
        a = sorted(abs(x) for x in onset_d)
        print("  attacks: %d; ours minus reference from own ticks: median %+.2f ms, max |d| %.2f ms"
              % (len(onset_d), 1000 * statistics.median(onset_d), 1000 * a[-1]))
    if cents_d:
        print("  pitch of %d sustained notes, ours minus reference: median %+.1f c, range %+.1f..%+.1f c, worst %s"
              % (len(cents_d), statistics.median(cents_d), min(cents_d), max(cents_d), worst[1]))
    else:
        print("  no sustained pitched notes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
