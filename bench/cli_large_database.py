#!/usr/bin/env python3
"""velocast-cli over a 1,000,000-entry list given by --database: how long from the start of the
process to the first FFA request, and the most memory the command held, stopped by two SIGINTs
soon after; once with standard error piped and once at a terminal (a pseudo-terminal, where the
progress line is drawn). Everything runs on loopback in a temporary HOME; usage:
cli_large_database.py BUILD_DIR."""
import os
import pty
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


def drain(fd):
    try:
        while os.read(fd, 65536):
            pass
    except OSError:
        pass


# When each FFA request reached the sandbox, read from its log as it comes.
requests = []


def record_requests(sandbox):
    for line in sandbox.stdout:
        if "/ffa/" in line:
            requests.append(time.monotonic())


def submit(env, database, at_terminal):
    """First-request latency in seconds (or None), the command's peak in MiB, its last line."""
    master = None
    if at_terminal:
        master, slave = pty.openpty()
        stderr = slave
    else:
        stderr = subprocess.PIPE
    started = time.monotonic()
    cli = subprocess.Popen([f"{build}/src/cli/velocast-cli", "submit", "--database", database, "--title", "Bench",
                            "--url", "http://bench.test/", "--email", "bench@bench.test", "--description",
                            "A million pages", "--category", "Business"], env=env, stderr=stderr)
    if at_terminal:
        os.close(slave)
        threading.Thread(target=drain, args=(master,), daemon=True).start()
    else:
        threading.Thread(target=drain, args=(cli.stderr.fileno(),), daemon=True).start()
    first = None
    deadline = started + 30
    while first is None and time.monotonic() < deadline:
        arrived = [moment for moment in requests if moment > started]
        if arrived:
            first = arrived[0] - started
        time.sleep(0.005)
    time.sleep(0.5)
    os.kill(cli.pid, signal.SIGINT)
    time.sleep(0.3)
    os.kill(cli.pid, signal.SIGINT)
    _, _, usage = os.wait4(cli.pid, 0)
    if master is not None:
        os.close(master)
    return first, usage.ru_maxrss / 1024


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
    # The sandbox logs every request; keep reading, or it would block on a full pipe.
    threading.Thread(target=record_requests, args=(sandbox,), daemon=True).start()
    time.sleep(1)
    results = []
    # The first run also keeps the list as a version; the second finds it kept.
    for at_terminal in (False, True):
        results.append((at_terminal, *submit(env, database, at_terminal)))
    sandbox.send_signal(signal.SIGINT)
    sandbox.wait(timeout=10)

for at_terminal, first, peak in results:
    where = "at a terminal" if at_terminal else "piped       "
    latency = f"first request {first * 1000:5.0f} ms after velocast-cli started" if first else "no request within 30 s"
    print(f"{where}: {latency}; the command's peak resident {peak:.1f} MiB")
