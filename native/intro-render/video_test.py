#!/usr/bin/env python3
"""intro-render --video, decoded with ffmpeg and ffprobe and compared with the
PNG frames and the WAV of runs of the same program:
- .mkv: every picture is the frame shown at that retrace (after the blank
  start, the PNG frames in order, each on one or more retraces), pixel for
  pixel once the scale is undone; one picture per retrace; the FLAC track is
  the --wav mix sample for sample;
- .mp4: H.264 4:2:0 and AAC at 70 frames a second, its duration, and a
  decoded picture of the blob spiral within 35 dB PSNR of the PNG;
- --video-format upload: 1920 x 1080 at 60 pictures a second, black bars
  beside the 4:3 picture, each picture the frame on screen at its moment
  (lossless: exact at every source pixel's centre), the sound the same.
usage: video_test.py INTRO_RENDER"""
import glob
import json
import math
import os
import re
import subprocess
import sys
import tempfile

RENDER = sys.argv[1]
INPUT_CLOCK_HZ = 1_193_182
W, H = 320, 200
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(what)


def render(*args):
    """Runs intro-render; returns its emulated seconds from the summary."""
    run = subprocess.run([RENDER, *args], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"intro-render {' '.join(args)} failed: {run.stderr}")
    return float(re.search(r"([0-9.]+) s emulated", run.stderr).group(1))


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json",
                          path], capture_output=True, text=True, check=True).stdout
    info = json.loads(out)
    streams = {s["codec_type"]: s for s in info["streams"]}
    return streams["video"], streams["audio"], float(info["format"]["duration"])


def raw(args, path, size=None):
    """ffmpeg's decoding of `path` as raw bytes (rgb24 pictures unless args say otherwise), split into `size` pieces."""
    data = subprocess.run(["ffmpeg", "-v", "error", *args[:-1], "-i", path, *args[-1]], capture_output=True,
                          check=True).stdout
    return [data[k:k + size] for k in range(0, len(data), size)] if size else data


def pictures(path, width, height, select=None):
    vf = ["-vf", f"select={select}", "-vsync", "0"] if select else []
    return raw([[*vf, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"]], path, width * height * 3)


def png_frames(directory):
    paths = sorted(glob.glob(os.path.join(directory, "frame_*.png")))
    ticks = [int(os.path.basename(p)[6:11], 16) for p in paths]
    # ffmpeg reads a glob's files in sorted order: the order of the ticks.
    frames = raw(["-pattern_type", "glob", ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"]],
                 os.path.join(directory, "frame_*.png"), W * H * 3)
    if len(frames) != len(paths):
        sys.exit(f"ffmpeg decoded {len(frames)} of the {len(paths)} PNG files in {directory}")
    return ticks, frames


def walk(video, shown):
    """Checks that `video` is pictures of one colour, then each of `shown` in order on
    one or more pictures, ending on the last. Returns the index of the first
    picture of each shown frame, or the reason it is not so."""
    # Before the first frame video memory is cleared: one colour, black until
    # the first palette is out.
    k = 0
    while k < len(video) and video[k] != shown[0] and video[k] == video[k][:3] * (len(video[k]) // 3):
        k += 1
    firsts = []
    for i, frame in enumerate(shown):
        if i > 0 and frame == shown[i - 1]:  # the same picture again: one run
            firsts.append(firsts[-1])
            continue
        if k >= len(video) or video[k] != frame:
            return f"frame {i} of {len(shown)} is not picture {k} of {len(video)}"
        firsts.append(k)
        while k < len(video) and video[k] == frame:
            k += 1
    return firsts if k == len(video) else f"{len(video) - k} pictures after the last frame"


def unscale(picture, fx, fy):
    """The 320 x 200 picture under a nearest-neighbour scale by fx x fy, or None if a block is not one colour."""
    width = W * fx
    out = bytearray()
    for y in range(H):
        rows = [picture[((y * fy + j) * width) * 3:((y * fy + j + 1) * width) * 3] for j in range(fy)]
        if any(r != rows[0] for r in rows):
            return None
        row = rows[0]
        for x in range(W):
            block = row[x * fx * 3:(x + 1) * fx * 3]
            if block != block[:3] * fx:
                return None
            out += block[:3]
    return bytes(out)


def wav_samples(path):
    data = open(path, "rb").read()
    at = data.index(b"data") + 8
    return data[at:]


with tempfile.TemporaryDirectory() as work:
    # The whole run, lossless at 1 x 1, with every frame shown as a PNG.
    mkv = os.path.join(work, "whole.mkv")
    seconds = render("--video", mkv, "--scale", "1", "--out", os.path.join(work, "all"), "--frames", "all")
    render("--wav", os.path.join(work, "whole.wav"))
    video_stream, audio_stream, duration = probe(mkv)
    check("mkv: FFV1 320 x 200 and FLAC 44.1 kHz stereo",
          (video_stream["codec_name"], video_stream["width"], video_stream["height"], audio_stream["codec_name"],
           audio_stream["sample_rate"], audio_stream["channels"]) == ("ffv1", 320, 200, "flac", "44100", 2),
          f"{video_stream['codec_name']} {video_stream['width']}x{video_stream['height']}, {audio_stream['codec_name']}")
    check("mkv: 70 frames a second", video_stream["r_frame_rate"] == "70/1", video_stream["r_frame_rate"])
    video = pictures(mkv, W, H)
    retraces = math.floor(seconds * 70)  # the retraces started up to the exit, give or take the summary's rounding
    check("mkv: one picture per retrace of the run", abs(len(video) - (retraces + 1)) <= 1,
          f"{len(video)} pictures, {seconds} s emulated")
    check("mkv: decoded picture count as probed", int(video_stream["nb_read_frames"]) == len(video),
          video_stream["nb_read_frames"])
    check("mkv: duration is the emulated time to one frame", abs(duration - seconds) <= 1 / 70 + 0.005,
          f"{duration} s against {seconds} s")
    ticks, shown = png_frames(os.path.join(work, "all"))
    firsts = walk(video, shown)
    check("mkv: after the blank start every picture is the frame on screen, each frame in turn",
          isinstance(firsts, list), firsts)
    if isinstance(firsts, list):
        # Named phases: full picture, fade-in, full picture again, blob spiral, the last frame.
        for name, tick in [("full picture", 0x2000), ("fade-in", 0x4800), ("after the fade", 0x5800),
                           ("blob spiral", 0x9000), ("last frame", ticks[-1])]:
            i = next(n for n, t in enumerate(ticks) if t >= tick)
            check(f"mkv: {name} (frame_{ticks[i]:05X}.png) is picture {firsts[i]}", video[firsts[i]] == shown[i])
    flac = raw([["-map", "0:a", "-f", "s16le", "-"]], mkv)
    wav = wav_samples(os.path.join(work, "whole.wav"))
    check("mkv: the FLAC track is the --wav mix sample for sample", flac == wav,
          f"{len(flac) // 4} against {len(wav) // 4} sample frames")

    # A short run at 4:3: each source pixel a 5 x 6 block; its retraces from the trace; the sound at 48 kHz.
    mkv43 = os.path.join(work, "short43.mkv")
    trace = os.path.join(work, "short.trace")
    wav48 = os.path.join(work, "short48.wav")
    render("--video", mkv43, "--aspect", "4:3", "--keys", "1500000:1", "--out", os.path.join(work, "short"),
           "--frames", "all", "--trace", trace, "--wav", wav48, "--rate", "48000")
    check("mkv at --rate 48000: FLAC 48 kHz", probe(mkv43)[1]["sample_rate"] == "48000", probe(mkv43)[1]["sample_rate"])
    flac, wav = raw([["-map", "0:a", "-f", "s16le", "-"]], mkv43), wav_samples(wav48)
    check("mkv at --rate 48000: the FLAC track is the --wav mix at that rate", flac == wav and len(wav) > 0,
          f"{len(flac) // 4} against {len(wav) // 4} sample frames")
    with open(trace, "rb") as f:
        f.seek(-200, os.SEEK_END)
        end = int(f.read().splitlines()[-1].split()[0]) + 1  # the last access moves time on by one clock
    count = int(probe(mkv43)[0]["nb_read_frames"])
    check("mkv 4:3: one picture per retrace started before the exit", count == end * 70 // INPUT_CLOCK_HZ + 1,
          f"{count} pictures, exit at {end} clocks")
    ticks, shown = png_frames(os.path.join(work, "short"))
    unscaled = [unscale(p, 5, 6) for p in pictures(mkv43, 1600, 1200, f"gte(n\\,{count - 3})")]
    check("mkv 4:3: the last pictures are 5 x 6 blocks of the last frames, one each",
          unscaled == shown[-3:], ["not in blocks" if u is None else u == f for u, f in zip(unscaled, shown[-3:])])

    # MP4 into the blob spiral, at the default 4 x 4; the frame located in a lossless twin run.
    mp4 = os.path.join(work, "blobs.mp4")
    twin = os.path.join(work, "twin.mkv")
    keys = "19700000:1"
    seconds = render("--video", mp4, "--keys", keys)
    render("--video", twin, "--scale", "1", "--keys", keys, "--out", os.path.join(work, "blobs"), "--frames", "6400")
    video_stream, audio_stream, duration = probe(mp4)
    check("mp4: H.264 4:2:0 1280 x 800 and AAC 44.1 kHz stereo",
          (video_stream["codec_name"], video_stream["pix_fmt"], video_stream["width"], video_stream["height"],
           audio_stream["codec_name"], audio_stream["sample_rate"], audio_stream["channels"])
          == ("h264", "yuv420p", 1280, 800, "aac", "44100", 2), str(video_stream)[:200])
    check("mp4: 70 frames a second", (video_stream["r_frame_rate"], video_stream["avg_frame_rate"]) == ("70/1", "70/1"),
          video_stream["r_frame_rate"])
    check("mp4: duration is the emulated time to one frame", abs(duration - seconds) <= 1 / 70 + 0.005,
          f"{duration} s against {seconds} s")
    check("mp4: as many pictures as the lossless twin", int(video_stream["nb_read_frames"]) == len(pictures(twin, W, H)),
          video_stream["nb_read_frames"])
    ticks, shown = png_frames(os.path.join(work, "blobs"))
    k = pictures(twin, W, H).index(shown[0])
    decoded = pictures(mp4, 1280, 800, f"eq(n\\,{k})")[0]
    error = 0
    for y in range(800):
        row = shown[0][(y // 4) * W * 3:(y // 4 + 1) * W * 3]
        wide = b"".join(row[x * 3:x * 3 + 3] * 4 for x in range(W))
        error += sum((a - b) ** 2 for a, b in zip(wide, decoded[y * 1280 * 3:(y + 1) * 1280 * 3]))
    psnr = 10 * math.log10(255 ** 2 * len(decoded) / error) if error else math.inf
    check(f"mp4: picture {k} (frame_{ticks[0]:05X}.png, blob spiral) above 35 dB PSNR", psnr > 35, f"{psnr:.1f} dB")
    print(f"mp4 picture {k}: {psnr:.1f} dB")

    # The upload format of a short run (its pictures change at nearly every
    # retrace from the first second on), lossless and as an .mp4: picture k
    # (at k / 60 s) shows the retrace it falls in, floor(7 k / 6).
    short_keys = "3000000:1"
    native_short = os.path.join(work, "native_short.mkv")
    render("--video", native_short, "--scale", "1", "--keys", short_keys)
    native = pictures(native_short, W, H)
    native_duration = probe(native_short)[2]
    upload = os.path.join(work, "upload.mkv")
    upload_mp4 = os.path.join(work, "upload.mp4")
    render("--video", upload, "--video-format", "upload", "--keys", short_keys)
    render("--video", upload_mp4, "--video-format", "upload", "--keys", short_keys)
    count = -(-len(native) * 6 // 7)
    for path, codec in [(upload, "ffv1"), (upload_mp4, "h264")]:
        video_stream, audio_stream, duration = probe(path)
        name = os.path.basename(path)
        check(f"{name}: {codec} 1920 x 1080 square pixels at 60 pictures a second",
              (video_stream["codec_name"], video_stream["width"], video_stream["height"],
               video_stream.get("sample_aspect_ratio", "1:1"), video_stream["r_frame_rate"])
              == (codec, 1920, 1080, "1:1", "60/1"), str(video_stream)[:300])
        check(f"{name}: a picture for every 60th of a second the {len(native)} retraces took",
              int(video_stream["nb_read_frames"]) == count, video_stream["nb_read_frames"])
        check(f"{name}: ends within a picture of the native video", abs(duration - native_duration) <= 1 / 60 + 0.002,
              f"{duration} s against {native_duration} s")
    # Source pixel (x, y) spans 4.5 x 5.4 samples from (240 + 4.5 x, 5.4 y): its centre is its own colour.
    centres = [((2 * y + 1) * 1080 // 400, 240 + (2 * x + 1) * 1440 // 640) for y in range(H) for x in range(W)]

    def sampled(picture):
        return b"".join(picture[(row * 1920 + column) * 3:(row * 1920 + column) * 3 + 3] for row, column in centres)

    def bars_black(picture):
        rows = [picture[row * 1920 * 3:(row + 1) * 1920 * 3] for row in range(1080)]
        return all(r[:240 * 3] == bytes(240 * 3) and r[1680 * 3:] == bytes(240 * 3) for r in rows)

    shown = [sampled(p) for p in pictures(upload, 1920, 1080)]
    mapped = [native[7 * k // 6] for k in range(count)]
    wrong = [k for k, (a, b) in enumerate(zip(shown, mapped)) if a != b]
    check("upload: every picture is the retrace on screen at its moment (7 k / 6)",
          len(shown) == count and not wrong, f"{len(shown)} pictures, pictures {wrong[:8]} differ")
    changes = sum(native[7 * k // 6] != native[7 * k // 6 - 1] for k in range(count // 2, count))
    check("upload: the retraces change often enough to tell the moments apart", changes > count // 4,
          f"{changes} of {count - count // 2}")
    check("upload: black bars either side", all(bars_black(p) for p in pictures(upload, 1920, 1080, "eq(n\\,0)+eq(n\\,100)")))
    flac = raw([["-map", "0:a", "-f", "s16le", "-"]], upload)
    native_flac = raw([["-map", "0:a", "-f", "s16le", "-"]], native_short)
    check("upload: the sound is the native video's sample for sample", flac == native_flac and len(flac) > 0,
          f"{len(flac) // 4} against {len(native_flac) // 4} sample frames")
    k = count - 10
    decoded = pictures(upload_mp4, 1920, 1080, f"eq(n\\,{k})")[0]
    error = sum((a - b) ** 2 for a, b in zip(sampled(decoded), native[7 * k // 6]))
    psnr = 10 * math.log10(255 ** 2 * W * H * 3 / error) if error else math.inf
    check(f"upload mp4: picture {k} at the source pixels' centres above 35 dB PSNR", psnr > 35, f"{psnr:.1f} dB")

if failures:
    sys.exit(f"{len(failures)} video check(s) failed")
print("all video checks passed")
