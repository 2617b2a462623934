#!/usr/bin/env bash
# Runs every benchmark of a build made with VELOCAST_BENCHMARKS=ON and prints its figures.
set -euo pipefail
build=${1:-build-bench}

shopt -s nullglob
benchmarks=("$build"/bench/velocast_bench_*)
if [[ ${#benchmarks[@]} -eq 0 ]]; then
  echo "make bench: no benchmarks in $build/bench; configure with -DVELOCAST_BENCHMARKS=ON" >&2
  exit 1
fi
status=0
for benchmark in "${benchmarks[@]}"; do
  [[ -f "$benchmark" && -x "$benchmark" ]] || continue
  echo "== $(basename "$benchmark")"
  "$benchmark" || status=1
done
echo "== velocast-cli over a million pages"
python3 "$(dirname "$0")/../bench/cli_large_database.py" "$build" || status=1
echo "== velocast-cli: memory of engine database import and diff"
python3 "$(dirname "$0")/../bench/cli_database_memory.py" "$build" || status=1
echo "== CPU while waiting (window, velocast-cli, ffa_phase)"
python3 "$(dirname "$0")/../bench/wait_cpu.py" "$build" || status=1
echo "== velocast-cli indexnow submit: peak memory against its input"
python3 "$(dirname "$0")/../bench/cli_indexnow_memory.py" "$build" || status=1
echo "== velocast-cli ping: hostile answers against accepting ones"
python3 "$(dirname "$0")/../bench/cli_ping_memory.py" "$build" || status=1
echo "== several pages at once (parallel_run)"
python3 "$(dirname "$0")/../bench/parallel_run.py" "$build" || status=1
echo "== ffa_phase"
"$(dirname "$0")/../bench/ffa_phase.sh" "$build" || status=1
exit $status
