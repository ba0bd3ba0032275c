#!/usr/bin/env bash
# Builds Trimscribe and starts the editor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Start Trimscribe from a desktop session, or under a virtual one:" >&2
  echo "  xvfb-run -s '-screen 0 1280x1024x24' $root/build/app/trimscribe" >&2
  exit 1
fi
exec "$root/build/app/trimscribe"
