#!/usr/bin/env python3
"""Real-world S3M files against our converter, INTRO.EXE and the reference
player: the S3M files of the Debian packages bb and pachi-data (fetched into
/tmp with apt-get download when missing; they are not ours and never go into
the tree).

For each file: s3mconv --info (refusal, warnings, worst pitch error); where
INTRO.EXE has no room for it, s3mconv --host-only for the emulated PC; where
it converts, INTRO.EXE built with it (a build directory of its own, the
module given by -DMODULE_IMAGE) and run to its end in DOSBox with the card
(banner, "realmode", its sound recorded); the intro's sound on the emulated PC
(intro-render) against DOSBox's (envelope correlation at the best lag); and
the song on the emulated PC (module-render) against openmpt123, as the
correlation of their log-power spectrograms at lag 0.

usage: bench/real_s3m/run.py [--build DIR] [--work DIR] [--seconds N]
"""
import argparse
import concurrent.futures
import glob
import math
import os
import re
import shutil
import subprocess
import sys
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import audio_compare  # noqa: E402

PACKAGES = ["bb", "pachi-data"]
FETCH_DIR = "/tmp/kesto-real-s3m"
FRAME = 2048
MAX_HZ = 8000


def fetch():
    """The packages' S3M files, downloaded and unpacked once."""
    os.makedirs(FETCH_DIR, exist_ok=True)
    for package in PACKAGES:
        unpacked = os.path.join(FETCH_DIR, package)
        if os.path.isdir(unpacked):
            continue
        debs = glob.glob(os.path.join(FETCH_DIR, package + "_*.deb"))
        if not debs:
            subprocess.run(["apt-get", "download", package], cwd=FETCH_DIR, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            debs = glob.glob(os.path.join(FETCH_DIR, package + "_*.deb"))
        subprocess.run(["dpkg-deb", "-x", debs[0], unpacked], check=True)
    return sorted(glob.glob(os.path.join(FETCH_DIR, "*", "**", "*.s3m"), recursive=True))


def convert(s3mconv, path, out, options=()):
    info = subprocess.run([s3mconv, "--info", *options, path], capture_output=True, text=True)
    lines = [l.split(": ", 2)[-1] for l in info.stderr.splitlines()]
    warnings = [l for l in lines if l.startswith("warning: ")]
    m = re.search(r"^worst pitch\s+(.*)$", info.stdout, re.M)
    result = {"warnings": len(warnings), "pitch": m.group(1) if m else "-", "refusal": None}
    run = subprocess.run([s3mconv, "--quiet", *options, path, out], capture_output=True, text=True)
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


def spectrogram(path, seconds):
    """Log power (dB) of the FFT bins up to MAX_HZ, one frame every 0.1 s."""
    mono = audio_compare.read_wav(path)
    rate = audio_compare.RATE
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * k / FRAME) for k in range(FRAME)]
    top = MAX_HZ * FRAME // rate
    out = []
    for start in range(0, min(len(mono), int(seconds * rate)) - FRAME, rate // 10):
        spectrum = audio_compare.fft([mono[start + k] * hann[k] for k in range(FRAME)])
        out.extend(10 * math.log10(abs(c) ** 2 + 1.0) for c in spectrum[1:top])
    return out


def reference_correlation(module_render, s3m, image, work, seconds):
    os.makedirs(work, exist_ok=True)
    ours = os.path.join(work, "ours.wav")
    subprocess.run([module_render, "--seconds", str(seconds), image, ours], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    copy = os.path.join(work, "song.s3m")
    shutil.copy(s3m, copy)
    subprocess.run(["openmpt123", "--quiet", "--render", "--force", "--samplerate", "44100", "--no-float",
                    "--output-type", "wav", "--subsong", "0", "--end-time", str(seconds), copy],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return audio_compare.pearson(spectrogram(ours, seconds), spectrogram(copy + ".wav", seconds))


def dosbox_against_host(intro_render, image, raw, work):
    """The intro's sound in DOSBox against the emulated PC's, as the
    end-to-end tests compare them (aligned at the best lag)."""
    host = os.path.join(work, "host.wav")
    subprocess.run([intro_render, "--module", image, "--wav", host, "--out", os.path.join(work, "host")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(raw) or os.path.getsize(raw) < 44100 * 4:
        return "no sound recorded"
    return audio_compare.compare(raw, host).summary()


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
        row["spectrogram r"] = reference_correlation(os.path.join(bin_dir, "module-render"), path, image,
                                                     os.path.join(work, "reference"), args.seconds)
        return row
    row["image"] = os.path.getsize(image)
    row["spectrogram r"] = reference_correlation(os.path.join(bin_dir, "module-render"), path, image,
                                                 os.path.join(work, "reference"), args.seconds)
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
    args = p.parse_args()
    for tool in ("s3mconv", "module-render", "intro-render"):
        if not os.access(os.path.join(args.build, "bin", tool), os.X_OK):
            sys.exit(f"real_s3m: {args.build}/bin/{tool} not built")
    if not shutil.which("openmpt123") or not shutil.which("dosbox"):
        sys.exit("real_s3m: openmpt123 and dosbox are needed")
    files = fetch()
    # The intro builds share nothing but the sources; DOSBox runs in real time.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        rows = list(pool.map(lambda f: one_file(args, f), files))
    for row in rows:
        print(f"\n{row['file']} ({row['s3m bytes']} bytes)")
        for key, value in row.items():
            if key in ("file", "s3m bytes") or value is None:
                continue
            print(f"  {key:18} {value:.3f}" if isinstance(value, float) else f"  {key:18} {value}")


if __name__ == "__main__":
    main()
