#!/usr/bin/env python3
"""Our song renderer against the reference player openmpt123, as ratios
measured in one run: our song and the real-world S3M files of the Debian
packages bb and pachi-data (fetched into /tmp when missing, as
real_s3m/run.py does; never part of the tree).

For each song, both render the same span to a 44.1 kHz 16-bit stereo WAV
(openmpt123 at its defaults otherwise, the song repeated to fill the span):
  cpu        processor time (user + system) of module-render over openmpt123's,
             the median of interleaved runs;
  mix I/vf   the card's voice mix in instructions per sounding voice per card
             frame (callgrind, counting inside GusCard::mix_voice only, over
             bench/song_mix_stats' count of sounding voice-frames);
  play I/cf  module-render's instructions per card frame while the song plays:
             the player, the card, the output stage and the WAV (callgrind, the
             first second with the loader's upload taken off);
  peak MB    peak resident memory of each (/usr/bin/time), here and for an hour.

usage: bench/song_ratios.py [--build DIR] [--seconds N] [--runs N] [--hour-song NAME]
"""
import argparse
import importlib.util
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
found = importlib.util.spec_from_file_location("real_s3m", os.path.join(ROOT, "bench", "real_s3m", "run.py"))
real_s3m = importlib.util.module_from_spec(found)
found.loader.exec_module(real_s3m)


def measured(command):
    """(processor seconds, peak resident MB) of one run of `command`, as /usr/bin/time sees it."""
    with tempfile.NamedTemporaryFile("r") as report:
        run = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", report.name] + command,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit(f"song_ratios: {' '.join(command)} failed: {run.stderr.strip()}")
        user, system, kilobytes = report.read().split()[-3:]
    return float(user) + float(system), int(kilobytes) / 1024


def callgrind(command, toggle=None):
    """Instructions counted by callgrind (inside functions matching `toggle` only, if given)."""
    with tempfile.TemporaryDirectory() as out:
        args = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}/cg.out"]
        if toggle:
            args.append(f"--toggle-collect={toggle}")
        run = subprocess.run(args + command, capture_output=True, text=True)
        m = re.search(r"Collected : (\d+)", run.stderr)
        if run.returncode != 0 or not m:
            sys.exit(f"song_ratios: callgrind on {' '.join(command)} failed: {run.stderr[-400:]}")
        return int(m.group(1)), run.stdout


def ours(build, image, wav, seconds):
    return [os.path.join(build, "bin", "module-render"), "--seconds", str(seconds), image, wav]


def theirs(s3m, seconds):
    return ["openmpt123", "--quiet", "--render", "--force", "--samplerate", "44100", "--no-float",
            "--output-type", "wav", "--repeat", "-1", "--end-time", str(seconds), s3m]


def one_song(args, name, s3m, image, work):
    copy = os.path.join(work, name + ".s3m")
    shutil.copy(s3m, copy)
    wav = os.path.join(work, name + ".wav")
    cpu_ours, cpu_theirs, peak_ours, peak_theirs = [], [], 0.0, 0.0
    for _ in range(args.runs):  # interleaved, so that the load falls on both alike
        t, m = measured(ours(args.build, image, wav, args.seconds))
        cpu_ours.append(t)
        peak_ours = max(peak_ours, m)
        t, m = measured(theirs(copy, args.seconds))
        cpu_theirs.append(t)
        peak_theirs = max(peak_theirs, m)
    stats_tool = os.path.join(args.build, "bin", "song_mix_stats")
    seconds = args.callgrind_seconds
    mix, stats = callgrind([stats_tool, image, str(seconds)], "*GusCard::mix_voice*")
    values = dict(line.split() for line in stats.splitlines())
    # Playing only: the first second (the loader's upload with it) taken off.
    everything = callgrind(ours(args.build, image, wav, seconds))[0] - callgrind(ours(args.build, image, wav, 1))[0]
    return {
        "song": name, "voices": int(values["active_voices"]), "card Hz": int(values["card_rate_hz"]),
        "ours s": statistics.median(cpu_ours), "openmpt123 s": statistics.median(cpu_theirs),
        "cpu": statistics.median(cpu_ours) / statistics.median(cpu_theirs),
        "mix I/vf": mix / int(values["sounding_voice_frames"]),
        "play I/cf": everything / ((seconds - 1) * int(values["card_rate_hz"])),
        "peak MB": (peak_ours, peak_theirs),
    }


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--seconds", type=int, default=600, help="span each render covers (default 600)")
    p.add_argument("--callgrind-seconds", type=int, default=30, help="span under callgrind (default 30)")
    p.add_argument("--runs", type=int, default=5, help="timed runs of each (default 5)")
    p.add_argument("--hour-song", default="bb", help="the song rendered for an hour for peak memory (default bb)")
    args = p.parse_args()
    for tool in ("s3mconv", "module-render", "song_mix_stats"):
        if not os.access(os.path.join(args.build, "bin", tool), os.X_OK):
            sys.exit(f"song_ratios: {args.build}/bin/{tool} not built")
    for tool, package in (("openmpt123", "openmpt123"), ("valgrind", "valgrind"), ("/usr/bin/time", "time")):
        if not shutil.which(tool):
            sys.exit(f"song_ratios: {tool} is needed (Debian: {package})")
    s3mconv = os.path.join(args.build, "bin", "s3mconv")
    songs = [("ours", os.path.join(ROOT, "assets", "src", "song.s3m"))]
    songs += [(os.path.splitext(os.path.basename(f))[0], f) for f in real_s3m.fetch()]
    rows = []
    with tempfile.TemporaryDirectory() as work:
        images = {}
        for name, s3m in songs:
            image = os.path.join(work, name + ".bin")
            if real_s3m.convert(s3mconv, s3m, image)["refusal"] and \
                    real_s3m.convert(s3mconv, s3m, image, ["--host-only"])["refusal"]:
                print(f"{name}: refused by s3mconv, left out")
                continue
            images[name] = (s3m, image)
            rows.append(one_song(args, name, s3m, image, work))
        print(f"{args.seconds} s of each song at 44.1 kHz, 16-bit stereo WAV; medians of {args.runs} interleaved runs;"
              f" instructions over {args.callgrind_seconds} s")
        print(f"{'song':10} {'voices':>6} {'card Hz':>8} {'ours s':>8} {'mpt s':>8} {'cpu':>6} {'mix I/vf':>9}"
              f" {'play I/cf':>9} {'peak MB ours/mpt':>17}")
        for r in rows:
            print(f"{r['song']:10} {r['voices']:6} {r['card Hz']:8} {r['ours s']:8.3f} {r['openmpt123 s']:8.3f}"
                  f" {r['cpu']:6.2f} {r['mix I/vf']:9.2f} {r['play I/cf']:9.1f}"
                  f" {r['peak MB'][0]:8.1f}/{r['peak MB'][1]:.1f}")
        if args.hour_song in images:
            s3m, image = images[args.hour_song]
            copy = os.path.join(work, "hour.s3m")
            shutil.copy(s3m, copy)
            t_ours, m_ours = measured(ours(args.build, image, os.path.join(work, "hour.wav"), 3600))
            os.remove(os.path.join(work, "hour.wav"))
            t_theirs, m_theirs = measured(theirs(copy, 3600))
            print(f"an hour of {args.hour_song}: ours {t_ours:.2f} s, {m_ours:.1f} MB peak; openmpt123 {t_theirs:.2f} s,"
                  f" {m_theirs:.1f} MB peak; cpu {t_ours / t_theirs:.2f}, memory {m_ours / m_theirs:.2f}")


if __name__ == "__main__":
    main()
