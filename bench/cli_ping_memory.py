#!/usr/bin/env python3
"""What an update service's hostile answer costs `velocast-cli ping`: the same number of services
answering a "billion laughs" document type (the sandbox's /RPC2/bomb), or 16 MiB of text (a
small HTTP server here), against as many that accept. Peak resident memory comes from
/usr/bin/time -v, time per answer from the wall clock. Everything runs on loopback in a
temporary HOME. Usage: cli_ping_memory.py BUILD_DIR [CLI]."""
import http.server
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
cli = sys.argv[2] if len(sys.argv) > 2 else f"{build}/src/cli/velocast-cli"
SERVICES = 200
HUGE = b"<?xml version=\"1.0\"?><methodResponse>" + b"x" * (16 << 20)


class HugeAnswer(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(HUGE)))
        self.end_headers()
        try:
            self.wfile.write(HUGE)
        except ConnectionError:
            pass

    def log_message(self, *arguments):
        pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def measure(home, env, label, address):
    services = f"{home}/{label}.txt"
    with open(services, "w") as out:
        # Distinct addresses: the list keeps one of each.
        out.writelines(f"{address}?service={number}\n" for number in range(SERVICES))
    began = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-v", cli, "ping", "--name", "Tea & <Biscuits>", "--url",
                          "http://127.0.0.1/", "--services", services], env=env, capture_output=True, text=True,
                         timeout=600)
    seconds = time.monotonic() - began
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1)) / 1024
    print(f"  {label:>8}: {SERVICES} answers in {seconds:.2f} s ({1000 * seconds / SERVICES:.1f} ms each), "
          f"peak {peak:.1f} MiB, exit {run.returncode}", flush=True)
    return peak


with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data")
    os.makedirs(f"{home}/config/velocast3")
    port = free_port()
    sandbox = subprocess.Popen([f"{build}/sandbox/velocast-sandbox", "--port", str(port)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    huge = http.server.ThreadingHTTPServer(("127.0.0.1", 0), HugeAnswer)
    threading.Thread(target=huge.serve_forever, daemon=True).start()
    time.sleep(1)
    try:
        accepted = measure(home, env, "accepted", f"http://127.0.0.1:{port}/RPC2")
        bomb = measure(home, env, "bomb", f"http://127.0.0.1:{port}/RPC2/bomb")
        oversized = measure(home, env, "16 MiB", f"http://127.0.0.1:{huge.server_address[1]}/RPC2")
        print(f"  peak against the accepting services: bomb {bomb - accepted:+.1f} MiB, "
              f"16 MiB answers {oversized - accepted:+.1f} MiB")
    finally:
        huge.shutdown()
        sandbox.terminate()
        sandbox.wait()
