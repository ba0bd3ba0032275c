#!/usr/bin/env bash
# Fails when clang-format would change any C++ source of the project.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format check: run 'clang-format -i' on the files above" >&2
  exit 1
fi
echo "format check: ${#files[@]} files formatted"
