#!/usr/bin/env python3
"""The most memory `velocast-cli indexnow submit` holds against the size of what it reads: a file
of 1,000,000 addresses (--from-file) and sitemaps of about 35 MiB (--sitemap), one of 50,000
entries with images, one of 640,000 short entries. Everything runs on loopback in a temporary HOME: velocast-sandbox is the IndexNow
service and serves the key file, a small HTTP server serves the sitemap. Peak resident memory
comes from /usr/bin/time -v. Usage: cli_indexnow_memory.py BUILD_DIR [CLI]."""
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
key = "0123456789abcdef0123456789abcdef"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def peak_of(arguments, env):
    run = subprocess.run(["/usr/bin/time", "-v", cli] + arguments, env=env, capture_output=True, text=True,
                         timeout=600)
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1)) / 1024
    summary = [line for line in run.stderr.splitlines() if " in " in line and "accepted" in line]
    return peak, run.returncode, summary[-1] if summary else run.stderr.strip().splitlines()[-1]


with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data")
    os.makedirs(f"{home}/config/velocast3")
    os.makedirs(f"{home}/www")
    sandbox_port = free_port()
    site = f"http://127.0.0.1:{sandbox_port}"

    addresses = f"{home}/addresses.txt"
    with open(addresses, "w") as out:
        for entry in range(1_000_000):
            out.write(f"{site}/pages/{entry}\n")

    sitemap = f"{home}/www/sitemap.xml"
    with open(sitemap, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9" '
                  'xmlns:image="http://www.google.com/schemas/sitemap-image/1.1">\n')
        for entry in range(50_000):
            images = "".join(f"<image:image><image:loc>{site}/images/{entry}-{i}.jpg</image:loc></image:image>"
                             for i in range(7))
            out.write(f"<url><loc>{site}/pages/{entry}</loc><lastmod>2026-12-17</lastmod>{images}</url>\n")
        out.write("</urlset>\n")

    # The same size in short entries: only the first 50,000 are taken, the rest are counted.
    short_sitemap = f"{home}/www/short.xml"
    with open(short_sitemap, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">\n')
        for entry in range(640_000):
            out.write(f"<url><loc>{site}/pages/{entry}</loc></url>\n")
        out.write("</urlset>\n")

    sandbox = subprocess.Popen([f"{build}/sandbox/velocast-sandbox", "--port", str(sandbox_port), "--indexnow-key",
                                key], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    handler = lambda *a: http.server.SimpleHTTPRequestHandler(*a, directory=f"{home}/www")
    http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
    files = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=files.serve_forever, daemon=True).start()
    time.sleep(1)
    common = ["--key", key, "--endpoint", f"{site}/indexnow"]
    try:
        for label, path, arguments in [
            ("--from-file, 1,000,000 addresses", addresses, ["--from-file", addresses]),
            ("--sitemap, 50,000 entries", sitemap,
             ["--sitemap", f"http://127.0.0.1:{files.server_address[1]}/sitemap.xml"]),
            ("--sitemap, 640,000 short entries", short_sitemap,
             ["--sitemap", f"http://127.0.0.1:{files.server_address[1]}/short.xml"]),
        ]:
            size = os.path.getsize(path) / (1024 * 1024)
            peak, status, last = peak_of(["indexnow", "submit"] + arguments + common, env)
            print(f"{label}: input {size:.1f} MiB, peak resident {peak:.1f} MiB ({peak / size:.2f}x), "
                  f"exit {status}: {last}")
    finally:
        files.shutdown()
        sandbox.terminate()
        sandbox.wait(timeout=10)
