#!/usr/bin/env python3
"""The command examples in docs/ marked "<!-- example: runs in the tree -->"
run as written: each in a folder of its own where `build/` is the build
folder and `assets/` the tree's, so what they write stays out of the tree.
Each must exit 0; a block that writes an executable (its last word ending
.EXE) must make one intro-render runs to its end with exit code 0.

usage: examples_test.py SOURCE_DIR BUILD_DIR WORK
"""
import glob
import os
import shutil
import subprocess
import sys

MARKER = "<!-- example: runs in the tree -->"


def blocks(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    for start, line in enumerate(lines):
        if line.strip() != MARKER:
            continue
        i = start + 1
        while i < len(lines) and not lines[i].strip():
            i += 1
        block = []
        while i < len(lines) and lines[i].startswith("    "):
            block.append(lines[i][4:])
            i += 1
        yield start + 1, "\n".join(block)


def main():
    source, build, work = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    failed = ran = 0
    for doc in sorted(glob.glob(os.path.join(source, "docs", "*.md"))):
        for line, block in blocks(doc):
            name = f"{os.path.relpath(doc, source)}:{line}"
            if not block:
                print(f"FAIL {name}: the marker is followed by no indented command")
                failed += 1
                continue
            folder = os.path.join(work, f"{os.path.basename(doc)}-{line}")
            os.makedirs(folder)
            os.symlink(build, os.path.join(folder, "build"))
            os.symlink(os.path.join(source, "assets"), os.path.join(folder, "assets"))
            result = subprocess.run(["bash", "-e", "-c", block], cwd=folder, capture_output=True, text=True)
            ran += 1
            if result.returncode != 0:
                print(result.stdout + result.stderr, end="")
                print(f"FAIL {name}: exits {result.returncode}:\n{block}")
                failed += 1
                continue
            last = block.split()[-1]
            if last.endswith(".EXE"):
                render = subprocess.run([os.path.join(build, "bin", "intro-render"), "--content",
                                         os.path.join(folder, last)], capture_output=True, text=True)
                if render.returncode != 0:
                    print(render.stderr, end="")
                    print(f"FAIL {name}: intro-render --content {last} exits {render.returncode}")
                    failed += 1
    if ran == 0:
        print(f"FAIL no block in docs/ is marked {MARKER}")
        return 1
    if failed:
        return 1
    print(f"ok   the marked examples in docs/ run as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
