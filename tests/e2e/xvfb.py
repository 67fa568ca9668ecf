"""A private Xvfb server for the tests that need a display: the free display
number is chosen by Xvfb itself, so cases run in parallel.

-noreset: by default the server resets whenever its last client leaves (each
xdotool call, SDL's own probe connection) and drops connections still in
their set-up; a program whose first connection is dropped that way falls
back to an invisible video driver and runs without a window. The clients
are started with SDL_VIDEODRIVER=x11 (see X11_ENV) so that an X failure is
an error, never an invisible run."""
import os
import shutil
import subprocess
import time


# For SDL 1.2 and SDL 2 alike: the X11 driver or an error, no fallback.
X11_ENV = {"SDL_VIDEODRIVER": "x11"}


class PrivateXvfb:
    def __init__(self, width=1024, height=768, extra_args=()):
        self.screen = f"{width}x{height}x24"
        self.extra_args = list(extra_args)

    def __enter__(self):
        for tool in ("Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                raise SystemExit(f"{tool} not found (Debian packages xvfb, xdotool)")
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                                        *self.extra_args, "-noreset", "-nolisten", "tcp"], pass_fds=(write_end,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.server.kill()
            raise SystemExit("Xvfb did not report a display number")
        self.name = ":" + number
        # On a loaded machine the server may report its number before it
        # takes connections: wait until a client gets through.
        deadline = time.monotonic() + 20
        while subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=self.name),
                             capture_output=True, check=False).returncode != 0:
            if time.monotonic() > deadline:
                self.__exit__()
                raise SystemExit(f"Xvfb {self.name} takes no connections")
            time.sleep(0.1)
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                                capture_output=True, text=True, check=False)
        return result.stdout.strip()
