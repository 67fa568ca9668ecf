#!/usr/bin/env python3
"""The QEMU cases' sound thresholds against recordings that must fail them.

The host's own rendering of the intro, placed 2.5 s into a recording as
QEMU's is, passes every check; silence, another song (tests/effects'
module), the song from 12 s on, played backwards, or an octave higher, each
in place of the intro's music, must fail the envelope and spectrum checks.

usage: sound_thresholds.py BIN_DIR WORK_DIR
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_compare  # noqa: E402
import dosbox_e2e  # noqa: E402

RATE = audio_compare.RATE
LEAD_IN = [0.0] * int(2.5 * RATE)  # DOS's start-up before the music


def render(bin_dir, out, *args):
    os.makedirs(out, exist_ok=True)
    wav = os.path.join(out, "intro.wav")
    result = subprocess.run([os.path.join(bin_dir, "intro-render"), "--out", out, "--wav", wav, *args],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise SystemExit(f"intro-render {' '.join(args)} failed: {result.stderr.strip()}")
    return audio_compare.read_wav(wav)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    bin_dir, work = sys.argv[1:]
    root = dosbox_e2e.REPO_ROOT
    host = render(bin_dir, os.path.join(work, "host"))
    other_module = os.path.join(work, "effects.bin")
    subprocess.run([os.path.join(bin_dir, "s3mconv"), os.path.join(root, "tests", "effects", "effects.s3m"),
                    other_module], check=True, capture_output=True)
    other = render(bin_dir, os.path.join(work, "other"), "--module", other_module)
    tail = [0.0] * (3 * RATE)  # DOS runs on after the program
    n = len(host)
    recordings = {
        "the intro's music": (host, True),
        "silence": ([0.0] * n, False),
        "another song": ((other + [0.0] * n)[:n], False),
        "the song from 12 s on": (host[12 * RATE:] + [0.0] * (12 * RATE), False),
        "the song backwards": (host[::-1], False),
        "the song an octave higher": (host[::2] + [0.0] * (n - len(host[::2])), False),
    }
    failed = 0
    for name, (music, should_pass) in recordings.items():
        c = audio_compare.Comparison(LEAD_IN + music + tail, host)
        verdicts = dosbox_e2e.qemu_sound_verdicts(c)
        shape = [passed for what, passed, _ in verdicts if "envelopes" in what or "spectra" in what]
        ok = all(passed for _, passed, _ in verdicts) if should_pass else not any(shape)
        print(f"{'ok  ' if ok else 'FAIL'} {name} {'passes' if should_pass else 'fails'} the checks: {c.summary()}")
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
