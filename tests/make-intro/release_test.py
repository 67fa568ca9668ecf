#!/usr/bin/env python3
"""make-intro end to end: one release from a photograph-like picture of our
fixture tool, a caption and our song, then
- the release holds every file (intro.mp4 an MP4 file in the upload format), and the archive INTRO.EXE, FILE_ID.DIZ and
  README.TXT exactly as written beside it, under 8.3 names;
- FILE_ID.DIZ and README.TXT keep their conventions (ASCII, CR LF, at most
  10 lines of 45 columns; 80 columns) and name the title (its letters with
  diacritics plain), the credit and the song; the archive's comment is the
  DIZ; the page keeps the title as given, INTRO.EXE carries the credit and starts by printing it;
  DOSBox started with README.TXT's own [gus] lines finds the card;
- its INTRO.EXE in DOSBox shows intro-render's frames of the same content in
  the full picture, the fade-in and the blob spiral, and its caption's glyphs
  (tests/e2e/dosbox_e2e.py's screenshot case on that INTRO.EXE), and on
  FreeDOS under QEMU every phase as intro-render draws it and the music as it
  plays it (skipped without the DOS machine's files);
- its web page shows intro-render's frames of the same content (the page
  test, skipped when Chromium cannot start);
- the folder made again with --no-video --no-web and another title holds
  that release alone: no intro.mp4, web/ or old archive.
The build folder is kept between runs, so that an unchanged video is kept.

usage: release_test.py --make-intro EXE --fixtures EXE --bin BUILD/bin --source TREE --work DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import zipfile

CAPTION, TITLE, DOS_TITLE = "Sunny Hill", "Sünny Hill – a test", "Sunny Hill - a test"
AUTHOR, GROUP, YEAR = "Zoë Tester", "Kästner Crew", "1999"
CREDIT, DOS_CREDIT = f"by {AUTHOR} / {GROUP}, {YEAR}", f"by Zoe Tester / Kastner Crew, {YEAR}"
# What INTRO.EXE prints first: the title with the credit takes more than the banner's 39 columns.
BANNER = f"(c) {YEAR} Zoe Tester / Kastner Crew"
ARCHIVE = "SUNNYHIL.ZIP"
SONG_TITLE = "Lantern Drift"  # assets/src/song.s3m
SKIPPED = 77

failures = []


def check(what, passed, detail=""):
    print(f"{'ok  ' if passed else 'FAIL'} {what}{': ' + detail if detail and not passed else ''}")
    if not passed:
        failures.append(what)
    return passed


def text_lines(data):
    """The CR LF lines of `data`, or None when a line ends otherwise."""
    if not data.endswith(b"\r\n"):
        return None
    lines = data[:-2].split(b"\r\n")
    return None if any(b"\n" in l or b"\r" in l for l in lines) else [l.decode("ascii", "replace") for l in lines]


def check_texts(release):
    diz = open(os.path.join(release, "FILE_ID.DIZ"), "rb").read()
    readme = open(os.path.join(release, "README.TXT"), "rb").read()
    for name, data, rows, columns in [("FILE_ID.DIZ", diz, 10, 45), ("README.TXT", readme, None, 80)]:
        check(f"{name} is printable ASCII", all(b in (9, 10, 13) or 0x20 <= b < 0x7F for b in data))
        lines = text_lines(data)
        if not check(f"{name} ends every line with CR LF", lines is not None):
            continue
        if rows:
            check(f"{name} has at most {rows} lines", len(lines) <= rows, f"{len(lines)}")
        widest = max(len(l) for l in lines)
        check(f"{name} lines are at most {columns} columns", widest <= columns, f"{widest}")
    diz_lines = text_lines(diz) or [""]
    check("FILE_ID.DIZ starts with the title", diz_lines[0] == DOS_TITLE, repr(diz_lines[0]))
    check("FILE_ID.DIZ credits the author and group", diz_lines[1:2] == [DOS_CREDIT], repr(diz_lines))
    check("FILE_ID.DIZ names the song", any(SONG_TITLE in l for l in diz_lines), repr(diz_lines))
    check("FILE_ID.DIZ says what it needs", any("386" in l for l in diz_lines) and any("KB" in l for l in diz_lines))
    text = readme.decode("ascii", "replace")
    for needed in ["SET ULTRASND=240,3,3,5,5", "DOSBox", "conventional memory", "INTRO", DOS_CREDIT,
                   "made with realmode"]:
        check(f"README.TXT mentions {needed}", needed in text)


def check_memory_figures(release, summary, mzpack):
    """The summary, FILE_ID.DIZ and README.TXT state what DOS needs free to
    start the release's INTRO.EXE, as its loaders count it."""
    need = int(subprocess.run([mzpack, "need", os.path.join(release, "INTRO.EXE")], capture_output=True, text=True,
                              check=True).stdout)
    kb = f"{(need + 1023) // 1024} KB"
    diz = open(os.path.join(release, "FILE_ID.DIZ"), "rb").read().decode("ascii", "replace")
    readme = " ".join(open(os.path.join(release, "README.TXT"), "rb").read().decode("ascii", "replace").split())
    check(f"the summary states {need:,} bytes of conventional memory", f"memory: {need:,} bytes" in summary)
    check(f"FILE_ID.DIZ states {kb}", f"Needs VGA and {kb} free" in diz, diz)
    check(f"README.TXT states {kb} ({need} bytes)", f"{kb} ({need} bytes) of free conventional memory" in readme)


def check_archive(release):
    path = os.path.join(release, ARCHIVE)
    if not check(f"the archive is {ARCHIVE}", os.path.exists(path), ", ".join(sorted(os.listdir(release)))):
        return
    with zipfile.ZipFile(path) as z:
        check("the archive is sound", z.testzip() is None)
        check("the archive's comment is FILE_ID.DIZ",
              z.comment == open(os.path.join(release, "FILE_ID.DIZ"), "rb").read(), repr(z.comment))
        names = z.namelist()
        check("the archive holds INTRO.EXE, FILE_ID.DIZ and README.TXT", names == ["INTRO.EXE", "FILE_ID.DIZ", "README.TXT"],
              repr(names))
        for name in names:
            stem, _, ext = name.partition(".")
            check(f"{name} is an upper-case 8.3 name", name == name.upper() and 1 <= len(stem) <= 8 and len(ext) <= 3)
            same = z.read(name) == open(os.path.join(release, name), "rb").read()
            check(f"{name} in the archive equals the release's", same)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--make-intro", "--fixtures", "--bin", "--source", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    release, build = os.path.join(work, "release"), os.path.join(work, "build")
    shutil.rmtree(release, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    photo = os.path.join(work, "photo.jpg")
    subprocess.run([args.fixtures, "photo", photo, "640", "400"], check=True)

    song = os.path.join(args.source, "assets/src/song.s3m")
    made = subprocess.run([args.make_intro, "--picture", photo, "--caption", CAPTION, "--title", TITLE, "--song", song,
                           "--author", AUTHOR, "--group", GROUP, "--year", YEAR, "--out", release, "--build-dir", build],
                          capture_output=True, text=True)
    print(made.stdout, end="")
    if not check("make-intro made the release", made.returncode == 0, made.stderr.strip()):
        return 1
    for name in ["INTRO.EXE", "FILE_ID.DIZ", "README.TXT", "poster.png", "intro.mp4", "web/index.html",
                 "web/intro.wasm"]:
        check(f"the release holds {name}", os.path.exists(os.path.join(release, name)))
    with open(os.path.join(release, "intro.mp4"), "rb") as f:
        check("intro.mp4 is an MP4 file", f.read(12)[4:8] == b"ftyp")
    shape = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                            "stream=width,height,r_frame_rate", "-of", "csv=p=0", os.path.join(release, "intro.mp4")],
                           capture_output=True, text=True).stdout.strip()
    check("intro.mp4 is the upload format, 1920 x 1080 at 60 a second", shape == "1920,1080,60/1", shape)
    steps = [(int(k), int(n)) for k, n in re.findall(r"^make-intro: \[(\d+)/(\d+)\]", made.stdout, re.M)]
    check("the progress count runs 1 to its total and ends there",
          steps and steps == [(k + 1, steps[-1][1]) for k in range(steps[-1][1])], steps)
    check("make-intro summed up sizes, memory, length and pitch error",
          all(w in made.stdout for w in ["INTRO.EXE", "conventional memory", "about 0:", "worst pitch error"]))
    check_texts(release)
    check_memory_figures(release, made.stdout, os.path.join(args.bin, "mzpack"))
    check_archive(release)
    page = open(os.path.join(release, "web/index.html"), encoding="utf-8").read()
    for needed in [f"<title>{TITLE}</title>", f"<h1>{TITLE}</h1>", CREDIT, "made with realmode"]:
        check(f"the page has {needed}", needed in page)
    exe = open(os.path.join(release, "INTRO.EXE"), "rb").read()
    check("INTRO.EXE carries the credit", f"{DOS_TITLE} (c) {YEAR} Zoe Tester / Kastner Crew".encode() in exe)
    check("INTRO.EXE starts with the credit, not ours", BANNER.encode() + b"\r\n$" in exe and b"realmode crew" not in exe)
    keys = subprocess.run([sys.executable, os.path.join(args.source, "tests/e2e/dosbox_card_keys.py"), "--bin", args.bin,
                           "--readme", os.path.join(release, "README.TXT")], capture_output=True, text=True)
    print(keys.stdout, end="")
    if keys.returncode != SKIPPED:
        check("DOSBox started with README.TXT's own lines finds the card", keys.returncode == 0, keys.stderr.strip())

    # DOSBox: the screenshot case, on this INTRO.EXE and the intro-render built with the same content.
    bin_dir = os.path.join(work, "bin")
    shutil.rmtree(bin_dir, ignore_errors=True)
    os.makedirs(bin_dir)
    shutil.copy(os.path.join(release, "INTRO.EXE"), bin_dir)
    # intro-render of the release's own content, as the harnesses run it.
    wrapper = os.path.join(bin_dir, "intro-render")
    with open(wrapper, "w") as f:
        f.write(f'#!/bin/sh\nexec "{os.path.join(args.bin, "intro-render")}" --content "{os.path.join(bin_dir, "INTRO.EXE")}" "$@"\n')
    os.chmod(wrapper, 0o755)
    os.symlink(os.path.join(args.bin, "mzpack"), os.path.join(bin_dir, "mzpack"))
    for helper in os.listdir(args.bin):  # the harness's helpers
        if helper.endswith(".COM") or helper == "EXITCHK.EXE":
            shutil.copy(os.path.join(args.bin, helper), bin_dir)
    harness = os.path.join(args.source, "tests/e2e/dosbox_e2e.py")
    for case, what in [("xms-intro-screens", "in DOSBox"), ("qemu-xms-intro", "on FreeDOS under QEMU")]:
        run = subprocess.run([sys.executable, harness, "--bin", bin_dir, "--work", os.path.join(work, case),
                              "--exit-line", DOS_TITLE, "--banner", BANNER, case],
                             capture_output=True, text=True)
        print(run.stdout, end="")
        if run.returncode == SKIPPED:
            print(f"skip {case}: {run.stderr.strip()}")
            continue
        check(f"INTRO.EXE {what} shows intro-render's frames of the same content", run.returncode == 0,
              run.stderr.strip()[-400:])

    page_test = os.path.join(args.source, "native/web/tests/page_test.mjs")
    # The page's own song tests convert with the tree's s3mconv and songbuild.
    page = subprocess.run(["node", page_test, os.path.join(release, "web"), os.path.join(bin_dir, "intro-render"),
                           os.path.join(args.bin, "s3mconv"), os.path.join(args.bin, "songbuild"), args.source],
                          capture_output=True, text=True, env=dict(os.environ, NODE_PATH="/usr/share/nodejs"))
    print(page.stdout, end="")
    if page.returncode == SKIPPED:
        print("skip the page: Chromium cannot start here")
    else:
        check("the release's page shows intro-render's frames of the same content", page.returncode == 0,
              (page.stdout + page.stderr).strip()[-400:])

    # The same folder again, smaller and under another title: nothing of the first release stays.
    again = subprocess.run([args.make_intro, "--picture", photo, "--caption", CAPTION, "--title", "Hill Again",
                            "--song", song, "--out", release, "--build-dir", build, "--no-video", "--no-web"],
                           capture_output=True, text=True)
    print(again.stdout, end="")
    if check("make-intro made the folder again without the video and the page", again.returncode == 0,
             again.stderr.strip()):
        listing = sorted(os.listdir(release))
        check("the folder holds the new release alone",
              listing == [".make-intro-files", "FILE_ID.DIZ", "HILLAGAI.ZIP", "INTRO.EXE", "README.TXT", "poster.png"],
              repr(listing))

    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
