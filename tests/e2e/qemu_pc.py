"""A second PC for the end-to-end tests: FreeDOS on QEMU, booted from a floppy
image made at test time.

QEMU models the chips themselves (SeaBIOS, an i8259 that clears its masks on
initialisation, the 8042 driving A20, the 8253, a wavetable card). With
-icount and the real-time clock on the virtual clock, emulated time does not
depend on the machine's load: a run's sound, and everything the program
measures, follows emulated time (two runs' recordings still differ in a few
stretches of samples, not in length). No window and no display server: the
screen is read through the monitor (screendump), keys go in through it
(sendkey). The batch file ends with POWEROFF.COM, whose byte to the
debug-exit port quits QEMU at once.

The DOS kernel, its boot sector, the shell, the XMS driver and the VCPI server
are files of others; they are used from the folder that holds them (see
find_dos_machine) and never copied anywhere but into the scratch image.
"""
import os
import re
import shutil
import socket
import subprocess
import time

DOS_FILES = ["KERNEL.SYS", "bs144.img", "COMMAND.COM", "HIMEMX.EXE", "JEMM386.EXE"]
# Host kind: the drivers CONFIG.SYS loads.
HOST_DRIVERS = {"raw": [], "xms": ["HIMEMX.EXE"], "vcpi": ["HIMEMX.EXE", "JEMM386.EXE"]}
# POWEROFF.COM writes 10h to the debug-exit port: QEMU exits with (10h << 1) | 1.
POWEROFF_STATUS = 0x21
QEMU = "qemu-system-i386"
# Screens of mode 13h come out of the monitor doubled in both directions.
SCREEN_SCALE = 2


def dos_machine_candidates(repo_root):
    """Only where a user puts the files: $DOS_MACHINE_DIR, then
    shared/dos-machine beside the clone."""
    candidates = [os.environ["DOS_MACHINE_DIR"]] if os.environ.get("DOS_MACHINE_DIR") else []
    candidates.append(os.path.join(repo_root, "..", "shared", "dos-machine"))
    return list(dict.fromkeys(os.path.normpath(c) for c in candidates))


def find_dos_machine(repo_root):
    """(folder holding every DOS file or None, the folders looked at)."""
    candidates = dos_machine_candidates(repo_root)
    for folder in candidates:
        if all(os.path.isfile(os.path.join(folder, f)) for f in DOS_FILES):
            return folder, candidates
    return None, candidates


def config_sys(host):
    lines = ["SWITCHES=/F"]  # no boot-menu pause
    lines += [f"DEVICE=A:\\{driver}" for driver in HOST_DRIVERS[host]]
    lines.append("SHELL=A:\\COMMAND.COM A:\\ /E:1024 /P")
    return "\r\n".join(lines) + "\r\n"


def mtools_env():
    return dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="1")


def make_floppy(image, dos_dir, host, autoexec, files):
    """A 1.44 MB FreeDOS boot floppy: kernel, shell, the host's drivers, our
    CONFIG.SYS and AUTOEXEC.BAT and `files` (paths)."""
    for tool in ("mformat", "mcopy"):
        if shutil.which(tool) is None:
            raise SystemExit(f"{tool} not found (Debian package mtools)")
    folder = os.path.dirname(image)
    for name, text in (("CONFIG.SYS", config_sys(host)), ("AUTOEXEC.BAT", autoexec)):
        with open(os.path.join(folder, name), "w", newline="") as f:
            f.write(text)
    env = mtools_env()
    if os.path.exists(image):
        os.remove(image)
    subprocess.run(["mformat", "-C", "-f", "1440", "-B", os.path.join(dos_dir, "bs144.img"), "-i", image, "::"],
                   env=env, check=True, capture_output=True)
    system = [os.path.join(dos_dir, f) for f in ["KERNEL.SYS", "COMMAND.COM"] + HOST_DRIVERS[host]]
    ours = [os.path.join(folder, "CONFIG.SYS"), os.path.join(folder, "AUTOEXEC.BAT")] + list(files)
    subprocess.run(["mcopy", "-i", image, *system, *ours, "::"], env=env, check=True, capture_output=True)


def read_back(image, folder):
    """Copies every file of the image's root that the run wrote (*.TXT) into
    `folder`."""
    env = mtools_env()
    listing = subprocess.run(["mdir", "-b", "-i", image, "::"], env=env, capture_output=True, text=True,
                             check=False).stdout.split()
    names = [p.split("/")[-1] for p in listing if p.upper().endswith(".TXT")]
    for name in names:
        subprocess.run(["mcopy", "-o", "-n", "-i", image, f"::{name}", os.path.join(folder, name.upper())],
                       env=env, check=False, capture_output=True)


class Monitor:
    """QEMU's human monitor on a Unix socket: one command at a time, answered
    up to the next prompt."""

    PROMPT = b"(qemu) "

    def __init__(self, path, deadline):
        self.sock = None
        while time.monotonic() < deadline:
            try:
                sock = socket.socket(socket.AF_UNIX)
                sock.connect(path)
                self.sock = sock
                break
            except OSError:
                sock.close()
                time.sleep(0.05)
        if self.sock is None:
            raise OSError(f"no QEMU monitor at {path}")
        self.sock.settimeout(10)
        self._until_prompt()

    def _until_prompt(self):
        data = b""
        while not data.endswith(self.PROMPT):
            chunk = self.sock.recv(4096)
            if not chunk:
                raise OSError("QEMU monitor closed")
            data += chunk
        return data

    def command(self, text):
        self.sock.sendall(text.encode() + b"\n")
        return self._until_prompt()

    def close(self):
        self.sock.close()


class Machine:
    """One QEMU process: a 386-class PC with 32 MB, the floppy, the card at
    240h (IRQ 5, DMA 3) recording into `wav`, the debug-exit port at F4h."""

    def __init__(self, work, image, wav, log_path):
        if shutil.which(QEMU) is None:
            raise SystemExit(f"{QEMU} not found (Debian package qemu-system-x86)")
        self.monitor_path = os.path.join(work, "monitor.sock")
        if os.path.exists(self.monitor_path):
            os.remove(self.monitor_path)
        command = [QEMU, "-machine", "pc", "-accel", "tcg", "-m", "32", "-display", "none",
                   "-drive", f"file={image},if=floppy,format=raw", "-boot", "a", "-no-reboot",
                   # Emulated time from the instruction count, the real-time
                   # clock on it: independent of the machine's load, faster
                   # than real time.
                   "-icount", "shift=4,sleep=off", "-rtc", "base=2026-01-01T00:00:00,clock=vm",
                   "-audiodev", f"wav,id=card,path={wav}",
                   "-device", "gus,audiodev=card,iobase=0x240,irq=5,dma=3",
                   "-device", "isa-debug-exit,iobase=0xf4,iosize=1",
                   "-monitor", f"unix:{self.monitor_path},server=on,wait=off"]
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(command, stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL)
        self.started = time.monotonic()
        self._monitor = None

    def monitor(self, deadline):
        if self._monitor is None:
            self._monitor = Monitor(self.monitor_path, deadline)
        return self._monitor

    def running(self):
        return self.process.poll() is None

    def screendump(self, path, deadline):
        """The screen as PPM; False once the machine has gone."""
        try:
            self.monitor(deadline).command(f"screendump {path}")
            return os.path.exists(path)
        except OSError:
            return False

    def sendkey(self, key, hold_ms, deadline):
        self.monitor(deadline).command(f"sendkey {key} {hold_ms}")

    def wait(self, deadline):
        """(powered off by the batch file, exit status or None when killed)."""
        try:
            status = self.process.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        if self._monitor is not None:
            self._monitor.close()
        self.log.close()
        return status == POWEROFF_STATUS, status


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM as QEMU writes it."""
    with open(path, "rb") as f:
        data = f.read()
    # One whitespace byte after the maximum value, then the pixels.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if header is None:
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    width, height = int(header.group(1)), int(header.group(2))
    return width, height, data[header.end():header.end() + width * height * 3]


def mode13h_dac(path):
    """A 640 x 400 screendump of mode 13h as 200 rows of 320 (r, g, b) 6-bit
    DAC components, or None for any other screen (text mode is 720 x 400)."""
    width, height, rgb = read_ppm(path)
    if (width, height) != (320 * SCREEN_SCALE, 200 * SCREEN_SCALE) or len(rgb) != width * height * 3:
        return None
    stride = width * 3
    rows = []
    for y in range(0, height, SCREEN_SCALE):
        line = rgb[y * stride:(y + 1) * stride]
        r, g, b = line[0::3 * SCREEN_SCALE], line[1::3 * SCREEN_SCALE], line[2::3 * SCREEN_SCALE]
        rows.append([(rr >> 2, gg >> 2, bb >> 2) for rr, gg, bb in zip(r, g, b)])
    return rows
