#!/usr/bin/env python3
"""End-to-end runs of the DOS programs on two emulated PCs, as one table:
DOSBox 0.74 (headless, a generated configuration) and FreeDOS on QEMU
(qemu_pc.py: the chips themselves, emulated time from -icount, independent
of the machine's load; cases named "qemu-..."). Where the two differ, the real chips' behaviour is the one the
program is built for.

One case = one emulator process (host kind raw, xms or vcpi; on DOSBox also
memory size, processor type, emulation core, card) running one program
(rtcheck, svcheck, exit, fatal, intro), after optional set-up commands (the
VCPI fixture's failure modes or a server with no pages, a first run, less
free conventional memory or exactly the block the loader needs, a changed
ULTRASND):

    DOSSTATE > BEFORE.TXT    state DOS must get back
    PROGRAM  > OUT.TXT       the program's console output
    (exit code)  RC.TXT
    DOSSTATE > AFTER.TXT

then checks the banner, the program's own results (or the expected error
report), the exit code and that DOS has its state back: extended memory, the
memory managers' blocks and pages, both interrupt masks, the BIOS tick at
DOS's rate, conventional memory and the A20 line. Exit status 0 when every
check passed;
77 (a skip) for a QEMU case when no folder holds the DOS machine's files.

The intro's and the fatal report's headless cases also record DOSBox's
sound output (SDL's disk driver). DOSBox plays in real time, so what that
recording holds depends on the machine's load: those cases are named
"...-realtime-sound" and check only what holds under load (music where the
card is present, silence where it is not or after FATALCHK's report: the
fatal one, or error ff where the server refuses the switch back from its
DOS call in the middle of the music). The
cases with a display run DOSBox under a private Xvfb server and drive it
with xdotool: ESC to end the intro early, or ctrl+F5 screenshots at
points of the timeline that are compared with the host's frames
(intro_screens.py).

On QEMU the card's output (its wav audio back end) follows emulated time, so
it is compared with intro-render's WAV closely; the screen is read through
the monitor a few times a second and each phase of the picture must be seen
as the host draws it; ESC goes in through the monitor. On the raw host A20 is
switched off before the program (SeaBIOS leaves it on), so the program's own
8042 path is what turns it on and must turn it off again; DOSBox starts with
the line off, so its XMS cells see the driver's local enable undone.

What neither emulator shows, REALPC.COM plays on DOSBox: a keyboard
interrupt between the A20 sequence's two bytes. The 8259's masks cleared by
its initialisation are QEMU's own behaviour.

usage: dosbox_e2e.py --bin DIR --work DIR CASE
       dosbox_e2e.py --list
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_compare  # noqa: E402
import intro_screens  # noqa: E402
import qemu_pc  # noqa: E402
import xvfb  # noqa: E402

REPO_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SKIP = 77  # CTest's SKIP_RETURN_CODE for these cases

# The line every program starts with: the runtime's banner; a release of one's own its own credit (--banner).
BANNER = "KESTO v2.274 (c) 2026 the realmode crew"
# What INTRO.EXE prints as it ends: ours "realmode", a release of one's own its title (--exit-line).
EXIT_LINE = "realmode"
FAULT_RE = re.compile(
    r"!! KESTO ERROR : UNEXPECTED INTERRUPT #[0-9A-F] AT [0-9A-F]{4}:[0-9A-F]{8} - EXECUTION ABORTED !!")

HOSTS = {
    # host: (xms, ems, VCPI shim loaded, INT E3h host bits)
    "raw": ("false", "false", False, 0),
    "xms": ("true", "false", False, 1),
    "vcpi": ("true", "true", True, 3),
}
PROGRAMS = {"rtcheck": "RTCHECK.EXE", "svcheck": "SVCHECK.EXE", "exit": "EXITCHK.EXE", "fatal": "FATALCHK.EXE",
            "intro": "INTRO.EXE"}
HELPERS = {"dosbox": ["DOSSTATE.COM", "VCPISHIM.COM", "LOWMEM.COM", "REALPC.COM", "EXITCHK.EXE"],
           "qemu": ["DOSSTATE.COM", "A20OFF.COM", "POWEROFF.COM", "LOWMEM.COM", "VCPISHIM.COM"]}


class Scenario:
    """host kind, program, set-up commands, expected error report (None: the
    program runs; "ff-late": error FF after the program ran, exit code 255;
    "memory": the intro's buffers find no room, exit code 8),
    DOSBox cputype and the INT E3h processor class expected, the card, the
    machine (memory size in MB, emulation core), environment changes
    (NAME=VALUE, an empty value removes the variable), whether only a
    little more conventional memory than the program needs is left free
    (True), or exactly what DOS's loader needs to start it ("fit") or one
    paragraph less ("short": DOS refuses to start it),
    whether the start-up runs traced by REALPC.COM, which plays what a real PC
    may do and no emulator here shows (a keyboard handler's byte right after
    the A20 sequence's D1h where interrupts are enabled), the machine
    (dosbox or qemu), and the host kind the program is to choose there
    (the machine's own by default)."""

    def __init__(self, host, program, setup=(), error=None, cputype="auto", cpu_class=None, gus=False,
                 display=None, memsize=16, core="normal", env=(), low_memory=False, real_pc=False,
                 machine="dosbox", chosen=None, exe=None):
        self.machine = machine
        # Another release of the same program (its own content block behind it).
        self.exe = exe or PROGRAMS[program]
        self.host, self.program, self.setup, self.error = host, program, list(setup), error
        self.chosen = chosen or host
        self.cputype, self.cpu_class, self.gus = cputype, cpu_class, gus
        # None: headless with the sound recorded; "escape" or "screens": under
        # Xvfb (on QEMU: through the monitor; every intro run is screenshot).
        self.display = display
        self.memsize, self.core, self.env, self.low_memory = memsize, core, list(env), low_memory
        self.real_pc = real_pc
        if real_pc:
            self.setup.append("REALPC.COM")


SCENARIOS = {f"{h}-{p}": Scenario(h, p) for h in HOSTS for p in ("rtcheck", "svcheck", "exit")}
SCENARIOS.update({
    # The server does not report its controller mappings (DE0Ah fails).
    "vcpi-error04": Scenario("vcpi", "exit", ["VCPISHIM.COM NOMAP"], error="04"),
    # The server refuses the switch: mappings and pages must go back.
    "vcpi-errorff": Scenario("vcpi", "exit", ["VCPISHIM.COM REFUSE"], error="ff"),
    # The server refuses the switch back after the program's first DOS call:
    # the same report, pages and mappings back, exit code 255.
    "vcpi-errorff-late": Scenario("vcpi", "svcheck", ["VCPISHIM.COM BACK"], error="ff-late"),
    # The same after the player started (the switch back from the intro's
    # mode set): DOS's timer rate and text mode come back all the same.
    "vcpi-intro-errorff-late": Scenario("vcpi", "intro", ["VCPISHIM.COM LATE"], error="ff-late", gus=True),
    # The same from a DOS call in the middle of the music (FATALCHK before its
    # divide error): the card falls silent too.
    "vcpi-fatal-errorff-late": Scenario("vcpi", "fatal", ["VCPISHIM.COM CALL"], error="ff-late", gus=True),
    # After a VCPI round trip DOS stays in V86 mode; without VCPI no host fits.
    "v86-error02": Scenario("vcpi", "exit", ["EXITCHK.EXE > FIRST.TXT", "VCPISHIM.COM DENY"], error="02"),
    # Processor class through the invalid-opcode probe of BSWAP and CPUID.
    "raw-cpu386": Scenario("raw", "svcheck", cputype="386", cpu_class=0),
    "raw-cpu486": Scenario("raw", "svcheck", cputype="486_slow", cpu_class=1),
    "raw-cpupentium": Scenario("raw", "svcheck", cputype="pentium_slow", cpu_class=2),
    # The start-up on what a real PC may do: a keyboard handler's byte to the
    # controller right after the A20 sequence's D1h (where interrupts are
    # enabled). The controllers' masks cleared by their initialisation and
    # the 8042's A20 path are the QEMU cases' real chips. Under XMS the line
    # is the driver's: the start-up sends the controller nothing.
    "raw-realpc": Scenario("raw", "exit", real_pc=True),
    "xms-realpc": Scenario("xms", "exit", real_pc=True),
    # The runtime's checks under DOSBox's other emulation core.
    "vcpi-rtcheck-dynamic": Scenario("vcpi", "rtcheck", core="dynamic"),
    # A VCPI server with no free page in plain real mode is passed over for
    # the XMS driver: DOSBox with 1 MB (its own V86 monitor faults on any
    # software interrupt there), and a server that gives nothing with all
    # of XMS's memory free.
    **{f"vcpi-{p}-mem1": Scenario("vcpi", p, memsize=1, chosen="xms", gus=p == "intro")
       for p in ("rtcheck", "svcheck", "intro")},
    "vcpi-intro-mem1-dynamic": Scenario("vcpi", "intro", memsize=1, core="dynamic", chosen="xms", gus=True),
    "vcpi-svcheck-nopages": Scenario("vcpi", "svcheck", ["VCPISHIM.COM NOPAGES"], chosen="xms"),
})
# Memory sizes: DOSBox's least, 1 MB (no extended memory: an empty heap; the
# VCPI cells above), 2 MB, and its most, 63 MB.
SCENARIOS.update({f"{h}-svcheck-mem{mb}": Scenario(h, "svcheck", memsize=mb)
                  for mb in (1, 2, 63) for h in HOSTS if not (mb == 1 and h == "vcpi")})
# A divide error at tick 2000h while the music plays: the fatal report, then
# DOS's clock at its own rate again and a silent card.
SCENARIOS.update({f"{h}-fatal": Scenario(h, "fatal", gus=True) for h in HOSTS})
# The intro itself to its own end (about 33 s of DOSBox time) under each host
# kind, with the card and without it ([gus] gus=false: silent, same timeline).
SCENARIOS.update({f"{h}-intro": Scenario(h, "intro", gus=True) for h in HOSTS})
SCENARIOS.update({f"{h}-intro-nocard": Scenario(h, "intro", gus=False) for h in HOSTS})
SCENARIOS.update({
    # ESC pressed in the DOSBox window a few seconds into the intro.
    "xms-intro-escape": Scenario("xms", "intro", gus=True, display="escape"),
    # Screenshots during the full picture, the fade-in and the blob spiral.
    "xms-intro-screens": Scenario("xms", "intro", gus=True, display="screens"),
    # The machines of the matrix: memory sizes, the 386, the dynamic core.
    "raw-intro-mem1": Scenario("raw", "intro", gus=True, memsize=1),
    "xms-intro-mem2": Scenario("xms", "intro", gus=True, memsize=2),
    "vcpi-intro-mem63": Scenario("vcpi", "intro", gus=True, memsize=63),
    "raw-intro-cpu386": Scenario("raw", "intro", gus=True, cputype="386"),
    "xms-intro-dynamic": Scenario("xms", "intro", gus=True, core="dynamic"),
    # Only a little more conventional memory free than the intro needs.
    "vcpi-intro-lowmem": Scenario("vcpi", "intro", gus=True, low_memory=True),
    # Exactly the block DOS's loader needs to start it, and one paragraph less.
    "xms-intro-block-fit": Scenario("xms", "intro", gus=True, low_memory="fit"),
    "xms-intro-block-short": Scenario("xms", "intro", gus=True, low_memory="short"),
    # The same without extended memory: the buffers the heap would hold find
    # no room behind the program either; a one-line message, exit code 8.
    "raw-intro-mem1-lowmem": Scenario("raw", "intro", gus=True, memsize=1, low_memory=True, error="memory"),
    # The card is found by probing; ULTRASND only sets its latches: unset, or
    # in the right shape with fields no latch table holds.
    "xms-intro-ultrasnd-unset": Scenario("xms", "intro", gus=True, env=["ULTRASND="]),
    "xms-intro-ultrasnd-malformed": Scenario("xms", "intro", gus=True, env=["ULTRASND=240,Z,9,x,999"]),
    # A release whose song (a module image of over 600 KB: ours, and bytes
    # behind its patterns that nothing reads) fits only in extended memory:
    # it plays where the host gives some, and is refused where none is.
    "xms-bigsong": Scenario("xms", "intro", gus=True, exe="BIGSONG.EXE"),
    "vcpi-bigsong": Scenario("vcpi", "intro", gus=True, exe="BIGSONG.EXE"),
    "raw-bigsong-mem1": Scenario("raw", "intro", gus=True, memsize=1, error="memory", exe="BIGSONG.EXE"),
})


def records_sound(sc):
    """The headless runs of programs that play music record the sound in real
    time: to their end, or FATALCHK's to a refused switch back."""
    return (sc.program in ("intro", "fatal") and sc.display is None and sc.low_memory != "short" and
            (sc.error is None or (sc.program == "fatal" and sc.error == "ff-late")))


SCENARIOS = {name + ("-realtime-sound" if records_sound(sc) else ""): sc for name, sc in SCENARIOS.items()}
# FreeDOS on QEMU: each program under each host kind (FreeDOS's shell, with
# HIMEMX for XMS, with HIMEMX and JEMM386 for VCPI; 32 MB), the card always
# present; the intro's runs also screenshot, one of them ended by ESC.
SCENARIOS.update({f"qemu-{h}-{p}": Scenario(h, p, gus=True, machine="qemu") for h in HOSTS for p in PROGRAMS})
SCENARIOS["qemu-xms-intro-escape"] = Scenario("xms", "intro", gus=True, display="escape", machine="qemu")
SCENARIOS.update({f"qemu-raw-intro-block-{edge}": Scenario("raw", "intro", gus=True, machine="qemu", low_memory=edge)
                  for edge in ("fit", "short")})
# A VCPI server with no page to give, in V86 mode: the only host there; the
# program runs under it without extended memory.
SCENARIOS.update({f"qemu-vcpi-{p}-nopages": Scenario("vcpi", p, ["VCPISHIM.COM NOPAGES"], gus=True, machine="qemu")
                  for p in ("svcheck", "intro")})
# The song that needs extended memory, under each host kind (raw: INT 15h's).
SCENARIOS.update({f"qemu-{h}-bigsong": Scenario(h, "intro", gus=True, machine="qemu", exe="BIGSONG.EXE")
                  for h in HOSTS})

# The intro's timeline: 0CA80h timer interrupts at tempo 128 (93,217 / 128
# input clocks each), about 31.6 s.
INTRO_SECONDS = 0xCA80 * (93217 // 128) / 1193182
# Seconds after the program's start (DOSBox's window title names it) at which
# the screenshots are taken, inside each phase: full picture 0 to 10 s,
# fade-in 10 to 12.5 s (three tries: the one whose palette is faded counts),
# blob spiral from 15 s on; the player's start-up (sample upload) delays the
# timeline by a fraction of a second.
SCREENSHOT_SECONDS = [("full_picture", 4.0), ("fade_in", 10.9), ("fade_in", 11.6), ("fade_in", 12.3),
                      ("blob_spiral", 22.0)]
ESCAPE_SECONDS = 4.0

# Music from the card stays above this RMS even when DOSBox falls behind real
# time; silence is 0.
AUDIO_MIN_RMS = 300.0           # mono RMS of 16-bit samples
SILENCE_MAX_RMS = 2.0
# The end of the fatal case's recording: after the report, while DOSSTATE
# measures the tick rate (at least two seconds).
FATAL_QUIET_SECONDS = 1.0

# Checks RTCHECK and SVCHECK must report (a program that stops early fails).
RTCHECK_NAMES = [
    "entry_selectors", "entry_interrupts_disabled", "entry_stack_pointer_16bit", "header_through_fs",
    "header_image_layout", "int21_get_psp", "int21_failure_sets_carry", "limit_program_code_to_top_of_memory",
    "limit_program_data_to_top_of_memory", "limit_flat_4gb", "limit_stack_8kb", "heap_descriptor_granularity",
    "get_vector_default_hardware_handlers", "runtime_fatal_report_on_00_0f", "set_get_vector_32bit_offset",
    "gates_f0_ff_clear_if_others_keep_it", "real_mode_far_call", "real_mode_interrupt_call",
    "timer_dropped_by_default_handler", "timer_reaches_own_handler", "fpu_rounds_to_nearest", "round_half_even",
    "int15_88_answers_with_carry_clear", "sin_cos_x87",
]
SVCHECK_NAMES = [
    "e3_version_2274", "e3_flags_byte", "e3_free_slots_after_entry", "e3_heap_matches_platform_heap", "e5_dma_page",
    "e6_set_page_flags", "e7_map_pages_visible_at_once", "e7_count_zero_maps_nothing",
    "e4_descriptor_type0_limit_001FFFFF", "e4_descriptor_type0_limit_0007FFFF", "e4_sixteen_slots_then_flag_clear",
    "e4_seventeenth_returns_zero",
]

CONFIG = """[sdl]
output=surface
[dosbox]
memsize={memsize}
captures={work}
[cpu]
core={core}
cputype={cputype}
cycles=fixed 20000
[mixer]
nosound={nosound}
rate=44100
[speaker]
pcspeaker=false
[gus]
gus={gus}
gusbase=240
[dos]
xms={xms}
ems={ems}
umb=false
[autoexec]
mount c "{work}"
c:
call RUN.BAT
exit
"""


def batch(machine, program, shim, setup, env=(), lowmem=None, a20_off=False):
    lines = []
    if a20_off:
        lines.append("A20OFF.COM > A20OFF.TXT")
    if shim:
        lines.append("VCPISHIM.COM > SHIM.TXT")
    lines += [f"{command} > SETUP{k}.TXT" if ">" not in command else command
              for k, command in enumerate(setup)]
    # No redirection here: the shell would take it into the value.
    lines += [f"set {assignment}" for assignment in env]
    if lowmem is not None:
        lines.append(f"LOWMEM.COM {lowmem} > LOWMEM.TXT")
    lines += [
        "DOSSTATE.COM > BEFORE.TXT",
        f"{program} > OUT.TXT",
        # The exact exit code ("if errorlevel N" means N or more). Only
        # unconditional redirections: DOSBox's shell opens the file of
        # "if ... echo x > FILE" even when the condition is false.
        *[f"if errorlevel {code} goto rc{code}" for code in range(255, 0, -1)],
        *[line for code in range(256) for line in (f":rc{code}", f"echo {code} > RC.TXT", "goto state")],
        ":state",
        "DOSSTATE.COM > AFTER.TXT",
        # What a resident copy saw (else it stays resident unused); QEMU's
        # run ends by powering the machine off.
        "REALPC.COM > REALPC.TXT" if machine == "dosbox" else "POWEROFF.COM",
    ]
    return "\r\n".join(lines) + "\r\n"


class Case:
    def __init__(self, name):
        self.name = name
        self.failures = []

    def check(self, what, passed, detail=""):
        print(f"{'ok  ' if passed else 'FAIL'} {self.name}: {what}" + ("" if passed else f" -- {detail}"))
        if not passed:
            self.failures.append(what)
        return passed


def read(work, name):
    path = os.path.join(work, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def parse_state(text):
    if text is None:
        return None
    m = re.search(r"state (.*)", text)
    return dict(kv.split("=", 1) for kv in m.group(1).split()) if m else None


AUDIO_FILE = "AUDIO.RAW"


def memory_needed_bytes(bin_dir, exe_path):
    """The block DOS needs to give the executable to start it, PSP included,
    as its loaders count it (mzpack need: the figure docs/intro-exe.md and
    make-intro's texts state)."""
    result = subprocess.run([os.path.join(bin_dir, "mzpack"), "need", exe_path], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"mzpack need {exe_path}: {result.stderr.strip()}")
    return int(result.stdout)


# Conventional memory left free beyond the program's need in the low-memory
# case: room for DOS's copy of the environment and the control paragraphs of
# two blocks (a few hundred bytes here).
LOW_MEMORY_SPARE_KB = 3


def dosbox_command(config_path):
    dosbox = shutil.which("dosbox")
    if dosbox is None:
        raise SystemExit("dosbox not found (Debian package dosbox)")
    return [dosbox, "-conf", config_path, "-noconsole"]


def run_dosbox(work, config_path, timeout, record):
    """Headless; with `record`, SDL's disk driver writes the sound output
    (raw signed 16-bit stereo at the mixer's rate) to AUDIO_FILE. Returns
    (finished in time, wall seconds)."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    if record:
        # Without the delay the driver runs ahead and the file is short and pitch-shifted.
        env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(work, AUDIO_FILE),
                   SDL_DISKAUDIODELAY="23")
    start = time.monotonic()
    with open(os.path.join(work, "dosbox.log"), "wb") as log:
        try:
            subprocess.run(dosbox_command(config_path), env=env, stdout=log, stderr=log,
                           stdin=subprocess.DEVNULL, timeout=timeout, check=False)
            return True, time.monotonic() - start
        except subprocess.TimeoutExpired:
            return False, time.monotonic() - start


def wait_until(predicate, deadline):
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return None


def run_dosbox_with_display(work, config_path, timeout, actions):
    """DOSBox in a window on a private Xvfb server. Once the window title names
    the program (it has started), `actions` gets (display, window, start time).
    Returns (finished in time, wall seconds, program start or None)."""
    with xvfb.PrivateXvfb() as display:
        env = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="dummy", **xvfb.X11_ENV)
        start = time.monotonic()
        deadline = start + timeout
        with open(os.path.join(work, "dosbox.log"), "wb") as log:
            dosbox = subprocess.Popen(dosbox_command(config_path), env=env, stdout=log, stderr=log,
                                      stdin=subprocess.DEVNULL)
        window = wait_until(lambda: "exited" if dosbox.poll() is not None
                            else display.xdotool("search", "--name", "DOSBox").split("\n")[0], deadline)
        try:
            program_start = None
            if window and window != "exited":
                # Searched afresh each time: the first window DOSBox's SDL
                # shows is not always the one that comes to name the program.
                window = wait_until(lambda: display.xdotool("search", "--name", "INTRO").split("\n")[0], deadline)
                program_start = window and time.monotonic()
            if program_start:
                # No window manager: the pointer over the window and the focus on it.
                display.xdotool("mousemove", "100", "100")
                display.xdotool("windowfocus", window)
                actions(display, window, program_start)
            dosbox.wait(timeout=max(1.0, deadline - time.monotonic()))
            return True, time.monotonic() - start, program_start and program_start - start
        except subprocess.TimeoutExpired:
            dosbox.kill()
            dosbox.wait()
            return False, time.monotonic() - start, None


def sleep_until(moment):
    delay = moment - time.monotonic()
    if delay > 0:
        time.sleep(delay)


def press_escape(display, window, program_start):
    sleep_until(program_start + ESCAPE_SECONDS)
    # Held for a while: the intro samples port 60h once per frame.
    display.xdotool("keydown", "--window", window, "Escape")
    time.sleep(0.3)
    display.xdotool("keyup", "--window", window, "Escape")


def take_screenshots(display, window, program_start):
    for _, seconds in SCREENSHOT_SECONDS:
        sleep_until(program_start + seconds)
        display.xdotool("key", "--window", window, "ctrl+F5")


def render_on_host(bin_dir, work, gus, frames=None):
    """intro-render of the same run: the WAV and, given ticks, frames."""
    render = os.path.join(bin_dir, "intro-render")
    out = os.path.join(work, "host")
    command = [render, "--out", out, "--wav", os.path.join(out, "intro.wav")]
    if not gus:
        command += ["--gus", "none"]
    if frames:
        command += ["--frames", ",".join(f"{t:X}" for t in frames)]
    os.makedirs(out, exist_ok=True)
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    return result.returncode == 0, out


def read_dosbox_audio(work):
    raw = os.path.join(work, AUDIO_FILE)
    return audio_compare.read_raw(raw) if os.path.exists(raw) and os.path.getsize(raw) > 0 else None


def check_intro_sound(case, sc, work):
    mono = read_dosbox_audio(work)
    if not case.check("sound output recorded", mono is not None):
        return
    rms = audio_compare.rms(mono)
    if sc.gus:
        case.check("the card plays music, not silence", rms >= AUDIO_MIN_RMS, f"RMS {rms:.0f}")
    else:
        case.check("without the card the intro is silent", rms <= SILENCE_MAX_RMS, f"RMS {rms:.1f}")


def check_intro_screens(case, work, bin_dir):
    shots = sorted(f for f in os.listdir(work) if re.fullmatch(r"intro_\d{3}\.png", f))
    if not case.check("every screenshot taken", len(shots) == len(SCREENSHOT_SECONDS), ", ".join(shots)):
        return
    rendered, out = render_on_host(bin_dir, work, True, frames=intro_screens.HOST_FRAME_TICKS.values())
    if not case.check("host frames of the same phases (intro-render --frames)", rendered):
        return
    taken = {}
    for (phase, _), shot in zip(SCREENSHOT_SECONDS, shots):
        taken.setdefault(phase, []).append(os.path.join(work, shot))
    results = intro_screens.compare(taken, out)
    for what, passed, detail in results:
        case.check(what, passed, detail)


def check_program_lines(case, lines, names, skips_allowed=False):
    """ok and FAIL lines pass or fail; a skip line counts as reported only
    where the machine leaves the check nothing to test with."""
    results = {}
    for line in lines:
        m = re.match(r"(ok|FAIL|skip) (\S+)(?:: (.*))?$", line)
        if m:
            results[m.group(2)] = (m.group(1) == "ok" or (m.group(1) == "skip" and skips_allowed),
                                   f"{m.group(1)}: {m.group(3) or ''}")
    for name, (passed, detail) in results.items():
        case.check(f"program check {name}", passed, detail)
    missing = [n for n in names if n not in results]
    case.check("every expected check reported", not missing, "missing " + ", ".join(missing))
    case.check("program summary", "checks done, 0 failed" in lines, "no clean summary line")


def check_fatal_report(case, out, rc):
    """The "expect" line the program printed, then exactly that report as the
    last text (no CR LF after it), exit code 255."""
    expected = [l[len("expect "):] for l in out.split("\r\n") if l.startswith("expect ")]
    case.check("fault expectation printed", len(expected) == 1, repr(expected))
    if expected:
        case.check("fatal report text exact", out.endswith("\r\n" + expected[0]), repr(out[-120:]))
        case.check("fatal report form", FAULT_RE.fullmatch(expected[0]) is not None, expected[0])
        case.check("fatal report names divide error at 0008", "#0 AT 0008:" in expected[0], expected[0])
    case.check("exit code 255 after the fatal report", rc == "255", repr(rc))


def check_fatal_sound(case, mono, report="the fatal report"):
    """Music before the divide error (or the refused switch back), silence at
    the end of the recording (after the report, while DOS runs on)."""
    if not case.check("sound output recorded", mono is not None):
        return
    quiet = int(FATAL_QUIET_SECONDS * audio_compare.RATE)
    if not case.check("recording longer than its quiet end", len(mono) > 2 * quiet, f"{len(mono)} samples"):
        return
    music, end = audio_compare.rms(mono[:-quiet]), audio_compare.rms(mono[-quiet:])
    case.check("the card played music before the fault", music >= AUDIO_MIN_RMS / 4, f"RMS {music:.0f}")
    case.check(f"the card is silent after {report}", end <= SILENCE_MAX_RMS, f"RMS {end:.1f} at the end")


def check_rtcheck(case, out, rc):
    check_program_lines(case, out.split("\r\n")[1:], RTCHECK_NAMES)
    check_fatal_report(case, out, rc)


def check_svcheck(case, host, out, rc, before, cpu_class):
    m = re.search(r"info host=(\d+) heap_base=([0-9A-F]{8}) heap_limit=([0-9A-F]{8}) free=(\d+) "
                  r"page_tables=([0-9A-F]{8}) flags=([0-9A-F]{2})", out)
    if not case.check("info line", m is not None, "missing"):
        return
    host_bits, base, limit = int(m.group(1)), int(m.group(2), 16), int(m.group(3), 16)
    # The page services need heap pages to work on.
    check_program_lines(case, out.split("\r\n")[1:], SVCHECK_NAMES, skips_allowed=limit == 0)
    flags = int(m.group(6), 16)
    want_host = HOSTS[host][3]
    case.check("INT E3h host kind", host_bits == want_host, f"{host_bits} for {host}")
    case.check("INT E3h flags: bit 2, DMA page, free slot, FPU", flags & 0x9C == 0x9C, f"{flags:02X}")
    if cpu_class is not None:
        case.check("INT E3h processor class", (flags >> 5) & 3 == cpu_class, f"flags {flags:02X}, want {cpu_class}")
    size = limit + 1 if limit else 0
    if before:
        if host == "raw":
            want = int(before["ext"]) * 1024 // 4096 * 4096
            case.check("raw heap: 1 MB up, the BIOS's size", base == 0x100000 and size == want,
                       f"base {base:X} size {size:X}, BIOS {before['ext']} KB")
        elif host == "xms":
            largest = int(before["xms"].split("/")[0]) * 1024
            case.check("xms heap: inside the largest block, at most 8 KB lost",
                       (size == 0 and largest < 8192) or
                       (base % 4096 == 0 and base >= 0x100000 and largest - 8192 <= size <= largest),
                       f"base {base:X} size {size:X}, largest {largest:X}")
        elif host == "vcpi":
            pages = int(before["vcpi"])
            # Behind the entries the server fills: the first megabyte (DOSBox),
            # also the HMA and more (JEMM386: up to 111000h).
            case.check("vcpi heap: every free page, behind the server's own entries",
                       base >= 0x100000 and base % 4096 == 0 and size == pages * 4096,
                       f"base {base:X} size {size:X}, server had {pages} pages")
    case.check("leaves through exit_realmode", out.endswith("realmode\r\n"), repr(out[-40:]))
    case.check("exit code 0", rc == "0", repr(rc))


def check_state(case, machine, host, chosen, before, after, vcpi_denied):
    if not case.check("DOS state read before and after", before is not None and after is not None):
        return
    # Everything but the tick count (a measurement) must be equal, A20 on
    # every host: the raw host switches the line back itself, the XMS host
    # through the driver's local disable, the VCPI host leaves it alone.
    keys = [k for k in before if k != "tick"]
    differing = [k for k in keys if before.get(k) != after.get(k)]
    # DOSBox starts with the line off; FreeDOS's shell under HIMEMX keeps it
    # on (switched off, the shell hangs at its next command).
    if chosen == "raw" or (chosen == "xms" and machine == "dosbox"):
        case.check("A20 off before the program (it has a switch to undo)", before.get("a20") == "off",
                   before.get("a20"))
    case.check("DOS state back after the program (memory, interrupt masks, A20)", not differing,
               ", ".join(f"{k}: {before.get(k)} -> {after.get(k)}" for k in differing))
    for when, state in (("before", before), ("afterwards", after)):
        ticks = int(state.get("tick", "-1"))
        least, most = TICKS[machine]
        case.check(f"BIOS tick at DOS's rate {when}", least <= ticks <= most,
                   f"{ticks} ticks in 2 RTC seconds, 36 at 18.2 Hz")
    if host == "raw" and before.get("ext") != "0":
        case.check("INT 15h AH=88h answers the real size again", after.get("ext") != "0", after.get("ext"))
    if host in ("xms", "vcpi"):
        case.check("XMS driver present", after.get("xms") != "none")
    if host == "vcpi" and not vcpi_denied:
        case.check("VCPI server answered", after.get("vcpi") != "none")


class Skip(Exception):
    pass


def prepare(sc, bin_dir, work):
    """The scratch folder with the program and the helpers; returns the
    program's file name, the conventional memory LOWMEM.COM leaves (its
    argument, "N" KB or "NP" paragraphs, or None) and the batch file's
    text."""
    exe = sc.exe
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for f in set([exe] + HELPERS[sc.machine]):
        src = os.path.join(bin_dir, f)
        if not os.path.exists(src):
            raise SystemExit(f"{src} missing: build the DOS targets first")
        shutil.copy(src, work)
    need = memory_needed_bytes(bin_dir, os.path.join(work, exe))
    lowmem = None
    if sc.low_memory is True:
        lowmem = str((need + 1023) // 1024 + LOW_MEMORY_SPARE_KB)
    elif sc.low_memory:
        lowmem = f"{need // 16 - (sc.low_memory == 'short')}P"
    if sc.machine == "dosbox":
        return exe, lowmem, batch("dosbox", exe, HOSTS[sc.host][2], sc.setup, sc.env, lowmem)
    # DOSBox sets ULTRASND itself; on FreeDOS the batch file does.
    return exe, lowmem, batch("qemu", exe, False, sc.setup, ["ULTRASND=240,3,3,5,5"] + sc.env, lowmem,
                               a20_off=sc.host == "raw")


def run_on_dosbox(case, sc, work, timeout, record, commands):
    """Returns DOSBox's wall seconds."""
    xms, ems, _, _ = HOSTS[sc.host]
    with open(os.path.join(work, "RUN.BAT"), "w", newline="") as f:
        f.write(commands)
    config = os.path.join(work, "dosbox.conf")
    with open(config, "w") as f:
        f.write(CONFIG.format(xms=xms, ems=ems, cputype=sc.cputype, gus="true" if sc.gus else "false",
                              nosound="false" if record else "true", work=os.path.abspath(work),
                              memsize=sc.memsize, core=sc.core))
    if sc.display is None:
        finished, seconds = run_dosbox(work, config, timeout, record)
    else:
        actions = press_escape if sc.display == "escape" else take_screenshots
        finished, seconds, program_start = run_dosbox_with_display(work, config, timeout, actions)
        case.check("DOSBox window shows the program", program_start is not None, "no window titled INTRO")
    case.check("DOSBox finished in time", finished, f"killed after {timeout} s")
    log = read(work, "dosbox.log") or ""
    # The normal core names the fault; the dynamic core only aborts.
    error = re.search(r"Exit to error: .*|terminate called .*", log)
    case.check("DOSBox reported no emulation error", error is None, error.group(0) if error else "")
    return seconds


QEMU_WAV = "card.wav"
# The monitor's screendump a few times a second: each phase of the intro
# lasts long enough in emulated time to be seen more than once.
SCREEN_INTERVAL = 0.25
# ESC goes in this long (wall clock) after the intro's first picture.
QEMU_ESCAPE_AFTER = 1.0


def run_on_qemu(case, sc, work, timeout, exe, commands):
    """Boots FreeDOS from a new floppy with the batch file as AUTOEXEC.BAT;
    the intro's screens are read while it runs. Returns the distinct
    mode 13h screens in the order seen."""
    dos_dir, looked = qemu_pc.find_dos_machine(REPO_ROOT)
    if dos_dir is None:
        raise Skip(f"no folder holds the DOS machine's files ({', '.join(qemu_pc.DOS_FILES)}, side by side): "
                   "looked in " + ", ".join(looked) + "; put them in one of these or name their folder in "
                   "DOS_MACHINE_DIR (docs/testing.md says where to get them)")
    image = os.path.join(work, "floppy.img")
    files = [os.path.join(work, f) for f in set([exe] + HELPERS["qemu"])]
    qemu_pc.make_floppy(image, dos_dir, sc.host, commands, files)
    deadline = time.monotonic() + timeout
    machine = qemu_pc.Machine(work, image, os.path.join(work, QEMU_WAV), os.path.join(work, "qemu.log"))
    screens, first_picture, escaped = [], None, False
    shot = os.path.join(work, "screen.ppm")
    while sc.program == "intro" and machine.running() and time.monotonic() < deadline:
        if os.path.exists(shot):
            os.remove(shot)
        if machine.screendump(shot, deadline):
            try:
                rows = qemu_pc.mode13h_dac(shot)
            except (OSError, ValueError):
                rows = None
            if rows is not None:
                first_picture = first_picture or time.monotonic()
                if not screens or rows != screens[-1]:
                    screens.append(rows)
        if sc.display == "escape" and first_picture and not escaped \
                and time.monotonic() >= first_picture + QEMU_ESCAPE_AFTER:
            try:
                machine.sendkey("esc", 300, deadline)
                escaped = True
            except OSError:  # the machine has gone: the check below says so
                break
        time.sleep(SCREEN_INTERVAL)
    powered_off, status = machine.wait(deadline)
    print(f"     {case.name}: QEMU ran {time.monotonic() - machine.started:.1f} s, {len(screens)} screens read")
    case.check("QEMU powered off by the batch file in time", powered_off,
               f"killed after {timeout} s" if status is None else f"QEMU exit status {status}")
    if sc.display == "escape":
        case.check("ESC sent through the monitor during the intro", escaped)
    qemu_pc.read_back(image, work)
    return screens


# QEMU's card against intro-render's mix: measured envelope 0.951 at 10 ms,
# 0.996 at 1 s, spectra 0.989, the music 2.5 s into the recording (the same
# every run). Silence, noise, another song, the song 12 s late, backwards or
# an octave higher reach at most 0.16, 0.18 and 0.37 (sound_thresholds.py).
QEMU_MIN_ENVELOPE_10MS = 0.9
QEMU_MIN_ENVELOPE_1S = 0.98
QEMU_MIN_SPECTRUM = 0.95
QEMU_MAX_OFFSET_SECONDS = 6.0
# 10 ms windows above this RMS count as sounding.
SOUNDING_RMS = 50.0


def read_qemu_wav(work):
    """Mono of QEMU's recording, or None. The data follow the 44-byte header
    (read past the header's lengths: they are written only at the end)."""
    path = os.path.join(work, QEMU_WAV)
    if not os.path.exists(path) or os.path.getsize(path) <= 44:
        return None
    with open(path, "rb") as f:
        return audio_compare.mono_from_stereo16(f.read()[44:])


def sounding_seconds(mono):
    """From the first to the last sounding 10 ms window."""
    windows = [k for k, v in enumerate(audio_compare.rms_envelope(mono, audio_compare.ENVELOPE_STEP))
               if v > SOUNDING_RMS]
    return (windows[-1] - windows[0] + 1) * audio_compare.ENVELOPE_STEP / audio_compare.RATE if windows else 0.0


def check_qemu_sound(case, sc, work, bin_dir):
    mono = read_qemu_wav(work)
    if not case.check("the card's output recorded", mono is not None):
        return
    if sc.display == "escape":
        music = sounding_seconds(mono)
        print(f"     {case.name}: {music:.1f} s of music")
        case.check("ESC ends the music well before the timeline's end", 0 < music < INTRO_SECONDS / 2,
                   f"{music:.1f} s of music, the timeline is {INTRO_SECONDS:.1f} s")
        return
    rendered, out = render_on_host(bin_dir, work, True)
    if not case.check("host rendering of the same run (intro-render --wav)", rendered):
        return
    c = audio_compare.Comparison(mono, audio_compare.read_wav(os.path.join(out, "intro.wav")))
    print(f"     {case.name}: sound against the host's: {c.summary()}")
    for what, passed, detail in qemu_sound_verdicts(c):
        case.check(what, passed, detail)


def qemu_sound_verdicts(c):
    """(what, passed, detail) of a QEMU recording's comparison with the host's."""
    verdicts = [("the music starts after DOS's start-up", 0 < c.offset_seconds <= QEMU_MAX_OFFSET_SECONDS,
                 f"offset {c.offset_seconds:.2f} s")]
    for what, value, least in (("10 ms envelopes", c.envelope_10ms, QEMU_MIN_ENVELOPE_10MS),
                               ("1 s envelopes", c.envelope_1s, QEMU_MIN_ENVELOPE_1S),
                               ("short-time spectra", c.spectrum, QEMU_MIN_SPECTRUM)):
        verdicts.append((f"{what} follow the host's", value >= least, f"{value:.3f} < {least}"))
    verdicts.append(("the whole run recorded", c.overlap_seconds >= INTRO_SECONDS - 0.5,
                     f"{c.overlap_seconds:.1f} s of {INTRO_SECONDS:.1f} s"))
    return verdicts


def check_qemu_screens(case, screens, work, bin_dir):
    """Every phase seen, in the timeline's order, as the host draws it."""
    if not case.check("the intro's screens read through the monitor", screens, "no mode 13h screen"):
        return
    rendered, out = render_on_host(bin_dir, work, True, frames=intro_screens.HOST_FRAME_TICKS.values())
    if not case.check("host frames of the same phases (intro-render --frames)", rendered):
        return
    frames = intro_screens.host_frames(out)
    phases = intro_screens.ColourPhases(frames["full_picture"], frames["blob_spiral"])
    seen = [phases.classify(rows) for rows in screens]
    order = [phase for phase, _ in seen if phase]
    counts = {p: order.count(p) for p in dict.fromkeys(order)}
    levels = [level for p, level in seen if p == "fade_in"]
    print(f"     {case.name}: {len(screens)} screens: "
          + ", ".join(f"{n} {p}" for p, n in counts.items()) + f", {len(seen) - len(order)} between phases;"
          + f" fade levels {levels}")
    for phase in ("full_picture", "fade_in", "blob_spiral"):
        case.check(f"{phase} seen as the host draws it", phase in order)
    # A release that fades out at its end dims after the spiral: those screens
    # read as fade levels, after every phase.
    while len(order) > 1 and order[-1] == "fade_in" and "blob_spiral" in order[:-1]:
        order.pop()
    ranks = [("full_picture", "fade_in", "blob_spiral").index(p) for p in order]
    # The full picture comes back after the fade; only the blob spiral ends it.
    case.check("phases in the timeline's order", ranks and ranks[0] == 0 and ranks[-1] == 2 and
               all(b >= 2 for a, b in zip(ranks, ranks[1:]) if a == 2), " ".join(order))


# BIOS ticks during two seconds of the real-time clock: DOS's rate gives 36
# (18.2 Hz); the player's rate left behind gives thousands. Fewer than 36
# when DOSBox falls behind real time on a loaded machine; on QEMU both clocks
# follow emulated time.
TICKS = {"dosbox": (1, 60), "qemu": (35, 38)}


def run_case(name, bin_dir, work, timeout):
    sc = SCENARIOS[name]
    host, program = sc.host, sc.program
    record = records_sound(sc)
    exe, lowmem, commands = prepare(sc, bin_dir, work)

    case = Case(name)
    seconds, screens = None, []
    if sc.machine == "dosbox":
        seconds = run_on_dosbox(case, sc, work, timeout, record, commands)
    else:
        screens = run_on_qemu(case, sc, work, timeout, exe, commands)
    out = read(work, "OUT.TXT")
    rc_text = read(work, "RC.TXT")
    rc = rc_text.strip() if rc_text is not None else None
    before, after = parse_state(read(work, "BEFORE.TXT")), parse_state(read(work, "AFTER.TXT"))
    if lowmem is not None:
        left = f"free {lowmem[:-1]} paragraphs" if lowmem.endswith("P") else f"free {lowmem} KB"
        case.check(f"{left} of conventional memory", (read(work, "LOWMEM.TXT") or "").startswith(left),
                   read(work, "LOWMEM.TXT"))
    if lowmem is not None and lowmem.endswith("P") and before:
        case.check("DOS gives a program exactly that block", before.get("low") == str(int(lowmem[:-1]) * 16),
                   f"low={before.get('low')}")
    if host == "raw" and sc.machine == "qemu":
        a20 = (read(work, "A20OFF.TXT") or "").strip()
        case.check("A20 off before the program (its own 8042 path turns it on)", a20 == "a20 off", a20)
    if before and "low" in before and sc.low_memory != "short":
        need, given = memory_needed_bytes(bin_dir, os.path.join(work, exe)), int(before["low"])
        case.check(f"conventional memory for {exe}", need <= given,
                   f"it needs {need} bytes, DOS gives a program {given}")
    if not case.check("program output captured", out is not None):
        return case
    if sc.low_memory == "short":
        # DOS refuses to load it: nothing of the program is printed.
        case.check("DOS does not start it one paragraph short", BANNER not in out, repr(out[:80]))
        check_state(case, sc.machine, host, sc.chosen, before, after, False)
        return case
    case.check("banner first", out.startswith(BANNER + "\r\n"), repr(out[:60]))
    if sc.error == "ff-late":
        report = "error ff detected -> please refer your manual.. :)\r\n"
        case.check("the program ran, then error ff reported on a line of its own",
                   out.endswith("\r\n" + report) and len(out) > len(BANNER) + 2 + len(report), repr(out[-120:]))
        case.check("exit code 255", rc == "255", repr(rc))
        if record:
            check_fatal_sound(case, read_dosbox_audio(work), "the error report")
    elif sc.error == "memory":
        message = (r"not enough memory: the intro needs \d+ KB more of extended or conventional memory"
                   r"( \(there is no extended memory; its song alone takes \d+ KB\))?\r\n")
        case.check("not enough memory reported", re.fullmatch(re.escape(BANNER) + r"\r\n" + message, out), repr(out))
        case.check("exit code 8", rc == "8", repr(rc))
    elif sc.error is not None:
        report = f"{BANNER}\r\nerror {sc.error} detected -> please refer your manual.. :)\r\n"
        case.check(f"start-up error {sc.error} reported", out == report, repr(out))
        case.check(f"exit code {int(sc.error, 16)}, the error number", rc == str(int(sc.error, 16)), repr(rc))
    elif program == "rtcheck":
        check_rtcheck(case, out, rc)
    elif program == "svcheck":
        check_svcheck(case, sc.chosen, out, rc, before, sc.cpu_class)
    elif program == "fatal":
        check_fatal_report(case, out, rc)
        check_fatal_sound(case, read_dosbox_audio(work) if sc.machine == "dosbox" else read_qemu_wav(work))
    else:  # exit, intro: nothing but the banner and the exit line
        line = "realmode" if program == "exit" else EXIT_LINE
        case.check(f"output is the banner and {line}", out == f"{BANNER}\r\n{line}\r\n", repr(out))
        case.check("exit code 0", rc == "0", repr(rc))
    check_state(case, sc.machine, host, sc.chosen, before, after, any("DENY" in c for c in sc.setup))
    if sc.real_pc:
        seen = (read(work, "REALPC.TXT") or "").strip()
        if sc.chosen == "xms":
            case.check("under XMS the start-up leaves the 8042 to the driver", seen.endswith("D1h not seen"), seen)
        else:
            m = re.fullmatch(r"\d+ steps: D1h seen with interrupts (\w+).*", seen)
            case.check("the A20 sequence's D1h goes out with interrupts disabled", m and m.group(1) == "disabled",
                       seen)
    if program == "intro" and sc.error is None and sc.machine == "qemu":
        check_qemu_sound(case, sc, work, bin_dir)
        if sc.display != "escape":
            check_qemu_screens(case, screens, work, bin_dir)
    elif program == "intro" and sc.error is None:
        if sc.display == "escape":
            # The program's start, the key and the way out take a few seconds at most.
            case.check("ESC ends the intro well before its timeline", seconds < ESCAPE_SECONDS + 10,
                       f"DOSBox ran {seconds:.1f} s")
        else:
            case.check("the intro runs its whole timeline", seconds >= INTRO_SECONDS,
                       f"DOSBox ran {seconds:.1f} s, the timeline is {INTRO_SECONDS:.1f} s")
        if record:
            check_intro_sound(case, sc, work)
        if sc.display == "screens":
            check_intro_screens(case, work, bin_dir)
    return case


DEFAULT_TIMEOUT = {"dosbox": 90, "qemu": 180}


def main():
    global EXIT_LINE, BANNER
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", help="folder with the DOS programs (build/bin)")
    parser.add_argument("--work", help="scratch folder for this case (recreated)")
    parser.add_argument("--timeout", type=int, help="seconds before the emulator is killed (default: DOSBox 90, "
                        "QEMU 180: TCG slows down on a loaded machine, a whole intro has taken 70 s)")
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--exit-line", default=EXIT_LINE, help="the line INTRO.EXE ends with (default: ours)")
    parser.add_argument("--banner", default=BANNER, help="the line the program starts with (default: ours)")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    if args.list:
        print("\n".join(SCENARIOS))
        return 0
    if not (args.bin and args.work and args.case):
        parser.error("--bin, --work and CASE are required")
    if args.case not in SCENARIOS:
        parser.error(f"unknown case {args.case} (see --list)")
    EXIT_LINE, BANNER = args.exit_line, args.banner
    try:
        case = run_case(args.case, args.bin, args.work, args.timeout or DEFAULT_TIMEOUT[SCENARIOS[args.case].machine])
    except Skip as skip:
        print(f"{args.case}: skipped: {skip}")
        return SKIP
    print(f"{case.name}: {'passed' if not case.failures else str(len(case.failures)) + ' failed'}"
          f" (files in {args.work})")
    return 0 if not case.failures else 1


if __name__ == "__main__":
    sys.exit(main())
