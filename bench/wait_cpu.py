#!/usr/bin/env python3
"""CPU that each front end spends while it waits, measured from outside the process.

Two loopback servers: a submission host that takes the connection and never answers (the
search-engine request then ends by the 3-second time-out), and FFA pages that each answer after
200 ms. The window's run (offscreen), `velocast-cli submit` and `ffa_phase --run-only` go over
the same pages against each. Printed per run: the wall time and the CPU of the whole process
including its start (getrusage of the child), and the CPU of all its threads while it waits
(/proc/PID/task/*/schedstat, read when the wait begins and ends), as a share of one core.
"""
import http.server
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

PAGES = 10
PAGE_DELAY = 0.2
TIMEOUT_SECONDS = 3


def thread_cpu_ns(pid):
    """CPU of every thread of the process so far, in nanoseconds."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                    total += int(stat.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass
    except FileNotFoundError:
        pass
    return total


class Child:
    """The process being measured; the servers sample it when the waits begin and end."""
    pid = None


class SlowPages(http.server.BaseHTTPRequestHandler):
    first = None
    last = None

    def do_POST(self):
        if SlowPages.first is None and Child.pid:
            SlowPages.first = (time.monotonic(), thread_cpu_ns(Child.pid))
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        time.sleep(PAGE_DELAY)
        self.send_response(200)
        self.send_header("Content-Length", "3")
        self.end_headers()
        self.wfile.write(b"ok\n")
        self.wfile.flush()
        if self.path.startswith("/ffa/") and Child.pid:
            SlowPages.last = (time.monotonic(), thread_cpu_ns(Child.pid))

    def log_message(self, *args):
        pass


class SilentHost(threading.Thread):
    """Takes each connection, reads what comes, answers nothing until the client gives up."""

    def __init__(self):
        super().__init__(daemon=True)
        self.socket = socket.create_server(("127.0.0.1", 0))
        self.port = self.socket.getsockname()[1]
        self.wait = None

    def run(self):
        while True:
            connection, _ = self.socket.accept()
            begun = (time.monotonic(), thread_cpu_ns(Child.pid)) if Child.pid else None
            connection.settimeout(TIMEOUT_SECONDS * 4)
            try:
                while connection.recv(65536):
                    pass
            except OSError:
                pass
            connection.close()
            if begun and Child.pid:
                self.wait = (begun, (time.monotonic(), thread_cpu_ns(Child.pid)))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as file:
        file.write(text)


def measure(name, command, env, wait):
    """Runs the command, returns its line of figures; wait() gives the sampled wait."""
    if not os.access(command[0], os.X_OK):
        print(f"{name:<44} not built: {command[0]}", flush=True)
        return
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    Child.pid = process.pid
    try:
        _, status, usage = os.wait4(process.pid, 0)
    finally:
        Child.pid = None
    wall = time.monotonic() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    error = process.stderr.read().decode(errors="replace").strip()
    whole_ms = (usage.ru_utime + usage.ru_stime) * 1000
    sampled = wait()
    if sampled:
        (begin_time, begin_cpu), (end_time, end_cpu) = sampled
        span = end_time - begin_time
        waiting_ms = (end_cpu - begin_cpu) / 1e6
        waiting = f"{waiting_ms:7.1f} ms over {span:5.2f} s = {100 * waiting_ms / 1000 / span:5.2f} % of a core"
    else:
        waiting = "wait not seen"
    failed = "" if process.returncode in (0, 1) else f"  (exit {process.returncode}: {error[-200:]})"
    print(f"{name:<44} wall {wall:6.2f} s  whole process {whole_ms:7.1f} ms  while waiting {waiting}{failed}",
          flush=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    pages = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SlowPages)
    threading.Thread(target=pages.serve_forever, daemon=True).start()
    silent = SilentHost()
    silent.start()
    page_port = pages.server_address[1]

    addresses = "".join(f"http://127.0.0.1:{page_port}/ffa/{i}/links.cgi\r\n" for i in range(1, PAGES + 1))
    one_page = f"http://127.0.0.1:{page_port}/ffa/1/links.cgi\r\n"
    details = ["--title", "Benchmark Site", "--url", "http://bench.test/", "--email", "bench@bench.test",
               "--description", "Measures the waits", "--category", "Computers"]

    print(f"CPU while waiting: a silent submission host ({TIMEOUT_SECONDS} s time-out), "
          f"{PAGES} pages answering after {int(PAGE_DELAY * 1000)} ms each")
    for scenario in ("silent submission host", "pages answering after 200 ms"):
        silent_host = scenario.startswith("silent")
        host = f"127.0.0.1:{silent.port}" if silent_host else f"127.0.0.1:{page_port}"
        database = one_page if silent_host else addresses

        def waited():
            if silent_host:
                return silent.wait
            if SlowPages.first and SlowPages.last:
                return SlowPages.first, SlowPages.last
            return None

        with tempfile.TemporaryDirectory() as home:
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
                       XDG_CACHE_HOME=f"{home}/cache", XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="offscreen")
            for variable in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
                env.pop(variable, None)
            write(f"{home}/config/velocast3/endpoints.conf", f"SubmissionHost={host}\n")
            write(f"{home}/config/velocast3/settings.ini", f"[inet]\ntimeout={TIMEOUT_SECONDS}\n")
            write(f"{home}/data/velocast3/lot.vl", database)
            write(f"{home}/pages.vl", database)
            runs = [
                ("window run (offscreen)", [f"{build}/bench/window_run"]),
                ("velocast-cli submit", [f"{build}/src/cli/velocast-cli", "submit"] + details),
                ("ffa_phase --run-only", [f"{build}/bench/ffa_phase", "--run-only", f"{home}/pages.vl", host,
                                          str(TIMEOUT_SECONDS)]),
            ]
            for name, command in runs:
                silent.wait = None
                SlowPages.first = SlowPages.last = None
                measure(f"{scenario}: {name}", command, env, waited)
    pages.shutdown()


if __name__ == "__main__":
    main()
