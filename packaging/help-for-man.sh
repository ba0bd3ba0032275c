#!/bin/sh
# Runs the batch tool for help2man and lays its help out the way help2man
# reads it: the tool's --help, then a section with each command's own --help,
# its synopsis joined into one line under the command's name and its options
# as option rows; the bug-report line last. The editor's help passes through.
# The program is run from PATH so that its usage names it as a user types it.
# Usage: help-for-man.sh DIRECTORY PROGRAM ARGUMENT...
directory=$1
program=$2
shift 2
PATH="$directory:$PATH"
if [ "$program" != trimscribe-cli ] || [ "$*" != --help ]; then
  "$program" "$@"
  exit 0
fi
help=$("$program" --help)
printf '%s\n' "$help" | grep -v '^Report bugs'
printf '\n*Commands in detail*\n'
for command in $(printf '%s\n' "$help" | awk '/^Commands:$/ { in_list = 1; next }
                                             in_list && /^$/ { exit }
                                             in_list && /^  [a-z]/ { print $1 }'); do
  printf '\n%s:\n' "$command"
  "$program" "$command" --help | awk '
    NR == 1 { sub(/^Usage: /, ""); synopsis = $0; next }
    synopsis != "" && /^ / { sub(/^ +/, ""); synopsis = synopsis " " $0; next }
    synopsis != "" { print "  " synopsis; synopsis = "" }
    /^Options:$/ || /^Every command also takes/ { next }
    /^.trimscribe-cli --help.\.$/ { next }
    { print }
  '
done
printf '\n%s\n' "$help" | grep '^Report bugs'
exit 0
