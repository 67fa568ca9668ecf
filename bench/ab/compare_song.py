#!/usr/bin/env python3
"""A/B of a whole song: our render against the reference player's.

  compare_song.py MODULE.s3m OURS.wav REFERENCE.wav [--seconds S] [--image MODULE.bin]

Reports, over the first S seconds (default 32):
  - level envelopes: Pearson correlation per tick (each render measured on
    its own player's tick times, so the tempo rounding of our timer does not
    smear it) and per 10 ms of plain wall time, linear and in dB;
  - onsets: for every note the score starts, the attack found near its
    tick in each render, compared from each player's own tick time and in
    plain wall time;
  - pitch: a semitone spectrum (Goertzel, C-2..C-8) per four rows, the
    correlation of the two renders' log spectra and how often their
    strongest semitones agree; and the tuning error that our integer
    frequency control gives each note the song plays (computed, not
    measured);
  - our mix: peak, RMS and full-scale samples (clipping) of both renders.
"""
import argparse
import bisect
import math
import statistics
import sys

import audio
import s3m

CARD_RATE_HZ = 44100  # 14 active voices
C4_PERIOD = 1712


def tick_times(rows, which):
    return [t[which] for r in rows for t in r.ticks]


def to_reference_time(t, ticks_ours, ticks_ref):
    """Map a time on our timeline to the reference's, linearly within the tick."""
    i = bisect.bisect_right(ticks_ours, t) - 1
    if i < 0:
        return t
    if i + 1 >= len(ticks_ours):
        return ticks_ref[-1] + (t - ticks_ours[-1])
    frac = (t - ticks_ours[i]) / (ticks_ours[i + 1] - ticks_ours[i])
    return ticks_ref[i] + frac * (ticks_ref[i + 1] - ticks_ref[i])


def tick_levels(render, ticks):
    out = []
    for k in range(len(ticks) - 1):
        a, b = render.index(ticks[k]), render.index(ticks[k + 1])
        out.append(audio.rms(render.mono, a, b))
    return out


def image_rate_constants(path):
    """rate_constant of each instrument record of a module image (the
    converter may store a sample at a multiple of its rate, or tune it)."""
    data = open(path, "rb").read()
    body = data[28:]
    return [int.from_bytes(body[72 + 23 * i + 4:72 + 23 * i + 8], "little") for i in range(body[2])]


def our_tuning(module, rows, rate_constants=None):
    """Cents of each played (instrument, note): our card's rate against the
    exact C2Spd x 1712 / period, with rate_constant as the image stores it
    (or, without the image, as C2Spd rounds to it), the player's integer
    quotient and the card's unused frequency bit 0."""
    period0 = [27392, 25856, 24384, 23040, 21696, 20480, 19328, 18240, 17216, 16256, 15360, 14512]
    errors = {}
    for r in rows:
        for c in r.cells.values():
            if c.instrument and isinstance(c.note, int):
                c2spd = module.c2spd[c.instrument - 1]
                period = period0[c.note % 12] >> (c.note // 12)
                rounded = (1024 * C4_PERIOD * c2spd + CARD_RATE_HZ // 2) // CARD_RATE_HZ
                rate_constant = rate_constants[c.instrument - 1] if rate_constants else rounded
                # A sample stored at k times its rate plays k times as fast.
                k = max(1, round(rate_constant / rounded)) if rounded else 1
                step = (rate_constant // period) >> 1
                actual = step / 512 * CARD_RATE_HZ
                exact = k * c2spd * C4_PERIOD / period
                errors[(c.instrument, c.note)] = audio.cents(actual, exact)
    return errors


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("module")
    ap.add_argument("ours")
    ap.add_argument("reference")
    ap.add_argument("--seconds", type=float, default=32.0)
    ap.add_argument("--image", help="our module image, for the rate constants it stores")
    args = ap.parse_args()

    module = s3m.Module(args.module)
    ours = audio.Render(args.ours)
    ref = audio.Render(args.reference)
    span = min(args.seconds, ours.seconds(), ref.seconds())
    rows = s3m.played_rows(module, span - 0.2)
    t_ref = tick_times(rows, 0)
    t_ours = tick_times(rows, 1)
    print("%s: %d rows, %d ticks in %.3f s (reference timeline) / %.3f s (ours): our clock %+.3f %%"
          % (args.module, len(rows), len(t_ref), t_ref[-1], t_ours[-1], 100 * (t_ours[-1] / t_ref[-1] - 1)))

    lo, lr = tick_levels(ours, t_ours), tick_levels(ref, t_ref)
    print("level envelope per tick:   r = %.4f (linear), %.4f (dB)"
          % (audio.correlation(lo, lr), audio.correlation([audio.db(x) for x in lo], [audio.db(x) for x in lr])))
    eo = audio.envelope(ours, 0.010, 0.010)
    er = audio.envelope(ref, 0.010, 0.010)
    n = int(span / 0.010) - 1
    print("level envelope per 10 ms:  r = %.4f (linear), %.4f (dB), plain wall time"
          % (audio.correlation(eo[:n], er[:n]), audio.correlation([audio.db(x) for x in eo[:n]],
                                                                 [audio.db(x) for x in er[:n]])))
    gain = statistics.median(a / b for a, b in zip(lo, lr) if b > 30 and a > 30)
    print("level of ours over the reference's (median per tick): %+.1f dB" % audio.db(gain))

    # Onsets where the score puts a note (not a tone portamento), found near
    # its tick in each render; events without a clear attack in both are left out.
    lag_o, lag_r, diffs, drift = [], [], [], []
    events = 0
    for r in rows:
        for slot, c in sorted(r.cells.items()):
            if c.note is None or c.note == "cut" or c.letter() in ("G", "L"):
                continue
            delay = (c.param & 15) if c.letter() == "S" and c.param >> 4 == 0xD else 0
            if delay >= len(r.ticks):
                continue
            events += 1
            tr, to = r.ticks[delay]
            if tr + 0.05 > span:
                continue
            on_r = audio.onset_near(ref, tr)
            on_o = audio.onset_near(ours, to)
            if on_r is None or on_o is None:
                continue
            lag_r.append(on_r - tr)
            lag_o.append(on_o - to)
            diffs.append((on_o - to) - (on_r - tr))
            drift.append((tr, on_o - on_r))
    print("onsets: %d note events in the score, %d with a clear attack in both renders" % (events, len(diffs)))
    if diffs:
        absolute = sorted(abs(x) for x in diffs)
        print("  after the tick: ours median %.1f ms, reference median %.1f ms" %
              (1000 * statistics.median(lag_o), 1000 * statistics.median(lag_r)))
        print("  ours minus reference, each from its own tick: median %+.2f ms, mean |d| %.2f ms, "
              "90th percentile |d| %.2f ms, max |d| %.2f ms"
              % (1000 * statistics.median(diffs), 1000 * statistics.mean(absolute),
                 1000 * absolute[int(0.9 * (len(absolute) - 1))], 1000 * absolute[-1]))
        early = [d for t, d in drift if t < 2.0] or [drift[0][1]]
        late = [d for t, d in drift if t > span - 4.0] or [drift[-1][1]]
        print("  ours minus reference in plain wall time: median %+.1f ms in the first 2 s, %+.1f ms in the last 4 s"
              % (1000 * statistics.median(early), 1000 * statistics.median(late)))

    notes = list(range(24, 97))
    agree = 0
    corr = []
    windows = 0
    for i in range(0, len(rows) - 4, 4):
        a_r, b_r = rows[i].ticks[0][0], rows[i + 4].ticks[0][0]
        a_o, b_o = rows[i].ticks[0][1], rows[i + 4].ticks[0][1]
        so = audio.semitone_spectrum(ours, a_o, b_o, notes)
        sr = audio.semitone_spectrum(ref, a_r, b_r, notes)
        if max(sr) <= 0 or max(so) <= 0:
            continue
        windows += 1
        lo_ = [10 * math.log10(x + max(so) * 1e-6) for x in so]
        lr_ = [10 * math.log10(x + max(sr) * 1e-6) for x in sr]
        corr.append(audio.correlation(lo_, lr_))
        top_o = set(sorted(range(len(notes)), key=lambda k: -so[k])[:3])
        top_r = set(sorted(range(len(notes)), key=lambda k: -sr[k])[:3])
        agree += notes[max(range(len(notes)), key=lambda k: so[k])] == notes[max(range(len(notes)), key=lambda k: sr[k])]
    print("pitch: %d windows of four rows; semitone spectra correlate r = %.3f (median), %.3f (lowest); "
          "strongest semitone the same in %d (%.0f %%)"
          % (windows, statistics.median(corr), min(corr), agree, 100 * agree / max(1, windows)))
    tuning = our_tuning(module, rows, image_rate_constants(args.image) if args.image else None)
    worst = max(tuning.items(), key=lambda kv: abs(kv[1]))
    print("  our tuning by computation over %d (instrument, note) pairs: %+.1f .. %+.1f cents, worst instrument %d note %d"
          % (len(tuning), min(tuning.values()), max(tuning.values()), worst[0][0], worst[0][1]))

    for name, r in (("ours", ours), ("reference", ref)):
        peak, rms, full = r.peak_and_rms()
        print("mix %-9s peak %5d (%.1f dBFS), RMS %.0f (%.1f dBFS), %d full-scale samples"
              % (name, peak, audio.db(peak / 32768), rms, audio.db(rms / 32768), full))
    return 0


if __name__ == "__main__":
    sys.exit(main())
