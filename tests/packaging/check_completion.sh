#!/usr/bin/env bash
# Completes trimscribe-cli command lines with the installed completion and
# the installed tool, in a folder of sample files, and compares the offers.
# Usage: check_completion.sh PREFIX
set -uo pipefail
prefix=$1
source /usr/share/bash-completion/bash_completion || exit 1
source "$prefix/share/bash-completion/completions/trimscribe-cli" || exit 1
PATH=$prefix/bin:$PATH

registered=$(complete -p trimscribe-cli)
if [[ $registered != "complete -F _trimscribe_cli trimscribe-cli" ]]; then
  echo "FAIL: complete -p trimscribe-cli gives: $registered"
  exit 1
fi

work=$(mktemp -d)
tools=$(mktemp -d)
trap 'rm -rf "$work" "$tools"' EXIT
cd "$work" || exit 1
touch a.MCM b.mcm c.KMC d.txt e.png f.svg g.KMR
mkdir folder

# What bash gives the function for a line typed up to its end.
offers() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=($line)
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _trimscribe_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ' -
}

failures=0
while IFS='|' read -r line expected; do
  [[ -z $line ]] && continue
  line=${line%"${line##*[! ]}"}  # the table's padding
  line=${line/%\\s/ }            # a trailing \s stands for a typed blank
  expected=${expected# }
  got=$(offers "$line")
  if [[ $got != "$expected" ]]; then
    echo "FAIL: [$line] offers [$got], expected [$expected]"
    failures=$((failures + 1))
  fi
done <<'CASES'
trimscribe-cli d                                  | derive digitize dump
trimscribe-cli --decimal , d                      | derive digitize dump
trimscribe-cli --v                                | --version
trimscribe-cli smooth --o                         | --octave
trimscribe-cli import-cal x --                    | --decimal --help --invert --minimum-phase --normalize --rate --thousands --version
trimscribe-cli smooth\s                           | a.MCM b.mcm folder
trimscribe-cli smooth a.MCM --octave 3\s          | --decimal --help --octave --thousands --version -V -h -o
trimscribe-cli export g.KMR -o\s                  | c.KMC folder
trimscribe-cli render a.MCM -o\s                  | e.png f.svg folder
trimscribe-cli render a.MCM --overlay\s           | a.MCM b.mcm c.KMC d.txt e.png f.svg folder g.KMR
trimscribe-cli dump\s                             | a.MCM b.mcm c.KMC d.txt e.png f.svg folder g.KMR
trimscribe-cli export-text a.MCM -o\s             | d.txt folder
trimscribe-cli derive --reference-calibration=g   | g.KMR
trimscribe-cli render a.MCM --size\s              |
trimscribe-cli import-cal x --rate=               |
trimscribe-cli smooth -- a\s                      |
trimscribe-cli smooth -- --o                      |
CASES

# A command and options the tool grows later complete without a change here:
# a stand-in tool whose usage has them.
cat >"$tools/trimscribe-cli" <<'TOOL'
#!/bin/sh
case "$1" in
minimum-phase)
  cat <<'USAGE'
Usage: trimscribe-cli minimum-phase IN.MCM [--start HZ]
                                    [--partial] -o OUT.MCM
Phase from level.
USAGE
  ;;
dump) echo "Usage: trimscribe-cli dump FILE" ;;
*)
  cat <<'USAGE'
Usage: trimscribe-cli COMMAND [FILE]... [OPTION]...

Commands:
  minimum-phase  phase from level
  dump           print every record's three values

Options for every command:
  -h, --help     display this help and exit
USAGE
  ;;
esac
TOOL
chmod +x "$tools/trimscribe-cli"
PATH=$tools:$PATH
while IFS='|' read -r line expected; do
  line=${line%"${line##*[! ]}"}
  line=${line/%\\s/ }
  expected=${expected# }
  got=$(offers "$line")
  if [[ $got != "$expected" ]]; then
    echo "FAIL: with a grown tool, [$line] offers [$got], expected [$expected]"
    failures=$((failures + 1))
  fi
done <<'CASES'
trimscribe-cli m                                  | minimum-phase
trimscribe-cli minimum-phase a.MCM --              | --help --partial --start
trimscribe-cli minimum-phase\s                     | a.MCM b.mcm folder
CASES

((failures == 0)) || exit 1
echo "completion offers what the tool's usage names"
