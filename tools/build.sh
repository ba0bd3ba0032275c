#!/usr/bin/env bash
# Configures and builds Trimscribe into build/ (after installing what is missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DTRIMSCRIBE_WERROR=ON >/dev/null
cmake --build "$root/build"
