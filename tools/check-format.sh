#!/usr/bin/env bash
# Fails when clang-format would change any C++ source of the project.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format check: clang-format is not installed (tools/setup.sh installs it)" >&2
  exit 1
fi
# In a git checkout, the sources git tracks or would (what .gitignore leaves);
# in an unpacked tree without git, every source outside the build folders.
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list=$(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
else
  list=$(find . \( -path './build*' -o -path ./.cache -o -path ./.git \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | LC_ALL=C sort)
fi
mapfile -t files <<<"$list"
if [ -z "$list" ]; then
  echo "format check: no C++ sources found under $root" >&2
  exit 1
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "format check: run 'clang-format -i' on the files above" >&2
  exit 1
fi
echo "format check: ${#files[@]} files formatted"
