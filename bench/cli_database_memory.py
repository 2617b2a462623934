#!/usr/bin/env python3
"""The most memory velocast-cli holds for the engine database's large inputs, each command in a
process of its own: the import of one address followed by 24 MiB of commas (24 million empty
entries), the import of two lists of 63 MiB of distinct addresses that share half of them, and
the diff of those two. Everything runs in a temporary HOME; nothing is contacted.
Usage: cli_database_memory.py BUILD_DIR (or the path of a velocast-cli) [COMMAS_MIB LIST_MIB]:
smaller sizes for a sanitizer build, which takes minutes over the full ones."""
import os
import subprocess
import sys
import tempfile

target = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
cli = target if os.path.isfile(target) else f"{target}/src/cli/velocast-cli"
MiB = 1024 * 1024
commas_mib = int(sys.argv[2]) if len(sys.argv) > 2 else 24
list_mib = int(sys.argv[3]) if len(sys.argv) > 3 else 63


def write_list(path, first, size):
    """Distinct addresses from number first on, one per line, until the file holds size bytes."""
    with open(path, "w", newline="") as out:
        written = 0
        entry = first
        while written < size - 100:
            line = f"http://ffa{entry}.example/cgi-bin/links/add.cgi?category=business\r\n"
            out.write(line)
            written += len(line)
            entry += 1
    return entry - first


def measure(env, label, arguments, input_size):
    with open(os.devnull, "w") as sink:
        child = subprocess.Popen([cli] + arguments, env=env, stdout=sink, stderr=subprocess.PIPE, text=True)
        _, status, usage = os.wait4(child.pid, 0)
        error = child.stderr.read().strip()
    peak = usage.ru_maxrss / 1024
    outcome = "ok" if os.waitstatus_to_exitcode(status) == 0 else f"exit {os.waitstatus_to_exitcode(status)}: {error}"
    print(f"{label:<44} peak {peak:7.1f} MiB  ({peak * MiB / input_size:4.1f}x the input)  {outcome}")


with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data")
    commas = f"{home}/commas.txt"
    with open(commas, "wb") as out:
        out.write(b"http://ffa.example/add.cgi" + b"," * (commas_mib * MiB))
    older = f"{home}/older.txt"
    newer = f"{home}/newer.txt"
    entries = write_list(older, 0, list_mib * MiB)
    write_list(newer, entries // 2, list_mib * MiB)

    measure(env, f"import: an address and {commas_mib} MiB of commas", ["database", "import", commas],
            os.path.getsize(commas))
    measure(env, f"import: {list_mib} MiB of distinct addresses", ["database", "import", older], os.path.getsize(older))
    measure(env, f"import: {list_mib} MiB, half of them new", ["database", "import", newer], os.path.getsize(newer))
    both = os.path.getsize(older) + os.path.getsize(newer)
    measure(env, f"diff of the two {list_mib} MiB lists (both counted)", ["database", "diff", "2", "3"], both)
