#!/usr/bin/env bash
# Builds everything and runs every test: the format and layering checks, the
# programs in a Release configuration (build-release/, compiled only, so that
# a warning or failure that only optimisation brings out is caught), the whole
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/, every test's time limit scaled by CMake), each fuzz target
# briefly (build-fuzz/, TRIMSCRIBE_FUZZ_SECONDS per target, 20 by default),
# and last the suite of the main build, so the run ends with CTest's summary.
# CTest runs the tests on every core (TRIMSCRIBE_TEST_JOBS to change).
#
# tools/test.sh --quick: the format and layering checks, the main build and
# its suite only, for daily work. The full run is the default and CI's.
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

bash "$root/tools/build.sh"
bash "$root/tools/check-format.sh"
bash "$root/tools/check-layers.sh"

if ! $quick; then
  echo "== release build of the programs (build-release) =="
  cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTRIMSCRIBE_WERROR=ON -DTRIMSCRIBE_BUILD_TESTS=OFF -DTRIMSCRIBE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-release"

  echo "== sanitizer build (build-asan) =="
  (
    source "$root/tools/sanitizer-env.sh"
    cmake -S "$root" -B "$root/build-asan" -G Ninja -DTRIMSCRIBE_SANITIZE=ON -DTRIMSCRIBE_WERROR=ON \
      -DTRIMSCRIBE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$root/build-asan"
    cd "$root/build-asan"
    # The screenshot test under Xvfb is left out here: libxkbcommon-x11, which
    # Qt's xcb platform loads, reads past a heap buffer in strndup while it
    # builds the keymap, before any code of ours runs. The same test binary's
    # offscreen tests do run under the sanitizers.
    ctest --output-on-failure -j"$jobs" -E '^ui_screenshot_xvfb'
  )

  echo "== fuzz targets =="
  bash "$root/fuzz/run.sh" "${TRIMSCRIBE_FUZZ_SECONDS:-20}"
fi

echo "== main build =="
cd "$root/build"
ctest --output-on-failure -j"$jobs"
