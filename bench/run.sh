#!/usr/bin/env bash
# Runs the benchmark program and prints one table: for each operation, our
# time, each peer's time, and the ratio ours / peer (below 1.0 we are faster),
# then the targets and whether this run meets them.
#
#   bash bench/run.sh <build dir> [more Google Benchmark flags]
#
# The raw results stay in <build dir>/bench/results.json, the program's own
# console output in <build dir>/bench/console.txt. Five repetitions of 0.1 s
# each, interleaved at random so that no variant always runs first, keep the
# whole run within a few minutes on two cores; the table uses the medians.
set -euo pipefail

build=${1:?usage: bench/run.sh <build dir> [benchmark flags]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
binary=$build/bench/vesk_bench
results=$build/bench/results.json
console=$build/bench/console.txt

echo "running $binary (several minutes: the sorts and the map run a million elements)"
if ! "$binary" \
  --benchmark_out="$results" --benchmark_out_format=json \
  --benchmark_repetitions=5 --benchmark_min_time=0.1 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  "$@" >"$console" 2>&1; then
  cat "$console" >&2
  echo "the benchmark program failed" >&2
  exit 1
fi
python3 "$here/report.py" "$results"
