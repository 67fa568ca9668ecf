#!/usr/bin/env python3
"""The README's make-intro example, run as a newcomer would type it, in a
home folder of its own that holds the song and the photo it names: the
command block under the README's example marker, with `./run --make --`
standing for the make-intro the build made (./run would set up and build
first) and a build folder of the test's own added so that other runs of
make-intro do not share it. It must make the release, counting its steps to the last before
"done", and the folder must hold every file the sentence after the example
names, the archive the entries and comment it says it has.

usage: readme_example_test.py README.md MAKE_INTRO FIXTURES OUR_SONG.s3m WORK
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import zipfile

MARKER = "<!-- example:"
RUN_PREFIX = "./run --make --"


def example(readme):
    """The command after the marker (an indented block, lines joined at
    their backslashes) and the paragraph that follows it."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    start = next((i for i, l in enumerate(lines) if l.startswith(MARKER)), None)
    if start is None:
        raise SystemExit(f"FAIL {readme}: no line starting {MARKER}")
    i = start + 1
    while i < len(lines) and not lines[i].strip():
        i += 1
    block = []
    while i < len(lines) and lines[i].startswith("    "):
        block.append(lines[i].strip())
        i += 1
    command = " ".join(l[:-1].rstrip() if l.endswith("\\") else l for l in block)
    while i < len(lines) and not lines[i].strip():
        i += 1
    paragraph = []
    while i < len(lines) and lines[i].strip():
        paragraph.append(lines[i])
        i += 1
    return command, " ".join(paragraph)


def option(words, name):
    for k, w in enumerate(words[:-1]):
        if w == name:
            return words[k + 1]
    raise SystemExit(f"FAIL: the README's example gives no {name}")


def main():
    readme = sys.argv[1]
    make_intro, fixtures, our_song, work = (os.path.abspath(a) for a in sys.argv[2:6])
    command, after = example(readme)
    if not command.startswith(RUN_PREFIX):
        print(f"FAIL {readme}: the example does not start with {RUN_PREFIX}: {command}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    os.makedirs(home)

    # The song and the photo the example names, where the example looks.
    words = shlex.split(command)
    expand = lambda p: os.path.join(home, p[2:]) if p.startswith("~/") else os.path.join(home, p)
    song, picture, out = (expand(option(words, o)) for o in ("--song", "--picture", "--out"))
    os.makedirs(os.path.dirname(song), exist_ok=True)
    os.makedirs(os.path.dirname(picture), exist_ok=True)
    shutil.copyfile(our_song, song)
    subprocess.run([fixtures, "photo", picture, "1024", "683"], check=True)

    line = shlex.quote(make_intro) + command[len(RUN_PREFIX):] + " --build-dir " + shlex.quote(
        os.path.join(work, "build"))
    env = dict(os.environ, HOME=home)
    made = subprocess.run(["bash", "-c", line], cwd=home, env=env, capture_output=True, text=True)
    if made.returncode != 0:
        print(made.stderr, end="")
        print(f"FAIL {readme}: the example exits {made.returncode}: {command}")
        return 1

    # The progress count ends at its last step, then "done".
    steps = re.findall(r"\[(\d+)/(\d+)\]", made.stdout)
    done = made.stdout.rfind("make-intro: done")
    if not steps or steps[-1][0] != steps[-1][1] or done < made.stdout.rfind("[" + "/".join(steps[-1]) + "]"):
        print(made.stdout, end="")
        print(f"FAIL {readme}: the example's progress does not count to its last step and then say done")
        return 1

    # "`~/harbour` then holds `INTRO.EXE`, `NAME.ZIP` (A, B and C, ...), ... `web/`, a page ..."
    holds = re.match(r"`[^`]+` then holds (.*?)\. ", after)
    if holds is None:
        print(f"FAIL {readme}: no sentence \"`FOLDER` then holds ...\" after the example")
        return 1
    names = re.findall(r"`([^`]+)`", holds.group(1))
    failed = [n for n in names if not os.path.exists(os.path.join(out, n))]
    for n in failed:
        print(f"FAIL {readme}: the release folder {out} holds no {n}")
    archives = [n for n in names if n.endswith(".ZIP")]
    inside = re.search(r"\.ZIP` \(([^)]*)\)", holds.group(1))
    if len(archives) != 1 or inside is None:
        print(f"FAIL {readme}: the sentence names no archive and its entries")
        return 1
    if archives[0] not in failed:
        with zipfile.ZipFile(os.path.join(out, archives[0])) as z:
            entries = sorted(z.namelist())
            comment = z.comment.decode("ascii")
        said = sorted(re.findall(r"[A-Z0-9_]+\.[A-Z]{3}", inside.group(1)))
        if entries != said:
            print(f"FAIL {readme}: {archives[0]} holds {entries}, the README says {said}")
            failed.append(archives[0])
        diz = open(os.path.join(out, "FILE_ID.DIZ"), encoding="ascii", newline="").read()
        if "the DIZ as its comment" in holds.group(1) and comment != diz:
            print(f"FAIL {readme}: {archives[0]}'s comment is not FILE_ID.DIZ")
            failed.append("comment")
    if failed:
        return 1
    print(f"ok   {readme}'s example makes {', '.join(names)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
