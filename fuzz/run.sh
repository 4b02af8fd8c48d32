#!/usr/bin/env bash
# Builds the libFuzzer targets and runs them, each from its seeds with its limits.
#   fuzz/run.sh --runs N [TARGET...]        N executions each, on a throw-away corpus (CI)
#   fuzz/run.sh --seconds S [TARGET...]     S seconds each, the corpus kept in
#                                           BUILD/corpus/TARGET for the next run
#   --jobs J                                J processes for each target (libFuzzer's -fork)
# Without TARGET: all of them. The build directory is build-fuzz, or $MERIDOT_FUZZ_BUILD; it
# needs clang++ (scripts/install-deps --fuzz). A finding stops the run with libFuzzer's report;
# the input that shows it is in BUILD/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${MERIDOT_FUZZ_BUILD:-build-fuzz}
runs="" seconds="" jobs=1 targets=()
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -*) echo "usage: $0 (--runs N | --seconds S) [--jobs J] [TARGET...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [[ -z "$runs" && -z "$seconds" ]]; then
  echo "$0: give --runs N or --seconds S" >&2
  exit 2
fi
((${#targets[@]})) || targets=(parse_number_fuzz number_text_fuzz segment_reader_fuzz whole_run_fuzz
                                split_pass_fuzz)

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMERIDOT_FUZZ=ON -DMERIDOT_TESTS=OFF -DMERIDOT_WERROR="${MERIDOT_WERROR:-OFF}" >/dev/null
cmake --build "$build" --target "${targets[@]}"

# Each target's seeds and limits: the longest input, and the time one input may take (a table
# that cascades to the capacity takes seconds under the sanitizers).
options() {
  case "$1" in
    parse_number_fuzz) echo "fuzz/seeds-$1 -dict=fuzz/number.dict -max_len=320 -timeout=10" ;;
    number_text_fuzz) echo "fuzz/seeds-$1 -max_len=64 -timeout=10" ;;
    segment_reader_fuzz) echo "fuzz/seeds-$1 -dict=fuzz/number.dict -max_len=4096 -timeout=20" ;;
    whole_run_fuzz) echo "fuzz/seeds-$1 -dict=fuzz/number.dict -max_len=4096 -timeout=60" ;;
    # Up to 64 segments in 8 copies; a short run keeps to 8, a few hundred runs a second.
    split_pass_fuzz) echo "fuzz/seeds -max_len=$([[ -n "$runs" ]] && echo 140 || echo 1036) -timeout=60" ;;
    *) echo "$0: no target $1" >&2; return 1 ;;
  esac
}

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  opts=$(options "$target")
  if [[ -n "$runs" ]]; then
    corpus=$(mktemp -d)
    limit=(-runs="$runs")
  else
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    limit=(-max_total_time="$seconds")
  fi
  parallel=()
  ((jobs > 1)) && parallel=(-fork="$jobs")
  echo "== $target ${limit[*]} ${parallel[*]}"
  # shellcheck disable=SC2086
  "$build/fuzz/$target" "$corpus" $opts "${limit[@]}" "${parallel[@]}" \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 2>"$build/$target.log" ||
    { tail -n 60 "$build/$target.log"; echo "$target: FAILED (log: $build/$target.log)"; exit 1; }
  # A run in several processes (-fork) prints neither line nor the stats: nothing to show.
  { grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|stat::peak_rss" \
    "$build/$target.log" || true; } | sed "s/^/  /"
  [[ -n "$runs" ]] && rm -rf "$corpus"
done
echo "fuzz: ${#targets[@]} targets ran, no finding"
