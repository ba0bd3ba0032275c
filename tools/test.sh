#!/usr/bin/env bash
# Builds everything and runs every test. The format check comes first so the
# run ends with CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
bash "$root/tools/check-format.sh"
cd "$root/build"
ctest --output-on-failure --timeout 300
