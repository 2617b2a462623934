#!/usr/bin/env bash
# Runs one fuzz target for a bounded time: first over its seed corpus and what earlier runs
# found, then on new inputs. A crashing input is saved in WORK/artifacts; copy it into the
# seed corpus once the fault is fixed, so that every later run tries it again.
# Usage: run-fuzzer.sh TARGET SECONDS SEEDS WORK  (VELOCAST_FUZZ_SECONDS overrides SECONDS)
set -euo pipefail
target=$1
seconds=${VELOCAST_FUZZ_SECONDS:-$2}
seeds=$3
work=$4

mkdir -p "$work/corpus" "$work/artifacts"
exec "$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
