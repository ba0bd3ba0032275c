#!/bin/sh
# Runs a program for help2man and lays its --help out the way help2man reads
# it: "Usage:" capitalised, and a command's synopsis that the usage wraps onto
# further lines joined into one line, so the page shows it under the command.
# The program is run from PATH so that its usage names it as a user types it.
# Usage: help-for-man.sh DIRECTORY PROGRAM ARGUMENT...
directory=$1
program=$2
shift 2
PATH="$directory:$PATH" "$program" "$@" | awk '
  { sub(/^usage: /, "Usage: ") }
  # A wrapped synopsis: indented less than the description column and
  # starting with an option or an operand, after a command line.
  pending != "" && match($0, /^ +/) && RLENGTH > 2 && RLENGTH < 30 {
    pending = pending " " substr($0, RLENGTH + 1)
    next
  }
  pending != "" { print pending; pending = "" }
  /^  [a-z][a-z0-9-]* / && !/   / { pending = $0; next }
  { print }
  END { if (pending != "") print pending }
'
exit 0
