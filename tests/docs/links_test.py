#!/usr/bin/env python3
"""Every relative link in README.md and docs/*.md names a file or folder of
the tree, and a link's #anchor a heading of the file it names (as the
repository's web view makes anchors: lower case, punctuation dropped, spaces
to hyphens). Paths in backticks that start at one of the tree's own folders
(`tools/framecost`, `bench/dos/framerate.sh`) must exist too, so a file moved
or renamed does not leave the text pointing at nothing; and every build
target they name (`--target NAME`, target `NAME`) is one the build has.

usage: links_test.py SOURCE_DIR BUILD_DIR
"""
import glob
import os
import re
import subprocess
import sys

LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"`([^`\n]+)`")
FENCE = re.compile(r"^(    |\t)")


def anchors(path):
    """The anchors of a Markdown file's headings, numbered as the web view
    numbers repeats (name, name-1, ...)."""
    seen = {}
    result = set()
    for line in open(path, encoding="utf-8"):
        m = re.match(r"#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        slug = re.sub(r"[^\w\- ]", "", m.group(1).lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        result.add(slug if n == 0 else f"{slug}-{n}")
    return result


def documents(source):
    return [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))


def check_links(source, doc, text):
    problems = []
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target):  # https:, mailto: and the like
            continue
        path, _, anchor = target.partition("#")
        where = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
        if not os.path.exists(where):
            problems.append(f"link {target}: {os.path.relpath(where, source)} does not exist")
        elif anchor and where.endswith(".md") and anchor not in anchors(where):
            problems.append(f"link {target}: {os.path.relpath(where, source)} has no heading #{anchor}")
    return problems


def check_paths(source, text):
    """Backticked paths under the tree's own top folders; a trailing word
    after a space (options, arguments) is not part of the path."""
    tops = {e for e in os.listdir(source) if os.path.isdir(os.path.join(source, e))
            and not e.startswith(".") and e not in ("build", "out")}
    problems = []
    prose = "\n".join(line for line in text.split("\n") if not FENCE.match(line))
    for span in CODE_SPAN.findall(prose):
        path = span.split()[0] if span.split() else ""
        top = path.split("/")[0]
        if "/" not in path or top not in tops or any(c in path for c in "*{}|<>$"):
            continue
        if not glob.glob(os.path.join(source, path.rstrip("/"))):
            problems.append(f"`{span}`: {path} is not in the tree")
    return problems


def build_targets(build):
    listing = subprocess.run(["cmake", "--build", build, "--target", "help"], capture_output=True, text=True,
                             check=True).stdout
    return set(re.findall(r"^\.\.\. (\S+)", listing, re.M))


def check_targets(text, targets):
    named = re.findall(r"--target (\w+)", text) + re.findall(r"\btarget `(\w+)`", text)
    return [f"target {t}: the build has no such target" for t in named if t not in targets]


def main():
    source, build = (os.path.abspath(a) for a in sys.argv[1:3])
    targets = build_targets(build)
    if "all" not in targets:
        print(f"FAIL cmake --build {build} --target help lists no targets (a generator other than Makefiles?)")
        return 1
    failed = 0
    for doc in documents(source):
        text = open(doc, encoding="utf-8").read()
        for p in check_links(source, doc, text) + check_paths(source, text) + check_targets(text, targets):
            print(f"FAIL {os.path.relpath(doc, source)}: {p}")
            failed += 1
    if failed:
        return 1
    print(f"ok   every link, tree path and build target in README.md and docs/ exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
