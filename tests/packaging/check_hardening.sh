#!/usr/bin/env bash
# Checks that the packaged programs carry Debian's hardening: position-
# independent, read-only relocations bound at start, the stack protector and
# the checked libc calls (the *_chk functions _FORTIFY_SOURCE puts in).
# Usage: check_hardening.sh PACKAGE.deb
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$1" "$work/root"
status=0
for program in trimscribe trimscribe-cli; do
  binary="$work/root/usr/bin/$program"
  headers=$(readelf -W -h -l -d "$binary")
  symbols=$(readelf -W --dyn-syms "$binary")
  check() {
    if grep -Eq "$2" <<<"$3"; then
      echo "$program: $1"
    else
      echo "FAIL: $program: no $1"
      status=1
    fi
  }
  check "position independence" 'Type: +DYN' "$headers"
  check "read-only relocations" 'GNU_RELRO' "$headers"
  check "immediate binding" 'BIND_NOW|FLAGS_1.*NOW' "$headers"
  check "stack protector" '__stack_chk_fail' "$symbols"
  check "checked libc calls" '__[a-z_]+_chk(@|$| )' "$symbols"
done
exit $status
