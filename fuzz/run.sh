#!/usr/bin/env bash
# Runs each fuzz target for the given number of seconds, as many at once as
# there are cores (TRIMSCRIBE_FUZZ_JOBS to change):
# fuzz/run.sh [seconds per target, default 60] [target...]
#
# The targets are clang and libFuzzer binaries (plus ASan and UBSan). By
# default they are configured and built in build-fuzz/; TRIMSCRIBE_FUZZ_BUILD
# names a build already configured with -DTRIMSCRIBE_FUZZ=ON instead (the
# test command passes its sanitizer build, which also holds the tests).
#
# New inputs go to <build>/scratch/<target>, listed first so libFuzzer writes
# there and the committed corpus in fuzz/corpus/<target> stays as it is. A
# finding is saved in <build>/findings/<target>/; to keep it as a regression
# case, copy it into fuzz/corpus/<target>/ once it is fixed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(metafile connection_text registry numbers calibration_file curve_file image document)
parallel=${TRIMSCRIBE_FUZZ_JOBS:-$(nproc)}

if [ -n "${TRIMSCRIBE_FUZZ_BUILD:-}" ]; then
  build=$TRIMSCRIBE_FUZZ_BUILD
else
  build=$root/build-fuzz
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTRIMSCRIBE_FUZZ=ON -DTRIMSCRIBE_WERROR=ON -DTRIMSCRIBE_BUILD_TESTS=OFF \
    -DTRIMSCRIBE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target trimscribe_fuzz_targets

# fuzz_one TARGET: runs it, writes its outcome line to <build>/logs/TARGET.result.
fuzz_one() {
  local target=$1
  local scratch=$build/scratch/$target findings=$build/findings/$target
  local log=$build/logs/$target.log result=$build/logs/$target.result
  mkdir -p "$scratch" "$findings" "$(dirname "$log")"
  # Image seeds (a decompression bomb per format) are larger than text ones.
  local max_len=16384
  [ "$target" = image ] && max_len=262144
  [ "$target" = document ] && max_len=131072
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len"
                 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  if "$build/fuzz/fuzz_$target" "${options[@]}" "$scratch" "$root/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    local runs rate
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz: $target passed: $runs runs, $rate runs/s" >"$result"
  else
    echo "FAILED" >"$result"
  fi
}

echo "fuzz: ${#targets[@]} targets for ${seconds} s each, $parallel at a time"
rm -f "$build"/logs/*.result
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
  result=$(cat "$build/logs/$target.result" 2>/dev/null || echo FAILED)
  if [ "$result" = FAILED ]; then
    echo "fuzz: $target FAILED; see $build/logs/$target.log and $build/findings/$target" >&2
    tail -n 30 "$build/logs/$target.log" >&2 || true
    failed+=("$target")
  else
    echo "$result"
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
