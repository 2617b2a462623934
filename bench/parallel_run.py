#!/usr/bin/env python3
"""Several pages at once against one at a time, over the same lists, on loopback only.

Asyncio servers on 127.0.0.1 play every FFA page: a path under /hang/ takes the connection and
the request and never answers, one under /slow/ answers after 200 ms, one under /wait/ after
2 s, any other answers at once. One server process per core shares the listening socket, so
that the pages, not one Python thread, keep up with the run (10,000 different sites would
never be one thread either). Each page has a host name of its own below "localhost", which is
this machine, so the rule of one request per host at a time never holds a run back here.
`parallel_run` (built beside this script) makes the run and prints its figures.
"""
import asyncio
import multiprocessing
import os
import socket
import sys
import tempfile

ANSWER = b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nok\n"
SLOW_SECONDS = 0.2
WAIT_SECONDS = 2.0
HANG_TIMEOUT_MS = 100
# For the lists where every page answers: far more than any answer takes.
TIMEOUT_MS = 10000


async def serve_page(reader, writer):
    try:
        head = await reader.readuntil(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":", 1)[1])
        if length:
            await reader.readexactly(length)
        path = head.split(b" ", 2)[1]
        if path.startswith(b"/hang/"):
            # Until the client gives up and closes.
            await reader.read()
            return
        if path.startswith(b"/slow/"):
            await asyncio.sleep(SLOW_SECONDS)
        if path.startswith(b"/wait/"):
            await asyncio.sleep(WAIT_SECONDS)
        writer.write(ANSWER)
        await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    finally:
        writer.close()


def page_list(folder, name, port, count, kind_of):
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        for page in range(count):
            out.write(f"http://p{page}.localhost:{port}/{kind_of(page)}/{page}/links.cgi\n")
    return path


async def measure(build, pages, connections, timeout_ms=TIMEOUT_MS, *extra):
    program = os.path.join(build, "bench", "parallel_run")
    child = await asyncio.create_subprocess_exec(program, pages, str(connections), str(timeout_ms), *extra,
                                                 stdout=asyncio.subprocess.PIPE)
    out, _ = await child.communicate()
    if child.returncode != 0:
        raise RuntimeError(f"parallel_run ended with {child.returncode}")
    return dict(field.split("=") for field in out.decode().split())


def line(label, figures):
    shown = ", ".join(f"{name} {value}" for name, value in figures.items())
    print(f"  {label:>6}: {shown}", flush=True)


def serve_pages(listening):
    async def serve():
        server = await asyncio.start_server(serve_page, sock=listening)
        async with server:
            await server.serve_forever()
    asyncio.run(serve())


def start_servers():
    listening = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listening.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listening.bind(("127.0.0.1", 0))
    listening.listen(1024)
    listening.setblocking(False)
    context = multiprocessing.get_context("fork")
    servers = [context.Process(target=serve_pages, args=(listening,), daemon=True)
               for _ in range(os.cpu_count() or 1)]
    for server in servers:
        server.start()
    return listening.getsockname()[1], servers


async def main(build):
    port, servers = start_servers()
    with tempfile.TemporaryDirectory() as folder:
        print(f"1,000 pages, 30 % of them never answer (time-out {HANG_TIMEOUT_MS} ms):")
        dead = page_list(folder, "dead.txt", port, 1000, lambda page: "hang" if page % 10 < 3 else "ffa")
        one = await measure(build, dead, 1, HANG_TIMEOUT_MS)
        many = await measure(build, dead, 64, HANG_TIMEOUT_MS)
        line("N=1", one)
        line("N=64", many)
        print(f"  wall time N=1 / N=64: {float(one['wall_ms']) / float(many['wall_ms']):.1f}x")

        print("10,000 distinct hosts, all answering at once:")
        live = page_list(folder, "live.txt", port, 10000, lambda page: "ffa")
        one = await measure(build, live, 1)
        many = await measure(build, live, 16)
        line("N=1", one)
        line("N=16", many)
        print(f"  wall N=16 / N=1: {float(many['wall_ms']) / float(one['wall_ms']):.2f}, "
              f"CPU N=16 / N=1: {float(many['cpu_ms']) / float(one['cpu_ms']):.2f}")

        print(f"640 pages that each take {int(SLOW_SECONDS * 1000)} ms, N=64 (320 requests a second of work):")
        slow = page_list(folder, "slow.txt", port, 640, lambda page: "slow")
        waiting = await measure(build, slow, 64)
        line("N=64", waiting)
        print(f"  CPU share of one core: {100 * float(waiting['cpu_ms']) / float(waiting['wall_ms']):.2f} %, "
              f"{1000 * float(waiting['cpu_ms']) / 640:.0f} us of CPU per page")

        print(f"64 pages that each take {int(WAIT_SECONDS * 1000)} ms, N=64: only waiting, between the "
              "last request sent and the first answer:")
        waits = page_list(folder, "wait.txt", port, 64, lambda page: "wait")
        quiet = await measure(build, waits, 64)
        line("N=64", quiet)
        print(f"  CPU share of one core while all wait: "
              f"{100 * float(quiet['quiet_cpu_ms']) / float(quiet['quiet_ms']):.3f} %")

        print("20,000 requests, N=16: open sockets, before the run and at most in the first and last tenth:")
        many_pages = page_list(folder, "many.txt", port, 20000, lambda page: "ffa")
        line("N=16", await measure(build, many_pages, 16, TIMEOUT_MS, "--count-sockets"))
    for server in servers:
        server.terminate()
        server.join()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1] if len(sys.argv) > 1 else "build-bench"))
