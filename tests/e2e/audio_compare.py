#!/usr/bin/env python3
"""Compares two recordings of the intro's music: DOSBox's card output (raw
signed 16-bit stereo, as SDL's disk audio driver writes it) and the host
build's rendering of the same run (intro-render --wav). The two cards
resample and scale differently, so no sample-exact match is expected: the
recordings are aligned by cross-correlating their 10 ms RMS envelopes, then
compared by the correlation of their 1-second RMS envelopes and of their
short-time spectra (log band energies of 2048-point frames).

usage: audio_compare.py DOSBOX.RAW HOST.WAV      prints the figures
Python standard library only.
"""
import array
import cmath
import math
import sys
import wave

RATE = 44100
ENVELOPE_STEP = 441          # 10 ms
FFT_SIZE = 2048
SPECTRUM_HOP = RATE // 2     # one spectrum every 0.5 s
BAND_EDGES_HZ = [60 * 2 ** (k / 3) for k in range(25)]  # third octaves, 60 Hz to 15 kHz


def mono_from_stereo16(data):
    """(left + right) / 2 of interleaved little-endian 16-bit stereo bytes."""
    samples = array.array("h")
    samples.frombytes(data[: len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    left, right = samples[0::2], samples[1::2]
    return [(a + b) * 0.5 for a, b in zip(left, right)]


def read_raw(path):
    with open(path, "rb") as f:
        return mono_from_stereo16(f.read())


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2 or w.getframerate() != RATE:
            raise ValueError(f"{path}: want 16-bit stereo at {RATE} Hz")
        return mono_from_stereo16(w.readframes(w.getnframes()))


def rms(mono):
    return math.sqrt(sum(x * x for x in mono) / max(1, len(mono)))


def rms_envelope(mono, step):
    out = []
    for k in range(0, len(mono) - step + 1, step):
        chunk = mono[k:k + step]
        out.append(math.sqrt(sum(x * x for x in chunk) / step))
    return out


def pearson(a, b):
    n = min(len(a), len(b))
    if n < 2:
        return 0.0
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    da = [x - ma for x in a]
    db = [y - mb for y in b]
    num = sum(x * y for x, y in zip(da, db))
    den = math.sqrt(sum(x * x for x in da) * sum(y * y for y in db))
    return num / den if den > 0 else 0.0


def best_lag(reference, delayed, max_lag):
    """The lag L (in envelope steps, 0..max_lag) at which delayed[L:] matches
    reference best, with its correlation."""
    best = (0, -2.0)
    for lag in range(0, max_lag + 1):
        n = min(len(reference), len(delayed) - lag)
        if n < 100:
            break
        r = pearson(reference[:n], delayed[lag:lag + n])
        if r > best[1]:
            best = (lag, r)
    return best


def fft(values):
    """Iterative radix-2 FFT of a list of complex numbers (length a power of 2)."""
    n = len(values)
    a = list(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    size = 2
    while size <= n:
        w_step = cmath.exp(-2j * math.pi / size)
        half = size // 2
        for start in range(0, n, size):
            w = 1.0
            for k in range(start, start + half):
                t = w * a[k + half]
                a[k + half] = a[k] - t
                a[k] = a[k] + t
                w *= w_step
        size *= 2
    return a


HANN = [0.5 - 0.5 * math.cos(2 * math.pi * k / FFT_SIZE) for k in range(FFT_SIZE)]


def band_spectrum(mono, start):
    """Log energies (dB) of the third-octave bands of one windowed frame."""
    frame = [mono[start + k] * HANN[k] for k in range(FFT_SIZE)]
    spectrum = fft(frame)
    power = [abs(c) ** 2 for c in spectrum[:FFT_SIZE // 2]]
    bands = []
    for lo, hi in zip(BAND_EDGES_HZ, BAND_EDGES_HZ[1:]):
        k0, k1 = int(lo * FFT_SIZE / RATE), max(int(lo * FFT_SIZE / RATE) + 1, int(hi * FFT_SIZE / RATE))
        bands.append(10 * math.log10(sum(power[k0:k1]) + 1.0))
    return bands


class Comparison:
    """Figures of one aligned comparison."""

    def __init__(self, dosbox, host):
        self.dosbox_seconds = len(dosbox) / RATE
        self.host_seconds = len(host) / RATE
        self.dosbox_rms = rms(dosbox)
        self.host_rms = rms(host)
        env_d = rms_envelope(dosbox, ENVELOPE_STEP)
        env_h = rms_envelope(host, ENVELOPE_STEP)
        # DOSBox's recording starts with DOS and the program's start-up; the
        # host's with the program: look for the host's music up to 10 s later.
        lag, self.envelope_10ms = best_lag(env_h, env_d, max_lag=1000)
        self.offset_seconds = lag * ENVELOPE_STEP / RATE
        offset = lag * ENVELOPE_STEP
        aligned = dosbox[offset:]
        n = min(len(aligned), len(host))
        self.overlap_seconds = n / RATE
        self.envelope_1s = pearson(rms_envelope(aligned[:n], RATE), rms_envelope(host[:n], RATE))
        # Short-time spectra: per frame, the correlation of band energies;
        # then their mean over the frames where the host plays something.
        per_frame = []
        for start in range(0, n - FFT_SIZE, SPECTRUM_HOP):
            h = band_spectrum(host, start)
            if max(h) < 60:  # a quiet host frame says little
                continue
            per_frame.append(pearson(band_spectrum(aligned, start), h))
        self.spectrum_frames = len(per_frame)
        self.spectrum = sum(per_frame) / len(per_frame) if per_frame else 0.0

    def summary(self):
        return (f"offset {self.offset_seconds:.2f} s, overlap {self.overlap_seconds:.1f} s, "
                f"RMS dosbox {self.dosbox_rms:.0f} host {self.host_rms:.0f}, "
                f"envelope correlation 10 ms {self.envelope_10ms:.3f} 1 s {self.envelope_1s:.3f}, "
                f"spectra {self.spectrum:.3f} over {self.spectrum_frames} frames")


def compare(dosbox_raw, host_wav):
    return Comparison(read_raw(dosbox_raw), read_wav(host_wav))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    print(compare(sys.argv[1], sys.argv[2]).summary())
    return 0


if __name__ == "__main__":
    sys.exit(main())
