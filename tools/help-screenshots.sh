#!/usr/bin/env bash
# Makes the help's pictures of the program's windows from the program as
# built, on a virtual X server: help/NAME.png at scale 1 and help/NAME@2x.png
# at scale 2, which the help window and browsers take on a high-density
# screen. Run it again whenever a window pictured in the help changes, and
# commit the pictures with the help.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
command -v xvfb-run >/dev/null || { echo "help-screenshots: xvfb-run is missing (tools/setup.sh)" >&2; exit 1; }
for scale in 1 2; do
  xvfb-run -a -s "-screen 0 2560x1600x24" \
    env QT_QPA_PLATFORM=xcb TRIMSCRIBE_TEST_SCALE_FACTOR="$scale" OMP_THREAD_LIMIT=1 \
    TRIMSCRIBE_HELP_SHOTS="$root/help" \
    "$root/build/tests/ui/ui_tests" --gtest_filter='HelpScreenshot.*:*.HelpScreenshot' \
    --gtest_brief=1
done
ls -1 "$root"/help/*.png
