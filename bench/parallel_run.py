#!/usr/bin/env python3
"""Several pages at once against one at a time, over the same lists, on loopback only.

`page_server` (built beside `parallel_run`) plays every FFA page on 127.0.0.1 in one thread: a
path under /hang/ takes the connection and the request and never answers, one under /near/
answers after 2 ms, one under /slow/ after 200 ms, one under /wait/ after 2 s, any other answers at once. It costs a small
part of what the run costs per page, so that the figures are the run's, not the pages'. Each page
has a host name of its own below "localhost", which is this machine, so the rule of one request
per host at a time never holds a run back here. `parallel_run` makes the run and prints its
figures.
"""
import os
import subprocess
import sys
import tempfile

SLOW_SECONDS = 0.2
WAIT_SECONDS = 2.0
HANG_TIMEOUT_MS = 100
# For the lists where every page answers: far more than any answer takes.
TIMEOUT_MS = 10000


def page_list(folder, name, port, count, kind_of):
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        for page in range(count):
            out.write(f"http://p{page}.localhost:{port}/{kind_of(page)}/{page}/links.cgi\n")
    return path


def cpu_ms(pid):
    """A process's CPU so far, from /proc."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return 1000 * (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(build, pages, connections, timeout_ms=TIMEOUT_MS, *extra):
    program = os.path.join(build, "bench", "parallel_run")
    pages_before = cpu_ms(SERVER.pid)
    child = subprocess.run([program, pages, str(connections), str(timeout_ms), *extra], stdout=subprocess.PIPE)
    if child.returncode != 0:
        raise RuntimeError(f"parallel_run ended with {child.returncode}")
    figures = dict(field.split("=") for field in child.stdout.decode().split())
    figures["pages_cpu_ms"] = f"{cpu_ms(SERVER.pid) - pages_before:.0f}"
    return figures


def line(label, figures):
    shown = ", ".join(f"{name} {value}" for name, value in figures.items())
    print(f"  {label:>6}: {shown}", flush=True)


def compare_hosts(build, folder, port, title, kind):
    """10,000 pages of one kind, each a host of its own: one at a time against 16 at once."""
    print(title)
    pages = page_list(folder, f"{kind}.txt", port, 10000, lambda page: kind)
    one = measure(build, pages, 1)
    many = measure(build, pages, 16)
    line("N=1", one)
    line("N=16", many)
    print(f"  wall N=16 / N=1: {float(many['wall_ms']) / float(one['wall_ms']):.2f}, "
          f"CPU N=16 / N=1: {float(many['cpu_ms']) / float(one['cpu_ms']):.2f}")


SERVER = None


def start_server(build):
    global SERVER
    SERVER = subprocess.Popen([os.path.join(build, "bench", "page_server")], stdout=subprocess.PIPE)
    return int(SERVER.stdout.readline())


def main(build):
    port = start_server(build)
    with tempfile.TemporaryDirectory() as folder:
        print(f"1,000 pages, 30 % of them never answer (time-out {HANG_TIMEOUT_MS} ms):")
        dead = page_list(folder, "dead.txt", port, 1000, lambda page: "hang" if page % 10 < 3 else "ffa")
        one = measure(build, dead, 1, HANG_TIMEOUT_MS)
        many = measure(build, dead, 64, HANG_TIMEOUT_MS)
        line("N=1", one)
        line("N=64", many)
        print(f"  wall time N=1 / N=64: {float(one['wall_ms']) / float(many['wall_ms']):.1f}x")

        compare_hosts(build, folder, port, "10,000 distinct hosts, all answering at once:", "ffa")
        # On loopback a page that answers at once leaves nothing to wait for: both runs are the
        # run's own CPU. Hosts a few milliseconds away show what several at once are for.
        compare_hosts(build, folder, port, "10,000 distinct hosts, each answering after 2 ms:", "near")

        print(f"640 pages that each take {int(SLOW_SECONDS * 1000)} ms, N=64 (320 requests a second of work):")
        slow = page_list(folder, "slow.txt", port, 640, lambda page: "slow")
        waiting = measure(build, slow, 64)
        line("N=64", waiting)
        print(f"  CPU share of one core: {100 * float(waiting['cpu_ms']) / float(waiting['wall_ms']):.2f} %, "
              f"{1000 * float(waiting['cpu_ms']) / 640:.0f} us of CPU per page")

        print(f"64 pages that each take {int(WAIT_SECONDS * 1000)} ms, N=64: only waiting, between the "
              "last request sent and the first answer:")
        waits = page_list(folder, "wait.txt", port, 64, lambda page: "wait")
        quiet = measure(build, waits, 64)
        line("N=64", quiet)
        print(f"  CPU share of one core while all wait: "
              f"{100 * float(quiet['quiet_cpu_ms']) / float(quiet['quiet_ms']):.3f} %")

        print("20,000 requests, N=16: open sockets, before the run and at most in the first and last tenth:")
        many_pages = page_list(folder, "many.txt", port, 20000, lambda page: "ffa")
        line("N=16", measure(build, many_pages, 16, TIMEOUT_MS, "--count-sockets"))
    SERVER.terminate()
    SERVER.wait()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
