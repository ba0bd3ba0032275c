#!/usr/bin/env bash
# Builds and runs the benchmarks: bench/run.sh [Google Benchmark options]
# Each benchmark runs 10 times (REPETITIONS to change); the summary at the end
# gives each one's median and, for chart repaints, the median as a multiple
# of the plain fill of the same image. Not part of the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DTRIMSCRIBE_WERROR=ON >/dev/null
cmake --build "$root/build" --target trimscribe_bench
results=$root/build/bench/results.csv
"$root/build/bench/trimscribe_bench" --benchmark_repetitions="${REPETITIONS:-10}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$results" \
  --benchmark_out_format=csv "$@"

echo
echo "Medians (real time):"
# CSV rows: "name",iterations,real_time,cpu_time,time_unit,...
awk -F, '
  function us(value, unit) {
    if (unit == "ns") return value / 1000
    if (unit == "ms") return value * 1000
    if (unit == "s") return value * 1000000
    return value
  }
  /_median"/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    order[++count] = name; time[name] = us($3, $5)
    if (name ~ /^BM_PlainFill\//) {
      size = name; sub(/^BM_PlainFill\//, "", size); fill[size] = time[name]
    }
  }
  END {
    for (i = 1; i <= count; ++i) {
      name = order[i]; ratio = ""
      if (name ~ /^BM_RepaintChart/) {
        size = name; sub(/^[^\/]*\//, "", size); sub(/\/points:.*/, "", size)
        if (size in fill) ratio = sprintf("%6.1f x fill", time[name] / fill[size])
      }
      printf "  %-55s %12.1f us  %s\n", name, time[name], ratio
    }
  }' "$results"
