#!/usr/bin/env python3
"""The memory figure docs/intro-exe.md states for INTRO.EXE is the block DOS's loaders need
to start the INTRO.EXE built here (mzpack need), in bytes and in KB rounded
up; the end-to-end cells "...-block-fit" and "...-block-short" hold the
loaders to that same count.

usage: readme_memory.py DOC.md MZPACK INTRO.EXE
"""
import re
import subprocess
import sys


def main():
    readme, mzpack, exe = sys.argv[1:4]
    text = " ".join(open(readme, encoding="utf-8").read().split())
    need = int(subprocess.run([mzpack, "need", exe], capture_output=True, text=True, check=True).stdout)
    stated = re.search(r"DOS must be able to give it a block of ([\d,]+) bytes \((\d+) KB\)", text)
    if stated is None:
        print(f"FAIL {readme}: no sentence \"DOS must be able to give it a block of N bytes (K KB)\"")
        return 1
    want = (f"{need:,}", str((need + 1023) // 1024))
    if stated.groups() != want:
        print(f"FAIL {readme} states {stated.group(1)} bytes ({stated.group(2)} KB); "
              f"{exe} needs {want[0]} bytes ({want[1]} KB)")
        return 1
    alone = [int(k) for k in re.findall(r"(\d+) KB of free conventional memory is all it needs", text)]
    if alone != [int(want[1])]:
        print(f"FAIL {readme}: \"... KB of free conventional memory is all it needs\" says {alone}, not {want[1]}")
        return 1
    print(f"ok   {readme}: {want[0]} bytes ({want[1]} KB), as {exe} needs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
