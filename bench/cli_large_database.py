#!/usr/bin/env python3
"""velocast-cli over a 1,000,000-entry lot.vl: how long from the start of the process to the
first FFA request, and the most memory the process held, stopped by two SIGINTs soon after.
Everything runs on loopback in a temporary HOME; usage: cli_large_database.py BUILD_DIR."""
import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
with socket.socket() as probe:
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]

with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data")
    os.makedirs(f"{home}/config/velocast3")
    with open(f"{home}/config/velocast3/endpoints.conf", "w") as endpoints:
        endpoints.write(f"SubmissionHost=127.0.0.1:{port}\n")
    database = f"{home}/lot.vl"
    with open(database, "w", newline="") as lot:
        for entry in range(1_000_000):
            lot.write(f"http://127.0.0.1:{port}/ffa/{entry % 25 + 1}/links.cgi?e={entry}\r\n")

    sandbox = subprocess.Popen([f"{build}/sandbox/velocast-sandbox", "--port", str(port)],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    time.sleep(1)
    started = time.monotonic()
    cli = subprocess.Popen([f"{build}/src/cli/velocast-cli", "submit", "--database", database, "--title", "Bench",
                            "--url", "http://bench.test/", "--email", "bench@bench.test", "--description",
                            "A million pages", "--category", "Business"], env=env, stderr=subprocess.PIPE, text=True)
    first = None
    deadline = started + 30
    while first is None and time.monotonic() < deadline:
        line = sandbox.stdout.readline()
        if "/ffa/" in line:
            first = time.monotonic() - started
    # The sandbox logs every request; keep reading, or it would block on a full pipe.
    threading.Thread(target=lambda: sandbox.stdout.read(), daemon=True).start()
    time.sleep(0.5)
    cli.send_signal(signal.SIGINT)
    time.sleep(0.3)
    cli.send_signal(signal.SIGINT)
    last = cli.communicate(timeout=60)[1].strip().splitlines()
    sandbox.send_signal(signal.SIGINT)
    sandbox.wait(timeout=10)

peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"first request {first * 1000:.0f} ms after velocast-cli started" if first else "no request within 30 s")
print(f"peak resident {peak:.1f} MiB (the sandbox's or the command's, whichever is larger); {last[-1] if last else ''}")
