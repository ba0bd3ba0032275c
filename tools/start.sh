#!/usr/bin/env bash
# Builds the editor and the batch tool (and only what they need), says where
# each is, and starts the editor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DTRIMSCRIBE_WERROR=ON >/dev/null
cmake --build "$root/build" --target trimscribe trimscribe-cli
echo "The editor:     $root/build/app/trimscribe"
echo "The batch tool: $root/build/cli/trimscribe-cli"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Start Trimscribe from a desktop session, or under a virtual one:" >&2
  # Quoted for the shell, so that it can be pasted from a folder with blanks.
  printf "  xvfb-run -s '-screen 0 1280x1024x24' %q\n" "$root/build/app/trimscribe" >&2
  exit 1
fi
exec "$root/build/app/trimscribe"
