#!/usr/bin/env bash
# Configures and builds Trimscribe into build/ (after installing what is missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
# Line tables and function names (-g1), which a failing test's backtrace
# needs, at three quarters of the compile time of full debug information.
cmake -S "$root" -B "$root/build" -G Ninja -DTRIMSCRIBE_WERROR=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$root/build"
