#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; extra arguments go to the benchmark
# binary (e.g. --benchmark_filter=split_fast). Results also land in build-bench/results.json.
# The plain pass takes some seconds at 30,000 segments; a whole run takes a few minutes.
#
# The report for the README, from those results:
#   bench/plot_results.py build-bench/results.json
# writes doc/benchmarks.md (the table) and doc/benchmarks.svg (the chart).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERIDOT_BENCHMARKS=ON \
  -DMERIDOT_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target split_pass_bench generate_input meridot
exec build-bench/bench/split_pass_bench --benchmark_out=build-bench/results.json \
  --benchmark_out_format=json "$@"
