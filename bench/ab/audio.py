"""Measurements on 16-bit stereo WAV renders, standard library only: level,
pitch by autocorrelation, restarts by period-prediction residual, onsets by
envelope rise, and a semitone spectrum by Goertzel filters."""
import array
import math
import wave


class Render:
    def __init__(self, path):
        w = wave.open(path, "rb")
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            raise ValueError("%s: want 16-bit stereo, got %d-bit, %d channels"
                             % (path, 8 * w.getsampwidth(), w.getnchannels()))
        self.rate = w.getframerate()
        pcm = array.array("h", w.readframes(w.getnframes()))
        self.left = pcm[0::2]
        self.right = pcm[1::2]
        self.mono = array.array("f", ((a + b) * 0.5 for a, b in zip(self.left, self.right)))
        # 4:1 decimated mono (4-sample mean), for the coarse pitch search.
        m = self.mono
        self.mono4 = array.array("f", ((m[i] + m[i + 1] + m[i + 2] + m[i + 3]) * 0.25
                                       for i in range(0, len(m) - 3, 4)))
        self.path = path

    def seconds(self):
        return len(self.mono) / self.rate

    def index(self, t):
        return max(0, min(len(self.mono), int(round(t * self.rate))))

    def peak_and_rms(self):
        peak = max(max(self.left), -min(self.left), max(self.right), -min(self.right))
        total = sum(x * x for x in self.left) + sum(x * x for x in self.right)
        rms = math.sqrt(total / (2 * len(self.left)))
        full = sum(1 for x in self.left if x in (32767, -32768)) + sum(1 for x in self.right if x in (32767, -32768))
        return peak, rms, full


def db(x, floor=1e-3):
    return 20 * math.log10(max(x, floor))


def rms(x, a, b):
    if b <= a:
        return 0.0
    s = 0.0
    for i in range(a, b):
        s += x[i] * x[i]
    return math.sqrt(s / (b - a))


def _difference(x, a, n, lag):
    s = 0.0
    for i in range(a, a + n):
        d = x[i] - x[i + lag]
        s += d * d
    return s


def pitch(render, t0, t1, fmin=80.0, fmax=2500.0):
    """Fundamental in Hz of render.mono over [t0, t1), or None: the first
    clear dip of the cumulative-mean normalised difference (as in YIN),
    found on the 4:1 signal, refined at the full rate with a parabola."""
    r4 = render.rate / 4.0
    x4 = render.mono4
    a = int(t0 * r4)
    lag_max = int(r4 / fmin) + 1
    lag_min = max(2, int(r4 / fmax))
    n = int((t1 - t0) * r4) - lag_max
    if n < 2 * lag_min or a + n + lag_max + 1 >= len(x4):
        return None
    if rms(x4, a, a + n) < 30:
        return None
    d = [0.0] * (lag_max + 1)
    running = 0.0
    norm = [1.0] * (lag_max + 1)
    for lag in range(1, lag_max + 1):
        d[lag] = _difference(x4, a, n, lag)
        running += d[lag]
        norm[lag] = d[lag] * lag / running if running > 0 else 1.0
    best = None
    for lag in range(lag_min, lag_max):
        if norm[lag] < 0.25 and norm[lag] <= norm[lag - 1] and norm[lag] <= norm[lag + 1]:
            best = lag
            break
    if best is None:
        best = min(range(lag_min, lag_max), key=lambda k: norm[k])
        if norm[best] > 0.5:
            return None
    # Refine at the full rate around 4 x the coarse lag.
    x = render.mono
    af = int(t0 * render.rate)
    nf = int((t1 - t0) * render.rate) - 4 * (best + 2)
    lags = range(max(2, 4 * best - 5), 4 * best + 6)
    if af + nf + lags[-1] + 2 >= len(x) or nf < 64:
        return None
    dd = {lag: _difference(x, af, nf, lag) for lag in range(lags[0] - 1, lags[-1] + 2)}
    k = min(lags, key=lambda lag: dd[lag])
    y0, y1, y2 = dd[k - 1], dd[k], dd[k + 1]
    den = y0 - 2 * y1 + y2
    shift = 0.5 * (y0 - y2) / den if den > 0 else 0.0
    return render.rate / (k + shift)


def cents(f, ref):
    return 1200 * math.log2(f / ref)


def restart_strength(render, t, period_s, span_s=0.004):
    """How badly the signal in [t, t + span) is predicted by itself one
    period earlier, with the best gain (so a change of level alone does not
    count): residual RMS over the signal's RMS. A steady tone gives a small
    value; a sample restart (phase jump) or a pitch jump a large one."""
    x = render.mono
    p = max(1, int(round(period_s * render.rate)))
    a = render.index(t)
    b = min(len(x), a + int(span_s * render.rate))
    if a - p < 0 or b <= a:
        return 0.0
    sxy = sxx = syy = 0.0
    for i in range(a, b):
        y, z = x[i], x[i - p]
        sxy += y * z
        sxx += z * z
        syy += y * y
    if syy <= 0 or sxx <= 0:
        return 0.0
    g = sxy / sxx
    residual = syy - 2 * g * sxy + g * g * sxx
    return math.sqrt(max(0.0, residual) / syy)


def envelope(render, hop_s=0.005, window_s=0.010):
    """RMS of the mono signal in windows of window_s every hop_s seconds."""
    x = render.mono
    hop = int(hop_s * render.rate)
    win = int(window_s * render.rate)
    return [rms(x, a, min(len(x), a + win)) for a in range(0, len(x) - win, hop)]


def onsets(env, hop_s, rise_db=6.0, floor=40.0, gap_s=0.04):
    """Times where the envelope rises by rise_db within 3 hops from a level
    it held for the 3 hops before, above `floor`."""
    out = []
    last = -1e9
    for i in range(3, len(env) - 3):
        before = min(env[i - 3:i])
        after = max(env[i:i + 3])
        if after > floor and db(after) - db(before) >= rise_db and env[i] > env[i - 1]:
            t = i * hop_s
            if t - last >= gap_s:
                out.append(t)
                last = t
    return out


def semitone_spectrum(render, t0, t1, notes, decimate=4):
    """Goertzel power at the frequency of each MIDI-style note number in
    `notes` (A-4 = 57 here, octave x 12 + semitone with C-0 = 0), over
    [t0, t1) of the mono signal decimated by `decimate`."""
    x = render.mono4 if decimate == 4 else render.mono
    rate = render.rate / decimate
    a = int(t0 * rate)
    b = min(len(x), int(t1 * rate))
    n = b - a
    window = [0.5 - 0.5 * math.cos(2 * math.pi * i / max(1, n - 1)) for i in range(n)]
    seg = [x[a + i] * window[i] for i in range(n)]
    out = []
    for note in notes:
        f = 440.0 * 2 ** ((note - 57) / 12.0)
        w = 2 * math.cos(2 * math.pi * f / rate)
        s1 = s2 = 0.0
        for v in seg:
            s0 = v + w * s1 - s2
            s2, s1 = s1, s0
        out.append(s1 * s1 + s2 * s2 - w * s1 * s2)
    return out


def correlation(a, b):
    n = min(len(a), len(b))
    a, b = a[:n], b[:n]
    ma = sum(a) / n
    mb = sum(b) / n
    sab = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    saa = sum((x - ma) ** 2 for x in a)
    sbb = sum((y - mb) ** 2 for y in b)
    return sab / math.sqrt(saa * sbb) if saa > 0 and sbb > 0 else 0.0


def onset_near(render, t, before=0.010, after=0.030, hop_s=0.0005, window_s=0.001):
    """Onset of an event expected at t: in the envelope of the signal's first
    difference (which favours attacks), the first point after the quietest
    point before t where the envelope passes half-way from that level to
    the window's peak. None when the rise is less than 2 x (no clear onset)."""
    x = render.mono
    hop = max(1, int(hop_s * render.rate))
    win = max(2, int(window_s * render.rate))
    a = render.index(t - before)
    b = min(len(x) - 1, render.index(t + after))
    env = []
    for s in range(a, b - win, hop):
        e = 0.0
        for i in range(s + 1, s + win):
            d = x[i] - x[i - 1]
            e += d * d
        env.append(math.sqrt(e / win))
    if not env:
        return None
    split = int(before / hop_s)
    base_i = min(range(split), key=lambda i: env[i]) if split > 0 else 0
    base = env[base_i]
    peak = max(env[base_i:])
    if peak < 2 * base or peak < 20:
        return None
    half = base + 0.5 * (peak - base)
    for i in range(base_i, len(env)):
        if env[i] >= half:
            return t - before + i * hop_s
    return None
