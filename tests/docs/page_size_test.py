#!/usr/bin/env python3
"""The web page's sizes docs/ states are the files the build wrote: the two
lists in docs/web-page.md (what the page loads, what only the kit loads)
together name every file of build/web/ once, and each list's byte count, and
intro.wasm's, are those files' sizes; docs/make-intro.md's size of the kit's
own two files likewise.

usage: page_size_test.py SOURCE_DIR WEB_DIR
"""
import os
import re
import sys


def words(path):
    return " ".join(open(path, encoding="utf-8").read().split())


def number(text):
    return int(text.replace(",", ""))


def main():
    source, web = sys.argv[1:3]
    sizes = {f: os.path.getsize(os.path.join(web, f)) for f in os.listdir(web)}
    failed = []
    page_doc = os.path.join(source, "docs", "web-page.md")
    text = words(page_doc)

    lists = {}
    for name, pattern in (("page", r"- loaded with the page: (.*?), ([\d,]+) bytes together \(`intro\.wasm` ([\d,]+)\)"),
                          ("kit", r"- loaded only when \"Make your own\" is opened, the kit: (.*?), ([\d,]+) bytes together")):
        m = re.search(pattern, text)
        if m is None:
            failed.append(f"{page_doc}: no list of the files {name} loads with their bytes together")
            continue
        files = re.findall(r"`([^`]+)`", m.group(1))
        lists[name] = files
        missing = [f for f in files if f not in sizes]
        if missing:
            failed.append(f"{page_doc}: {name} lists {', '.join(missing)}, which {web} does not hold")
            continue
        total = sum(sizes[f] for f in files)
        if number(m.group(2)) != total:
            failed.append(f"{page_doc}: {name}'s files are {m.group(2)} bytes together; {web} holds {total:,}")
        if name == "page" and number(m.group(3)) != sizes["intro.wasm"]:
            failed.append(f"{page_doc}: intro.wasm is {m.group(3)} bytes; {web} holds {sizes['intro.wasm']:,}")
    if len(lists) == 2:
        named = lists["page"] + lists["kit"]
        unnamed = sorted(set(sizes) - set(named))
        twice = sorted({f for f in named if named.count(f) > 1})
        if unnamed:
            failed.append(f"{page_doc}: {web} also holds {', '.join(unnamed)}, in neither list")
        if twice:
            failed.append(f"{page_doc}: {', '.join(twice)} named twice")

    kit_doc = os.path.join(source, "docs", "make-intro.md")
    m = re.search(r"the kit \(`build/web/kit\.js`, `kit\.wasm`, ([\d,]+) bytes\)", words(kit_doc))
    kit = sizes.get("kit.js", 0) + sizes.get("kit.wasm", 0)
    if m is None:
        failed.append(f"{kit_doc}: no \"the kit (`build/web/kit.js`, `kit.wasm`, N bytes)\"")
    elif number(m.group(1)) != kit:
        failed.append(f"{kit_doc}: the kit is {m.group(1)} bytes; kit.js and kit.wasm are {kit:,}")

    for f in failed:
        print("FAIL " + f)
    if failed:
        return 1
    print(f"ok   the page's sizes in docs/ are the files of {web}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
