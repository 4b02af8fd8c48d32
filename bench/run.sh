#!/usr/bin/env bash
# Installs what the benchmarks need (scripts/install-deps --bench), builds them in release mode
# and runs them: split_pass_bench, then noder_comparison (the same segment sets noded by GEOS and
# swept by CGAL, and the whole run of sweep_file, a small program that reads the segment file
# and runs CGAL's sweep), where GEOS or CGAL could be found (each part where its library is).
# Extra arguments go to both binaries (e.g. --benchmark_filter=split_fast,
# --benchmark_filter=geos_node or --benchmark_filter=cgal_); a binary none of whose benchmarks
# they select is not run. Results land in build-bench/results.json and
# build-bench/noder_results.json. Every benchmark of split_pass_bench runs five times (the report
# takes the fastest); the plain pass takes some seconds at 30,000 segments (7 to 9 s on the
# hatching, the fan and the bundle, and GEOS half a minute on each), so a whole run takes
# several minutes more than the five it took without those families. CGAL's part adds about
# two and a half minutes: its sweep five times and the sweep program's whole run 20 times on
# each family and size; compiling CGAL's headers adds half a minute to the first build.
#
# The report for the README, from those results:
#   bench/plot_results.py build-bench/results.json
# writes doc/benchmarks.md (the table) and doc/benchmarks.svg (the chart); --md PATH and
# --svg PATH write them elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERIDOT_BENCHMARKS=ON \
  -DMERIDOT_TESTS=OFF >/dev/null
targets=(split_pass_bench generate_input meridot)
if cmake --build build-bench --target help | grep -q '^noder_comparison:'; then
  targets+=(noder_comparison)
else
  echo "neither GEOS nor CGAL found: noder_comparison is not built" >&2
fi
cmake --build build-bench -j8 --target "${targets[@]}"

# Runs a benchmark binary with the extra arguments, its results to the given JSON file, unless
# they select none of its benchmarks.
run() {
  local binary=$1 out=$2
  shift 2
  local listed
  if ! listed=$("$binary" --benchmark_list_tests "$@" 2>/dev/null); then
    "$binary" --benchmark_list_tests "$@" >/dev/null # again, to show why
    return 1
  fi
  [ -n "$listed" ] || return 0
  "$binary" --benchmark_out="$out" --benchmark_out_format=json "$@"
}
run build-bench/bench/split_pass_bench build-bench/results.json "$@"
if [[ " ${targets[*]} " == *" noder_comparison "* ]]; then
  run build-bench/bench/noder_comparison build-bench/noder_results.json "$@"
fi
