#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (plus ASan and UBSan) into
# build-fuzz/ and runs each for the given number of seconds, one after
# another: fuzz/run.sh [seconds per target, default 60] [target...]
#
# New inputs go to build-fuzz/scratch/<target>, listed first so libFuzzer
# writes there and the committed corpus in fuzz/corpus/<target> stays as it
# is. A finding is saved in build-fuzz/findings/<target>/; to keep it as a
# regression case, copy it into fuzz/corpus/<target>/ once it is fixed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(metafile connection_text registry numbers calibration_file curve_file image document)
build=${TRIMSCRIBE_FUZZ_BUILD:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRIMSCRIBE_FUZZ=ON -DTRIMSCRIBE_WERROR=ON -DTRIMSCRIBE_BUILD_TESTS=OFF -DTRIMSCRIBE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target trimscribe_fuzz_targets

failed=()
for target in "${targets[@]}"; do
  scratch=$build/scratch/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  mkdir -p "$scratch" "$findings" "$(dirname "$log")"
  # Image seeds (a decompression bomb per format) are larger than text ones.
  max_len=16384
  [ "$target" = image ] && max_len=262144
  [ "$target" = document ] && max_len=131072
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len"
           -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  echo "fuzz: $target for ${seconds} s"
  if "$build/fuzz/fuzz_$target" "${options[@]}" "$scratch" "$root/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz: $target passed: $runs runs, $rate runs/s"
  else
    echo "fuzz: $target FAILED; see $log and $findings" >&2
    tail -n 30 "$log" >&2
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
