#!/usr/bin/env python3
"""The DOSBox lines we give users, in DOSBox itself: README.TXT's [gus] keys
(and ./run's own config, scripts/show.sh) are keys DOSBox reads, with the
values given (its own config dump shows them); DOSBox started with those
lines sets README.TXT's ULTRASND, and CARDCHK.EXE finds the card there with
that DMA and IRQ. The same keys with other values move ULTRASND with them,
so the lines work because DOSBox reads them, not because its defaults agree.
Exits 77 (skipped) without DOSBox.
usage: dosbox_card_keys.py --bin BUILD/bin [--readme README.TXT] [--show scripts/show.sh]"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else f": {detail}"))
    if not ok:
        failures.append(what)


def readme_lines(path):
    """The [gus] keys README.TXT's DOSBox paragraph names, and its SET ULTRASND value."""
    text = " ".join(open(path, encoding="ascii").read().split())
    section = re.search(r"\[gus\] section: ([^;)]*)", text)
    keys = dict(re.findall(r"(\w+)=(\w+)", section.group(1))) if section else {}
    ultrasnd = re.search(r"SET ULTRASND=(\S+)", text)
    return keys, ultrasnd.group(1) if ultrasnd else None


def show_lines(path):
    """The [gus] section of ./run's DOSBox config (the heredoc in scripts/show.sh)."""
    text = open(path).read()
    section = re.search(r"^\[gus\]\n(.*?)^\[", text, re.S | re.M)
    return dict(re.findall(r"^(\w+)=(\S+)$", section.group(1), re.M)) if section else {}


def dosbox(work, keys, cardchk):
    """Runs DOSBox with `keys` as its [gus] section: its own dump's [gus] keys,
    the environment's ULTRASND and CARDCHK's line."""
    shutil.rmtree(work, ignore_errors=True)
    drive = os.path.join(work, "c")
    os.makedirs(drive)
    shutil.copy(cardchk, drive)
    config = os.path.join(work, "dosbox.conf")
    with open(config, "w") as f:
        f.write("[dosbox]\nmemsize=16\n[mixer]\nnosound=true\n[gus]\n")
        f.writelines(f"{k}={v}\n" for k, v in keys.items())
        f.write(f'[autoexec]\nconfig -writeconf dump.cnf\nmount c "{drive}"\nc:\nset > ENV.TXT\n'
                "CARDCHK > CARD.TXT\nexit\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run(["dosbox", "-conf", config, "-noconsole"], cwd=work, env=env, capture_output=True, timeout=60)
    read = lambda name: open(os.path.join(work, name), encoding="latin1").read() if os.path.exists(
        os.path.join(work, name)) else ""
    dump = re.search(r"^\[gus\]\n(.*?)^\[", read("dump.cnf"), re.S | re.M)
    known = dict(re.findall(r"^(\w+)=(\S*)$", dump.group(1), re.M)) if dump else {}
    ultrasnd = re.search(r"^ULTRASND=(\S+)", read("c/ENV.TXT"), re.M)
    card = re.search(r"^card .*$", read("c/CARD.TXT"), re.M)
    return known, ultrasnd.group(1) if ultrasnd else None, card.group(0).strip() if card else None


def expected_card(ultrasnd):
    """CARDCHK's line for a card at ULTRASND's port with DOSBox's 1 MB."""
    port, dma1, dma2, irq1, irq2 = ultrasnd.split(",")
    return f"card {port}h 1024 KB dma {dma1} {dma2} irq {irq1} {irq2}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--readme")
    parser.add_argument("--show")
    args = parser.parse_args()
    if not shutil.which("dosbox"):
        print("skip: dosbox is not installed", file=sys.stderr)
        return SKIPPED
    cardchk = os.path.join(args.bin, "CARDCHK.EXE")
    sources = []
    if args.readme:
        keys, ultrasnd = readme_lines(args.readme)
        check("README.TXT names the [gus] keys and an ULTRASND line", keys and ultrasnd, f"{keys}, {ultrasnd}")
        sources.append(("README.TXT", keys, ultrasnd))
    if args.show:
        sources.append(("./run's config", show_lines(args.show), None))
    with tempfile.TemporaryDirectory() as work:
        for name, keys, ultrasnd in sources:
            known, set_by_dosbox, card = dosbox(os.path.join(work, "given"), keys, cardchk)
            unread = {k: v for k, v in keys.items() if known.get(k) != v}
            check(f"{name}: DOSBox reads every [gus] key given, with its value", known and not unread,
                  f"not as given: {unread} (DOSBox's own: {known})")
            if ultrasnd:
                check(f"{name}: DOSBox then sets its ULTRASND", set_by_dosbox == ultrasnd,
                      f"{set_by_dosbox} against {ultrasnd}")
            check(f"{name}: CARDCHK finds the card there", set_by_dosbox and card == expected_card(set_by_dosbox),
                  f"{card} with ULTRASND={set_by_dosbox}")
            # The same keys with other values: the IRQ and DMA move with them.
            moved = dict(keys, **{k: v for k, v in {"gusirq": "7", "gusdma": "1"}.items() if k in keys})
            _, moved_ultrasnd, moved_card = dosbox(os.path.join(work, "moved"), moved, cardchk)
            check(f"{name}: its IRQ and DMA keys set the card's (7 and 1 give 240,1,1,7,7)",
                  moved_ultrasnd == "240,1,1,7,7" and moved_card == expected_card("240,1,1,7,7"),
                  f"ULTRASND={moved_ultrasnd}, {moved_card}")
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
