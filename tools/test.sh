#!/usr/bin/env bash
# Installs what is missing (tools/setup.sh), then builds everything and runs
# every test, the cheapest and most telling first so that a fault stops the
# run early:
#
#   1. the format, layering and code map checks (seconds, no build needed);
#   2. the main build (build/) and its whole suite;
#   3. the programs in a Release configuration (build-release/, compiled
#      only), so that a warning that only full optimisation brings out is
#      caught;
#   4. one clang build with AddressSanitizer and UndefinedBehaviorSanitizer
#      and libFuzzer's coverage (build-sanitize/), which serves both the
#      suite under the sanitizers (every test's time limit scaled by CMake)
#      and the fuzz targets, each run for TRIMSCRIBE_FUZZ_SECONDS (20 by
#      default), as many at once as there are cores.
#
# The run stops at the first stage that fails and ends with every stage's
# outcome and time and the main suite's summary. CTest runs the tests on every
# core (TRIMSCRIBE_TEST_JOBS to change). Tests carry labels: unit (no display,
# seconds in all), gui (Qt's offscreen platform), ocr (Tesseract), xvfb (a real
# X server), packaging (install tree, Debian package, lintian) and slow; e.g.
# `ctest -L unit` in build/ for the quick loop.
#
# tools/test.sh --quick: the setup and stages 1 and 2 without the packaging
# and Xvfb tests, for daily work. The full run is the default and CI's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *)
    echo "usage: tools/test.sh [--quick]" >&2
    exit 2
    ;;
esac
jobs=${TRIMSCRIBE_TEST_JOBS:-$(nproc)}
# Tesseract runs OpenMP threads for each label it reads; with CTest already
# running a test per core they only fight over the cores (one axes test took
# 117 s that way instead of 3.5 s).
export OMP_THREAD_LIMIT=${OMP_THREAD_LIMIT:-1}
# OpenCV's image steps likewise: each batch-tool run would start a thread per
# core (the chart set took 41 s that way instead of 22 s). The results do not
# depend on it.
export OPENCV_FOR_THREADS_NUM=${OPENCV_FOR_THREADS_NUM:-1}
# The tests expect the system's messages and numbers in no particular
# language (a German desktop gave "47,5" and "Datei oder Verzeichnis nicht
# gefunden"); the tests of a locale's numbers set that locale themselves.
export LC_ALL=C.UTF-8
unset LANGUAGE

# Each stage's outcome, printed again at the end however the run ends.
stages=()
main_summary=""
stage_start=0
stage_name=""
begin() {
  stage_name=$1
  stage_start=$SECONDS
  echo "== $stage_name =="
}
passed() {
  stages+=("$(printf '%-46s passed  %4d s' "$stage_name" $((SECONDS - stage_start)))")
  stage_name=""
}
summary() {
  local status=$?
  [ -n "$stage_name" ] &&
    stages+=("$(printf '%-46s FAILED  %4d s' "$stage_name" $((SECONDS - stage_start)))")
  echo
  echo "== summary ($SECONDS s in all) =="
  printf '  %s\n' "${stages[@]}"
  if [ -n "$main_summary" ]; then
    echo
    echo "main suite:"
    printf '%s\n' "$main_summary"
  fi
  exit "$status"
}
trap summary EXIT

# run_suite LOG CTEST_ARGUMENTS...: the suite with its output kept in LOG, so
# that its closing lines can be repeated in the summary.
run_suite() {
  local log=$1
  shift
  mkdir -p "$(dirname "$log")"
  local status=0
  ctest --output-on-failure -j"$jobs" "$@" 2>&1 | tee "$log" || status=$?
  return "$status"
}
closing_lines() {
  sed -n '/tests passed, /,$p' "$1"
}

begin "missing packages and locales (tools/setup.sh)"
bash "$root/tools/setup.sh"
passed

begin "format, layering and code map checks"
bash "$root/tools/check-format.sh"
bash "$root/tools/check-layers.sh"
bash "$root/tools/check-code-map.sh"
passed

begin "main build (build)"
bash "$root/tools/build.sh"
passed

begin "main suite (build)"
cd "$root/build"
suite_log=$root/build/Testing/test-sh-suite.log
exclude=()
$quick && exclude=(-LE '^(packaging|xvfb)$')
suite_status=0
run_suite "$suite_log" "${exclude[@]}" || suite_status=$?
main_summary=$(closing_lines "$suite_log")
[ "$suite_status" -eq 0 ]
passed
$quick && exit 0

begin "release build of the programs (build-release)"
# Only what a user runs: the tests and benchmarks are not built with the
# release flags, and the programs' libraries are everything they compile.
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTRIMSCRIBE_WERROR=ON -DTRIMSCRIBE_BUILD_TESTS=OFF -DTRIMSCRIBE_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target trimscribe trimscribe-cli
passed

begin "sanitizer and fuzzing build (build-sanitize)"
sanitize=$root/build-sanitize
# -O1 with line tables only: what the sanitizers need for their checks and
# their stacks, at a fraction of the compile time of full debug information.
CC=clang CXX=clang++ cmake -S "$root" -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
  -DTRIMSCRIBE_FUZZ=ON -DTRIMSCRIBE_WERROR=ON -DTRIMSCRIBE_BUILD_BENCH=OFF >/dev/null
cmake --build "$sanitize"
passed

begin "suite under the sanitizers (build-sanitize)"
(
  source "$root/tools/sanitizer-env.sh"
  cd "$sanitize"
  # The screenshot test under Xvfb is left out here: libxkbcommon-x11, which
  # Qt's xcb platform loads, reads past a heap buffer in strndup while it
  # builds the keymap, before any code of ours runs. The same test binary's
  # offscreen tests do run under the sanitizers.
  run_suite "$sanitize/Testing/test-sh-suite.log" -LE '^xvfb$'
)
passed

begin "fuzz targets (build-sanitize)"
TRIMSCRIBE_FUZZ_BUILD=$sanitize TRIMSCRIBE_FUZZ_JOBS=$jobs \
  bash "$root/fuzz/run.sh" "${TRIMSCRIBE_FUZZ_SECONDS:-20}"
passed
