#!/usr/bin/env python3
"""The memory figures docs/intro-exe.md states for INTRO.EXE are the build's:
the block DOS's loaders need to start the INTRO.EXE built here (mzpack need),
in bytes and in KB rounded up (the end-to-end cells "...-block-fit" and
"...-block-short" hold the loaders to that same count); the largest module
image beside our picture (module_room.h); and, as make-intro reckons our
release, what its content and buffers take, what it needs without extended
memory and the room the decoded picture takes; and the largest module image
the content block's reader takes (a song too big for conventional memory is
converted for that room).

usage: readme_memory.py DOC.md MZPACK INTRO.EXE MODULE_ROOM_H MAKE_INTRO
"""
import os
import re
import subprocess
import sys


def kb(n):
    return str((n + 1023) // 1024)


def eval_product(term):
    product = 1
    for factor in term.split("*"):
        product *= int(factor)
    return product


def main():
    doc, mzpack, exe, room_h, make_intro = sys.argv[1:6]
    text = " ".join(open(doc, encoding="utf-8").read().split())
    need = int(subprocess.run([mzpack, "need", exe], capture_output=True, text=True, check=True).stdout)
    room = int(re.search(r"MODULE_IMAGE_ROOM = (\d+)", open(room_h).read()).group(1))
    check = subprocess.run([make_intro, "--check"], capture_output=True, text=True, check=True).stdout
    content = int(re.search(r"its content and buffers take ([\d,]+) of", check).group(1).replace(",", ""))
    copies = re.search(r"the decoded picture kept in (\d+) KB", check).group(1)
    # The largest module image the content block's reader takes, as its header reckons it.
    block_h = open(os.path.join(os.path.dirname(os.path.abspath(doc)), "..", "intro", "content_block.h")).read()
    terms = re.search(r"MAX_MODULE_BYTES = ([\d' +*]+);", block_h).group(1).replace("'", "")
    extended_room = sum(eval_product(t) for t in terms.split("+"))

    # (what the text says, the sentence it is read from, what it must be)
    figures = [
        ("the block DOS gives it", r"DOS must be able to give it a block of ([\d,]+ bytes \(\d+ KB\))",
         f"{need:,} bytes ({kb(need)} KB)"),
        ("free conventional memory with extended memory", r"(\d+) KB of free conventional memory is all it needs",
         kb(need)),
        ("our content and buffers", r"frame buffers \(which take the song's place once the player has started; "
         r"(\d+) KB for ours\)", kb(content)),
        ("ours without extended memory", r"ours needs (\d+) KB then", kb(need + content)),
        ("the module room beside our picture", r"a module image of up to ([\d,]+) bytes beside our picture",
         f"{room:,}"),
        ("the module room with extended memory", r"an image of up to ([\d,]+) bytes, what the content block's reader "
         r"takes", f"{extended_room:,}"),
        ("the decoded picture", r"it keeps the decoded picture \((\d+) KB", copies),
    ]
    failed = 0
    for name, pattern, want in figures:
        stated = re.findall(pattern, text)
        if stated != [want]:
            print(f"FAIL {doc}: {name}: the text says {stated or 'nothing'} (/{pattern}/), the build {want}")
            failed += 1
    if failed:
        return 1
    print(f"ok   {doc}: {need:,} bytes ({kb(need)} KB) as {exe} needs, {kb(content)} KB of content and buffers, "
          f"{kb(need + content)} KB without extended memory, room for {room:,} bytes of module image")
    return 0


if __name__ == "__main__":
    sys.exit(main())
