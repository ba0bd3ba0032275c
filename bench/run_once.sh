#!/usr/bin/env bash
# Runs every benchmark once, as bench/run.sh does but without repeating,
# and checks that the CSV report holds a row for each: a benchmark that
# stops the run or the report (a counter the CSV reporter refuses, a crash)
# fails here instead of at the next measurement.
#   bench/run_once.sh BENCHMARK_BINARY SCRATCH_FOLDER
set -euo pipefail
binary=$1
scratch=$2
mkdir -p "$scratch"
csv=$scratch/once.csv
rm -f "$csv"
"$binary" --benchmark_min_time=0 --benchmark_out="$csv" --benchmark_out_format=csv \
  >"$scratch/once.log" 2>&1 || {
  tail -n 30 "$scratch/once.log" >&2
  echo "the benchmarks did not run to their end; see $scratch/once.log" >&2
  exit 1
}
missing=0
while IFS= read -r name; do
  if ! grep -q "^\"$name\"," "$csv"; then
    echo "no CSV row for $name" >&2
    missing=$((missing + 1))
  fi
done < <("$binary" --benchmark_list_tests=true 2>/dev/null)
[ "$missing" -eq 0 ] || exit 1
echo "every benchmark ran once and has its CSV row"
