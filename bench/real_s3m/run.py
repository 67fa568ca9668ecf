#!/usr/bin/env python3
"""Real-world songs against our converter, INTRO.EXE and the reference
player: the S3M, MOD and XM files of the Debian packages in PACKAGES (fetched
into /tmp with apt-get download when missing, only their songs of the format
unpacked; they are not ours and never go into the tree).

For each file: s3mconv --info (refusal, warnings, worst pitch error); where
INTRO.EXE has no room for it, s3mconv --host-only for the emulated PC; where
it converts, INTRO.EXE built with it (a build directory of its own, the
module given by -DMODULE_IMAGE) and run to its end in DOSBox with the card
(banner, "realmode", its sound recorded); the intro's sound on the emulated PC
(intro-render) against DOSBox's (envelope correlation at the best lag); and
the song on the emulated PC (module-render) against openmpt123, as the
correlation of their log-power spectrograms: at lag 0, and with our frames
taken at the times our clock plays the reference's (the timer's tempo
rounding removed, tempo changes followed), each of the mono mix (left plus
right: the pan law moves only a channel's level in it) and of the stereo
pair (left and right side by side: the pan positions count), and of the
mono mix in 64 mel bands with an 80 dB floor (the coarser view of the ear,
in which a few cents of tuning stay inside a band); the reference's linear
render against its cubic one, the figure each measure gives for a
difference in interpolation alone; and every played channel alone
in both players (ours: the song's image with the other channels' notes
silent; the reference: the S3M with their notes kept at volume 0), its level in each, so that
a channel silent in ours where the reference plays shows by itself.

usage: bench/real_s3m/run.py [--build DIR] [--work DIR] [--seconds N] [--jobs N] [--no-dos]
                             [--formats s3m,mod,xm] [FILE ...]
  --no-dos  leave out INTRO.EXE and DOSBox (the comparison with the reference only)
  --formats the packages' songs of these formats (default s3m,mod,xm), each with its summary
  --jobs    songs compared at once (processes; 4 by default)
  FILE      other S3M, MOD or XM files instead of the packages' (read where they are)
"""
import argparse
import array
import bisect
import concurrent.futures
import glob
import math
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import audio_compare  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "bench", "ab"))
import s3m as s3m_walk  # noqa: E402
import mod as mod_walk  # noqa: E402
import xm as xm_walk  # noqa: E402

# Debian packages that ship songs (game music, each written by its own
# tracker): 17 S3M songs in all, 21 files named .mod (one of them an XM) and
# 20 XM songs.
PACKAGES = {
    "s3m": ["bb", "pachi-data", "gweled", "madbomber-data", "njam-data", "penguin-command", "pingus-data",
            "vectoroids", "monsterz-data"],
    "mod": ["tecnoballz-data", "circuslinux-data", "bomberclone-data"],
    "xm": ["pekka-kana-2-data", "bomberclone-data"],
}
FETCH_DIR = "/tmp/kesto-real-s3m"
FRAME = 2048
MAX_HZ = 8000
HOP_S = 0.1
SILENT_DBFS = -70.0   # a channel alone below this plays nothing


def fetch(fmt):
    """The packages' files of one format, downloaded and unpacked once."""
    os.makedirs(FETCH_DIR, exist_ok=True)
    for package in PACKAGES[fmt]:
        unpacked = os.path.join(FETCH_DIR, package + "." + fmt)
        if os.path.isdir(unpacked):
            continue
        debs = glob.glob(os.path.join(FETCH_DIR, package + "_*.deb"))
        if not debs:
            subprocess.run(["apt-get", "download", package], cwd=FETCH_DIR, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            debs = glob.glob(os.path.join(FETCH_DIR, package + "_*.deb"))
        os.makedirs(unpacked + ".part", exist_ok=True)
        tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", debs[0]], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", unpacked + ".part", "--wildcards", "--no-anchored", "--ignore-case",
                        "*." + fmt], stdin=tar.stdout, check=True)
        if tar.wait() != 0:
            sys.exit(f"real_s3m: {debs[0]}: dpkg-deb could not read it")
        os.rename(unpacked + ".part", unpacked)
    # Only the packages' folders: the work folder beside them holds songs of our own making.
    return sorted(f for package in PACKAGES[fmt]
                  for f in glob.glob(os.path.join(FETCH_DIR, package + "." + fmt, "**", "*." + fmt), recursive=True))


def convert(s3mconv, path, out, options=()):
    info = subprocess.run([s3mconv, "--info", *options, path], capture_output=True, text=True, errors="replace")
    lines = [l.split(": ", 2)[-1] for l in info.stderr.splitlines()]
    warnings = [l for l in lines if l.startswith("warning: ")]
    m = re.search(r"^worst pitch\s+(.*)$", info.stdout, re.M)
    result = {"warnings": len(warnings), "pitch": m.group(1) if m else "-", "refusal": None}
    run = subprocess.run([s3mconv, "--quiet", *options, path, out], capture_output=True, text=True, errors="replace")
    if run.returncode != 0:
        result["refusal"] = run.stderr.strip().split(": ", 2)[-1]
    return result


def build_intro(build, image, log):
    """INTRO.EXE with this module, in a build directory of its own."""
    with open(log, "w") as f:
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", f"-DMODULE_IMAGE={image}"],
                       stdout=f, stderr=subprocess.STDOUT, check=True)
        run = subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count()), "--target", "intro_exe"],
                             stdout=f, stderr=subprocess.STDOUT)
    exe = os.path.join(build, "bin", "INTRO.EXE")
    return exe if run.returncode == 0 else None


def run_dosbox(exe, work):
    """INTRO.EXE to its end in DOSBox with the card; its console text and sound."""
    os.makedirs(work, exist_ok=True)
    shutil.copy(exe, os.path.join(work, "INTRO.EXE"))
    conf = os.path.join(work, "intro.conf")
    with open(conf, "w") as f:
        f.write(f"""[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles=fixed 25000
[mixer]
rate=44100
[gus]
gus=true
gusbase=240
[dos]
xms=true
ems=false
[autoexec]
mount c {work}
c:
INTRO.EXE > OUT.TXT
exit
""")
    raw = os.path.join(work, "dosbox.raw")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw,
               SDL_DISKAUDIODELAY="23")
    subprocess.run(["timeout", "90", "dosbox", "-conf", conf, "-noconsole"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    out = open(os.path.join(work, "OUT.TXT"), errors="replace").read() if os.path.exists(
        os.path.join(work, "OUT.TXT")) else ""
    return out, raw


def read_sides(path):
    """The mono mix ((left + right) / 2), the left and the right side of a
    16-bit stereo WAV at 44.1 kHz."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2 or w.getframerate() != audio_compare.RATE:
            raise ValueError(f"{path}: want 16-bit stereo at {audio_compare.RATE} Hz")
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    left, right = samples[0::2], samples[1::2]
    return {"mono": [(a + b) * 0.5 for a, b in zip(left, right)], "left": left, "right": right}


HANN = [0.5 - 0.5 * math.cos(2 * math.pi * k / FRAME) for k in range(FRAME)]
MEL_BANDS, MEL_LOW_HZ, MEL_HIGH_HZ, MEL_FLOOR_DB = 64, 60.0, 11000.0, 80.0


def power_frames(samples, seconds, times=None, top_hz=MAX_HZ):
    """Power of the FFT bins from 1 up to top_hz of frames starting every
    HOP_S s, or at the given times."""
    rate = audio_compare.RATE
    top = int(top_hz * FRAME // rate)
    if times is None:
        times = [k * HOP_S for k in range(int(seconds / HOP_S))]
    out = []
    for t in times:
        start = int(round(t * rate))
        if start < 0 or start + FRAME > min(len(samples), int(seconds * rate)):
            break
        spectrum = audio_compare.fft([samples[start + k] * HANN[k] for k in range(FRAME)])
        out.append([abs(c) ** 2 for c in spectrum[1:top]])
    return out


def spectrogram(samples, seconds, times=None):
    """Log power (dB) of the FFT bins up to MAX_HZ of frames starting every
    HOP_S s, or at the given times."""
    return [10 * math.log10(p + 1.0) for frame in power_frames(samples, seconds, times) for p in frame]


def mel_spectrogram(samples, seconds, times=None):
    """The same frames' power in MEL_BANDS bands spaced evenly on the mel
    scale from MEL_LOW_HZ to MEL_HIGH_HZ, in dB: the ear's coarser view,
    where a few cents of tuning stay inside a band."""
    mel = lambda f: 2595 * math.log10(1 + f / 700)
    hz = lambda m: 700 * (10 ** (m / 2595) - 1)
    edges = [hz(mel(MEL_LOW_HZ) + k * (mel(MEL_HIGH_HZ) - mel(MEL_LOW_HZ)) / MEL_BANDS) for k in range(MEL_BANDS + 1)]
    band_of = []  # for bins 1, 2, ...: its band, or None outside them
    for k in range(1, int(MEL_HIGH_HZ * FRAME // audio_compare.RATE)):
        f = k * audio_compare.RATE / FRAME
        band_of.append(next((b for b in range(MEL_BANDS) if edges[b] <= f < edges[b + 1]), None))
    out = []
    for frame in power_frames(samples, seconds, times, MEL_HIGH_HZ):
        bands = [0.0] * MEL_BANDS
        for p, b in zip(frame, band_of):
            if b is not None:
                bands[b] += p
        out.extend(10 * math.log10(x + 1e-6) for x in bands)
    return out


def floored_pearson(a, b, floor_db=MEL_FLOOR_DB):
    """Correlation of two dB series, each held at least floor_db below the loudest value of both."""
    low = max(max(a), max(b)) - floor_db
    return audio_compare.pearson([max(x, low) for x in a], [max(x, low) for x in b])


def our_times(s3m, reference_times, seconds):
    """Where on our timeline each reference time falls: both players' tick
    times along the played path (tempo changes and pattern delays followed),
    linear within a tick, and at the last ticks' ratio after the path ends."""
    data = open(s3m, "rb").read()
    reader = xm_walk.Module if xm_walk.is_xm(data) else mod_walk.Module if mod_walk.is_mod(data) else s3m_walk.Module
    module = reader(s3m)
    rows = s3m_walk.played_rows(module, seconds + 1)
    ticks = [t for r in rows for t in r.ticks]
    ref = [t[0] for t in ticks]
    ours = [t[1] for t in ticks]
    out = []
    for t in reference_times:
        i = max(0, min(len(ref) - 2, bisect.bisect_right(ref, t) - 1))
        ratio = (ours[i + 1] - ours[i]) / (ref[i + 1] - ref[i])
        out.append(ours[i] + (t - ref[i]) * ratio)
    return out


LINEAR, CUBIC = 2, 4  # the reference player's interpolation filters


def render_reference(s3m, work, seconds, interpolation=LINEAR):
    """The reference's render, by default with linear interpolation, as the
    card's voices play samples."""
    copy = os.path.join(work, os.path.basename(s3m))
    if os.path.abspath(s3m) != os.path.abspath(copy):
        shutil.copy(s3m, copy)
    subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--samplerate", "44100", "--no-float",
                    "--filter", str(interpolation), "--output-type", "wav", "--subsong", "0",
                    "--end-time", str(seconds), copy],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    out = "%s.%d.wav" % (copy, interpolation)
    os.replace(copy + ".wav", out)
    return out


def reference_against_itself(s3m, work, seconds):
    """The measure's own yardstick: the reference's linear render against its
    cubic one, mono at lag 0 (the same notes and clock; only how the samples
    are read between their points differs)."""
    linear = read_sides(render_reference(s3m, work, seconds))["mono"]
    cubic = read_sides(render_reference(s3m, work, seconds, CUBIC))["mono"]
    return (audio_compare.pearson(spectrogram(cubic, seconds), spectrogram(linear, seconds)),
            floored_pearson(mel_spectrogram(cubic, seconds), mel_spectrogram(linear, seconds)))


def render_ours(module_render, image, out, seconds):
    subprocess.run([module_render, "--seconds", str(seconds), image, out], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def semitone_bands(spectrogram_db):
    """The same frames summed into semitone-wide bands from 60 Hz: a few
    cents of tuning (the card's integer frequency control) move a high
    harmonic by a bin, not by a band."""
    bins = MAX_HZ * FRAME // audio_compare.RATE - 1
    edges = [60.0]
    while edges[-1] < MAX_HZ:
        edges.append(edges[-1] * 2 ** (1 / 12))
    spans = []
    for lo, hi in zip(edges, edges[1:]):
        a = int(lo * FRAME / audio_compare.RATE)
        spans.append((a - 1, max(a + 1, int(hi * FRAME / audio_compare.RATE)) - 1))
    out = []
    for k in range(len(spectrogram_db) // bins):
        power = [10 ** (v / 10) for v in spectrogram_db[k * bins:(k + 1) * bins]]
        out.extend(10 * math.log10(sum(power[a:b]) + 1.0) for a, b in spans)
    return out


def aligned_correlation(s3m, ours, ref, seconds, stereo=True):
    """Spectrogram correlations of the mono mix: at lag 0, with our clock's
    drift removed, and the latter in semitone bands; and where asked (the
    whole song), the drift-corrected mono mix in mel bands and the stereo
    pair (the left side's frames followed by the right side's, both players
    alike) with its semitone bands."""
    ours, ref = read_sides(ours), read_sides(ref)
    times = [k * HOP_S for k in range(int(seconds / HOP_S))]
    shifted = our_times(s3m, times, seconds)
    out = {"lag 0": audio_compare.pearson(spectrogram(ours["mono"], seconds),
                                          spectrogram(ref["mono"], seconds))}
    aligned, reference = {}, {}
    for side in ("mono", "left", "right") if stereo else ("mono",):
        aligned[side] = spectrogram(ours[side], seconds, shifted)
        reference[side] = spectrogram(ref[side], seconds)[:len(aligned[side])]
        # A song shorter than the time asked ends the reference's render
        # early: both sides cut to the frames both have, so that the left
        # and right halves of the stereo pair line up.
        aligned[side] = aligned[side][:len(reference[side])]
    out["mono"] = audio_compare.pearson(aligned["mono"], reference["mono"])
    out["mono bands"] = audio_compare.pearson(semitone_bands(aligned["mono"]), semitone_bands(reference["mono"]))
    if stereo:
        mel_ours = mel_spectrogram(ours["mono"], seconds, shifted)
        out["mono mel"] = floored_pearson(mel_ours, mel_spectrogram(ref["mono"], seconds)[:len(mel_ours)])
        out["stereo"] = audio_compare.pearson(aligned["left"] + aligned["right"],
                                              reference["left"] + reference["right"])
        out["stereo bands"] = audio_compare.pearson(
            semitone_bands(aligned["left"]) + semitone_bands(aligned["right"]),
            semitone_bands(reference["left"]) + semitone_bands(reference["right"]))
    return out


def reference_correlation(module_render, s3m, image, work, seconds):
    os.makedirs(work, exist_ok=True)
    ours = render_ours(module_render, image, os.path.join(work, "ours.wav"), seconds)
    return aligned_correlation(s3m, ours, render_reference(s3m, work, seconds), seconds)


def level_dbfs(path):
    mono = audio_compare.read_wav(path)
    return 20 * math.log10(max(audio_compare.rms(mono), 1e-3) / 32768)


CMD_D, CMD_G, CMD_H, CMD_K, CMD_L, CMD_Q, CMD_R = 4, 7, 8, 11, 12, 17, 18


def unpack_pattern(data, pointer):
    """A pattern's 64 rows as {channel: [note, instrument, volume, command,
    info]} (None where a part is not stored); its rows end with its stored
    length (some songs end one early)."""
    rows = [dict() for _ in range(64)]
    if pointer == 0:
        return rows
    p = pointer * 16 + 2
    end = min(len(data), pointer * 16 + struct.unpack_from("<H", data, pointer * 16)[0])
    for r in range(64):
        while p < end:
            flag = data[p]
            p += 1
            if flag == 0:
                break
            if p + 2 * bool(flag & 0x20) + bool(flag & 0x40) + 2 * bool(flag & 0x80) > end:
                return rows  # the entry runs past the stored length: the pattern ends there
            cell = [None] * 5
            if flag & 0x20:
                cell[0], cell[1] = data[p], data[p + 1]
                p += 2
            if flag & 0x40:
                cell[2] = data[p]
                p += 1
            if flag & 0x80:
                cell[3], cell[4] = data[p], data[p + 1]
                p += 2
            rows[r][flag & 31] = cell
    return rows


def pack_pattern(rows):
    out = bytearray()
    for row in rows:
        for channel, (note, instrument, volume, command, info) in sorted(row.items()):
            flag = channel | (0x20 if note is not None else 0) | (0x40 if volume is not None else 0) | (
                0x80 if command is not None else 0)
            out.append(flag)
            if note is not None:
                out += bytes([note, instrument])
            if volume is not None:
                out.append(volume)
            if command is not None:
                out += bytes([command, info])
        out.append(0)
    return struct.pack("<H", len(out) + 2) + out


def muted(cell):
    """A cell of a channel made silent: its notes and instruments kept, so
    that the converter stores every sample as for the whole song, at volume
    0; what would raise the volume again taken away, its pitch effects
    (and so the tracker's memories) left as they are."""
    note, instrument, volume, command, info = cell
    if note is not None or volume is not None:
        volume = 0
    up = info is not None and (info >> 4) != 0 and ((info & 15) == 0 or (info & 15) == 15)
    if command == CMD_D and up:
        command, info = None, None
    elif command == CMD_K and up:
        command, info = CMD_H, 0
    elif command == CMD_L and up:
        command, info = CMD_G, 0
    elif command == CMD_R:
        command, info = None, None
    elif command == CMD_Q and info >> 4 >= 9:
        info = 0x80 | (info & 15)
    return [note, instrument, volume, command, info]


def solo(data, keep):
    """The S3M with every sample channel but `keep` muted (see muted()), its
    patterns stored again at the end of the file, for the reference;
    disabling or emptying the channels would drop the effects that steer
    the song."""
    ordnum, insnum, patnum = struct.unpack_from("<HHH", data, 0x20)
    pointers_at = 0x60 + ordnum + 2 * insnum
    pointers = struct.unpack_from("<%dH" % patnum, data, pointers_at)
    out = bytearray(data)
    for i, pointer in enumerate(pointers):
        if pointer == 0:
            continue
        rows = unpack_pattern(data, pointer)
        for row in rows:
            for channel in row:
                if channel != keep:
                    row[channel] = muted(row[channel])
        out += bytes(-len(out) % 16)
        if len(out) // 16 > 0xFFFF:
            raise ValueError("the muted patterns do not fit below 1 MB")
        struct.pack_into("<H", out, pointers_at + 2 * i, len(out) // 16)
        out += pack_pattern(rows)
    return out


PREFIX, INSTRUMENT_COUNT, ORDER_COUNT, FLAGS, RECORDS, RECORD_BYTES = 28, 2, 3, 7, 72, 23
FLAG_AUTO_VIBRATO = 0x08
ORDER_MARKERS = (0xFFFFFFFE, 0xFFFFFFFF)
CMD_O = 15


def solo_image(image, keep):
    """The song's own module image with every channel but `keep` silent:
    their notes play a silent copy of their instrument (see below), and
    their O is taken away (it would move that start into other samples).
    Every sample is stored as for the whole song and the player does the
    same work on every channel, so the channels alone add up to the whole
    mix."""
    body = bytearray(image[PREFIX:])
    count, orders = body[INSTRUMENT_COUNT], body[ORDER_COUNT]
    # Instrument k + count: instrument k's rate and volume (the driver's
    # volume ramps take their time by the distance), no bytes of its own,
    # looping over the card's silent rest area. Past 64 instruments there
    # is no room for them: every note takes the empty slot after the last
    # instrument, silent too, but the sum is then not exact.
    copied = 2 * count <= 128
    order_at = RECORDS + RECORD_BYTES * count
    rest = 32 << 9
    copies = b"".join(struct.pack("<IIIIIHB", 0, struct.unpack_from("<I", body, RECORDS + RECORD_BYTES * k + 4)[0],
                                  rest, rest, rest + (16 << 9), 0,
                                  0x80 | (body[RECORDS + RECORD_BYTES * k + 22] & 0x7F))
                      for k in range(count if copied else 0))
    # The instruments' own vibrato entries, one per record: the copies get
    # their instrument's.
    entries_at = order_at + 4 * orders
    vibratos = b""
    if body[FLAGS] & FLAG_AUTO_VIBRATO:
        vibratos = bytes(body[entries_at:entries_at + 4 * count])
    added = b""
    if copied and vibratos:
        added = vibratos * 2
        body[entries_at:entries_at + len(vibratos)] = added
    shift = len(copies) + len(added) - (len(vibratos) if added else 0)
    body[order_at:order_at] = copies
    body[INSTRUMENT_COUNT] = count + len(copies) // RECORD_BYTES
    for k in range(count):
        at = RECORDS + RECORD_BYTES * k
        struct.pack_into("<I", body, at, struct.unpack_from("<I", body, at)[0] + shift)
    order_at += len(copies)
    for i in range(orders):
        v = struct.unpack_from("<I", body, order_at + 4 * i)[0]
        if v not in ORDER_MARKERS:
            struct.pack_into("<I", body, order_at + 4 * i, v + shift)
    patterns = sorted({v for v in struct.unpack_from("<%dI" % orders, body, order_at) if v not in ORDER_MARKERS})
    for at in patterns:
        p, end = at + 2, at + 2 + struct.unpack_from("<H", body, at)[0]
        for _ in range(64):
            while p < end:
                flag = body[p]
                p += 1
                if flag == 0:
                    break
                other = (flag & 31) != keep
                if flag & 0x20:
                    if other and 0 < body[p + 1] <= count:
                        body[p + 1] = body[p + 1] + count if copied else min(count + 1, 128)
                    p += 2
                if flag & 0x40:
                    p += 1
                if flag & 0x80:
                    if other and body[p] == CMD_O:
                        body[p] = 0
                    p += 2
    return image[:24] + struct.pack("<I", len(body)) + bytes(body)


def channels_alone(bin_dir, s3m, image, work, seconds):
    """Each played channel alone in both players: (channel, ours dBFS,
    reference dBFS, r, our WAV): ours from the song's image, the
    reference's from the S3M with the other channels muted."""
    data = open(s3m, "rb").read()
    whole = open(image, "rb").read()
    is_mod = mod_walk.is_mod(data)
    walk = xm_walk if xm_walk.is_xm(data) else mod_walk if is_mod else None
    played = walk.played_channels(data) if walk else [c for c in range(32) if data[0x40 + c] < 16]
    out = []
    for keep in played:
        solo_data = (walk.solo if walk else solo)(data, keep)
        cwork = os.path.join(work, "channel%02d" % (keep + 1))
        os.makedirs(cwork, exist_ok=True)
        path = os.path.join(cwork, "solo" + os.path.splitext(s3m)[1].lower())
        open(path, "wb").write(solo_data)
        image = os.path.join(cwork, "solo.bin")
        open(image, "wb").write(solo_image(whole, keep))
        ours = render_ours(os.path.join(bin_dir, "module-render"), image, os.path.join(cwork, "ours.wav"), seconds)
        ref = render_reference(path, cwork, seconds)
        level_ours, level_ref = level_dbfs(ours), level_dbfs(ref)
        r = aligned_correlation(path, ours, ref, seconds, stereo=False)["mono"] if max(level_ours, level_ref) > SILENT_DBFS else None
        out.append((keep + 1, level_ours, level_ref, r, ours))
    return out


def sum_against_mix(levels, mix):
    """Our channels alone added up against our whole mix: the mono sum's
    correlation with the mix's samples, and how far below the mix their
    difference lies (dB of RMS)."""
    whole = audio_compare.read_wav(mix)
    total = [0.0] * len(whole)
    for *_, path in levels:
        for i, x in enumerate(audio_compare.read_wav(path)[:len(total)]):
            total[i] += x
    rest = [a - b for a, b in zip(whole, total)]
    below = 20 * math.log10(max(audio_compare.rms(whole), 1e-3) / max(audio_compare.rms(rest), 1e-3))
    return "r %.5f, their difference %.1f dB below the mix" % (audio_compare.pearson(whole, total), below)


def channel_summary(levels):
    silent = [c for c, o, r, *_ in levels if o < SILENT_DBFS <= r]
    text = "%d channels alone; silent in ours where the reference plays: %s" % (
        len(levels), ", ".join(map(str, silent)) if silent else "none")
    worst = max(levels, key=lambda x: abs(x[1] - x[2]), default=None)
    if worst:
        text += "; largest level difference: channel %d, %.1f dBFS ours, %.1f reference" % worst[:3]
    scored = [x for x in levels if x[3] is not None]
    if scored:
        low = min(scored, key=lambda x: x[3])
        text += "; lowest r alone: channel %d, %.3f" % (low[0], low[3])
    return text


def dosbox_against_host(intro_render, image, raw, work):
    """The intro's sound in DOSBox against the emulated PC's, as the
    end-to-end tests compare them (aligned at the best lag)."""
    host = os.path.join(work, "host.wav")
    subprocess.run([intro_render, "--module", image, "--wav", host, "--out", os.path.join(work, "host")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(raw) or os.path.getsize(raw) < 44100 * 4:
        return "no sound recorded"
    return audio_compare.compare(raw, host).summary()


def compare_with_reference(args, path, image, work, row):
    bin_dir = os.path.join(args.build, "bin")
    r = reference_correlation(os.path.join(bin_dir, "module-render"), path, image,
                              os.path.join(work, "reference"), args.seconds)
    row["r mono, lag 0"] = r["lag 0"]
    row["r mono"] = r["mono"]
    row["r mono, bands"] = r["mono bands"]
    row["r mono, mel"] = r["mono mel"]
    row["r stereo"] = r["stereo"]
    row["r stereo, bands"] = r["stereo bands"]
    row["r reference, cubic"], row["r reference, cubic, mel"] = reference_against_itself(
        path, os.path.join(work, "reference"), args.seconds)
    levels = channels_alone(bin_dir, path, image, os.path.join(work, "channels"), args.seconds)
    row["channels"] = channel_summary(levels)
    # Each channel alone: its level in ours less the reference's, and its r.
    row["each channel"] = " ".join("%d:%+.1fdB,%s" % (c, o - r, "-" if x is None else "%.3f" % x)
                                   for c, o, r, x, _ in levels)
    row["channels summed"] = sum_against_mix(levels, os.path.join(work, "reference", "ours.wav"))


def one_file(args, path):
    name = os.path.basename(path)
    work = os.path.join(args.work, name)
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "module.bin")
    bin_dir = os.path.join(args.build, "bin")
    row = {"file": name, "s3m bytes": os.path.getsize(path)}
    row.update(convert(os.path.join(bin_dir, "s3mconv"), path, image))
    if row["refusal"]:
        # Still playable on the emulated PC: converted without INTRO.EXE's room.
        host = convert(os.path.join(bin_dir, "s3mconv"), path, image, ["--host-only"])
        if host["refusal"]:
            return row
        row["host-only image"] = os.path.getsize(image)
        row["host-only pitch"] = host["pitch"]
        compare_with_reference(args, path, image, work, row)
        return row
    row["image"] = os.path.getsize(image)
    compare_with_reference(args, path, image, work, row)
    if args.no_dos:
        return row
    exe = build_intro(os.path.join(work, "build"), image, os.path.join(work, "build.log"))
    if not exe:
        row["intro"] = "build failed: " + open(os.path.join(work, "build.log")).read().strip().splitlines()[-1]
        return row
    row["intro"] = os.path.getsize(exe)
    out, raw = run_dosbox(exe, os.path.join(work, "dosbox"))
    row["dosbox"] = "banner, realmode" if ("KESTO" in out and "realmode" in out) else repr(out[:60])
    row["dosbox vs host"] = dosbox_against_host(
        os.path.join(bin_dir, "intro-render"), image, raw, os.path.join(work, "dosbox"))
    return row


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--work", default="/tmp/kesto-real-s3m/work")
    p.add_argument("--seconds", type=int, default=30)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--no-dos", action="store_true")
    p.add_argument("--formats", default="s3m,mod,xm")
    p.add_argument("files", nargs="*")
    args = p.parse_args()
    for tool in ("s3mconv", "module-render", "intro-render"):
        if not os.access(os.path.join(args.build, "bin", tool), os.X_OK):
            sys.exit(f"real_s3m: {args.build}/bin/{tool} not built")
    if not shutil.which("openmpt123") or not (args.no_dos or shutil.which("dosbox")):
        sys.exit("real_s3m: openmpt123 and dosbox are needed")
    formats = [f for f in args.formats.split(",") if f]
    for fmt in formats:
        if fmt not in PACKAGES:
            sys.exit(f"real_s3m: --formats: {fmt} is none of " + ", ".join(PACKAGES))
    files = [os.path.abspath(f) for f in args.files] or [f for fmt in formats for f in fetch(fmt)]
    # Processes: the spectrograms are Python's own arithmetic. The intro
    # builds share nothing but the sources; DOSBox runs in real time.
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        rows = list(pool.map(one_file, [args] * len(files), files))
    for row in rows:
        print(f"\n{row['file']} ({row['s3m bytes']} bytes)")
        for key, value in row.items():
            if key in ("file", "s3m bytes") or value is None:
                continue
            print(f"  {key:18} {value:.3f}" if isinstance(value, float) else f"  {key:18} {value}")
    by_format = {}
    for row, path in zip(rows, files):
        by_format.setdefault(mod_walk.format_of(open(path, "rb").read(64)), []).append(row)
    for fmt, group in sorted(by_format.items()):
        refused = [r["file"] for r in group if r.get("refusal") and "r mono" not in r]
        print("\n%s: %d files, %d refused%s" % (fmt, len(group), len(refused),
                                              " (" + ", ".join(refused) + ")" if refused else ""))
        for key in ("r mono", "r mono, bands", "r mono, mel", "r stereo", "r stereo, bands", "r reference, cubic",
                    "r reference, cubic, mel"):
            found = sorted(r[key] for r in group if key in r)
            if found:
                print("%s: %d songs, spectrogram %s: median %.3f, lowest %.3f"
                      % (fmt, len(found), key, statistics.median(found), found[0]))


if __name__ == "__main__":
    main()
