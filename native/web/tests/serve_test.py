#!/usr/bin/env python3
"""./run --web's serving (scripts/show.sh --web) without a display: it prints
the address, serves every page file from build/web/ with a type the browser
accepts (.wasm as application/wasm, which streaming compilation needs) and
takes its server down when stopped.
  serve_test.py REPO BUILD_DIR"""
import os
import re
import signal
import socket
import subprocess
import sys
import time
import urllib.request

repo, build_dir = sys.argv[1:3]
with socket.socket() as s:  # a port free a moment ago
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
env = dict(os.environ, BUILD_DIR=build_dir, WEB_PORT=str(port))
env.pop("DISPLAY", None)
show = subprocess.Popen([f"{repo}/scripts/show.sh", "--web"], env=env, stdout=subprocess.PIPE, text=True,
                        start_new_session=True)
failures = []
try:
    line = show.stdout.readline()
    address = re.search(r"http://127\.0\.0\.1:\d+/", line)
    if not address:
        sys.exit(f"FAIL: show.sh --web printed {line!r}, no address")
    types = {"index.html": "text/html", "page.js": "javascript", "audio-output.js": "javascript",
             "intro.js": "javascript", "intro.wasm": "application/wasm"}
    for name, kind in types.items():
        with urllib.request.urlopen(address.group(0) + name, timeout=10) as reply:
            body = reply.read()
            local = open(os.path.join(build_dir, "web", name), "rb").read()
            if body != local:
                failures.append(f"{name}: served bytes differ from build/web/{name}")
            if kind not in reply.headers.get("Content-Type", ""):
                failures.append(f"{name}: served as {reply.headers.get('Content-Type')}, not {kind}")
finally:
    show.terminate()  # the script alone: it takes its server down itself
    show.wait(timeout=10)
time.sleep(0.5)
with socket.socket() as s:
    if s.connect_ex(("127.0.0.1", port)) == 0:
        failures.append("the server still answers after ./run --web was stopped")
        os.killpg(show.pid, signal.SIGTERM)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
