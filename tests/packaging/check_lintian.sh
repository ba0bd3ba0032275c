#!/usr/bin/env bash
# Runs lintian on the package: any error or warning fails. Tags the package
# means to carry are overridden, each with its reason, in
# packaging/lintian-overrides, which the package installs.
# Usage: check_lintian.sh PACKAGE_DIRECTORY
set -uo pipefail
debs=("$1"/trimscribe_*.deb)
output=$(lintian --no-cfg --fail-on error,warning "${debs[@]}" 2>&1)
status=$?
output=$(grep -v '^running with root privileges' <<<"$output")
echo "$output"
if ((status != 0)) || grep -q '^[EW]: ' <<<"$output"; then
  echo "FAIL: lintian reports errors or warnings"
  exit 1
fi
echo "lintian: no errors, no warnings"
