#!/usr/bin/env bash
# Renders the installed manual pages with man -l and checks that groff has
# nothing to say, that the hand-written sections are there and that the batch
# tool's page lists every command its --help lists (the page is made from the
# help, so a stale page shows up here).
# Usage: check_man_pages.sh PREFIX VERSION
set -euo pipefail
prefix=$1
version=$2
export LC_ALL=C.UTF-8 MANWIDTH=100 MAN_KEEP_FORMATTING=
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for program in trimscribe trimscribe-cli; do
  page=$prefix/share/man/man1/$program.1.gz
  if ! text=$(man --warnings -l "$page" 2>"$page.err" | col -bx); then
    fail "man -l $page failed: $(cat "$page.err")"
    continue
  fi
  [[ -s $page.err ]] && fail "$program.1: groff warns: $(cat "$page.err")"
  rm -f "$page.err"
  for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    grep -qx "$heading" <<<"$text" || fail "$program.1 has no $heading section"
  done
  grep -q "^ *$program - " <<<"$text" || fail "$program.1 does not name $program"
  grep -q "^$program $version " <<<"$text" || fail "$program.1 is not of version $version"
done

help=$("$prefix/bin/trimscribe-cli" --help)
page=$(man -l "$prefix/share/man/man1/trimscribe-cli.1.gz" 2>/dev/null | col -bx)
for command in $(awk '/^[A-Za-z ]+:$/ { section = $0 } section == "Commands:" && /^  [a-z]/ { print $1 }' <<<"$help"); do
  grep -qE "^ +$command( |$)" <<<"$page" || fail "trimscribe-cli.1 does not list the command $command"
done

((failures == 0)) || exit 1
echo "both manual pages render without warnings"
