#!/usr/bin/env bash
# Runs two builds of the batch tool over every fixture (tests/data and the
# fuzz corpora) with every subcommand, and compares what each printed, its exit
# code and every file it wrote, byte for byte. For refactors that must not
# change behaviour:
#
#   tools/compare-cli.sh OLD/trimscribe-cli NEW/trimscribe-cli
#
# Each case runs in a folder of its own under the same relative names, so
# messages that name a file read the same for both. Exits 1 on any difference
# and lists the cases that differ; COMPARE_KEEP=1 keeps the scratch folder.
# The one line that differs between any two runs, the date in a text export's
# header, is blanked in both.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: tools/compare-cli.sh OLD_CLI NEW_CLI" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
scratch=$(mktemp -d)
[ "${COMPARE_KEEP:-}" = 1 ] || trap 'rm -rf "$scratch"' EXIT

# The fixtures, copied under short relative names: in/<n>.<ext>.
mkdir -p "$scratch/in"
fixtures=()
while IFS= read -r file; do
  name=in/$(printf '%03d' ${#fixtures[@]})_$(basename "$file")
  cp "$file" "$scratch/$name"
  fixtures+=("$name")
done < <(find "$root/tests/data" "$root/fuzz/corpus" -type f | LC_ALL=C sort)

# One case a line: the arguments, separated by tabs.
cases=$scratch/cases
{
  printf '%s\n' '--help' '--version' '' 'no-such-command' 'new -o out/a.mcm'
  for rate in 24000 44100 48000 12345; do printf 'new\t--rate\t%s\t-o\tout/a.mcm\n' "$rate"; done
  for f in "${fixtures[@]}"; do
    printf 'dump\t%s\n' "$f"
    printf 'export\t%s\t-o\tout/a.kmc\n' "$f"
    printf 'import-text\t%s\t-o\tout/a.mcm\n' "$f"
    printf 'import-cal\t%s\t-o\tout/a.mcm\n' "$f"
    printf 'import-cal\t%s\t--invert\t--normalize\t1000\t--rate\t44100\t-o\tout/a.mcm\n' "$f"
    printf 'import-cal\t%s\t--minimum-phase\t-o\tout/a.mcm\n' "$f"
    printf 'export-text\t%s\t-o\tout/a.txt\n' "$f"
    printf 'add\t%s\t--frequency\t1000\t--level\t1.5\t--phase\t-20\t-o\tout/a.mcm\n' "$f"
    printf 'remove\t%s\t--index\t1\t-o\tout/a.mcm\n' "$f"
    printf 'smooth\t%s\t--octave\t3\t-o\tout/a.mcm\n' "$f"
    printf 'normalize\t%s\t--at\t1000\t-o\tout/a.mcm\n' "$f"
    printf 'minimum-phase\t%s\t-o\tout/a.mcm\n' "$f"
    printf 'derive\t--reference-measurement\t%s\t--test-measurement\t%s\t--reference-calibration\t%s\t--smooth\t6\t-o\tout/a.mcm\n' "$f" "$f" "$f"
    printf 'render\t%s\t-o\tout/a.svg\n' "$f"
    printf 'render\t%s\t--overlay\t%s\t--size\t640x360\t--range\t10\t--style\tprint\t--title\tT\t-o\tout/a.png\n' "$f" "$f"
    case "$f" in
      *.png | *.jpg | *.gif | *.svg | *.bmp | in/*_image/* | *image*)
        printf 'digitize\t%s\t--auto-axes\t-o\tout/a.mcm\n' "$f"
        printf 'digitize\t%s\t--point\t10,10=20,10\t--point\t300,10=20000,10\t--point\t150,200=1000,-10\t--partial\t-o\tout/a.mcm\n' "$f"
        ;;
    esac
  done
  # The chart fixtures with their own reference points.
  for list in "$root"/tests/data/charts/references_*.txt; do
    while read -r image a b c; do
      f=$(printf '%s\n' "${fixtures[@]}" | grep "_$image\$" | head -n 1)
      [ -n "$f" ] || continue
      printf 'digitize\t%s\t--point\t%s\t--point\t%s\t--point\t%s\t-o\tout/a.mcm\n' "$f" "$a" "$b" "$c"
      printf 'digitize\t%s\t--point\t%s\t--point\t%s\t--point\t%s\t--color\t0000ff\t--tolerance\t60\t-o\tout/a.mcm\n' "$f" "$a" "$b" "$c"
    done <"$list"
  done
} >"$cases"

# run_all BINARY RESULTS: each case in scratch/work/<n>, results in RESULTS/<n>.
run_all() {
  local binary=$1 results=$2
  mkdir -p "$results"
  local n=0
  while IFS= read -r line; do
    n=$((n + 1))
    printf '%s\t%s\t%s\t%s\n' "$n" "$binary" "$results" "$line"
  done <"$cases" | xargs -d '\n' -P "$(nproc)" -n 1 bash -c '
    IFS=$'"'"'\t'"'"' read -r -a words <<<"$1"
    n=${words[0]} binary=${words[1]} results=${words[2]}
    args=("${words[@]:3}")
    work=$0/work/$(basename "$results")/$n
    mkdir -p "$work/out" && ln -s "$0/in" "$work/in"
    cd "$work"
    set +e
    LC_ALL=C QT_QPA_PLATFORM=offscreen "$binary" "${args[@]}" >stdout 2>stderr </dev/null
    echo $? >rc
    mkdir -p "$results/$n"
    mv stdout stderr rc "$results/$n/"
    printf "%s\n" "${args[*]}" >"$results/$n/args"
    # A text export carries the time it was written.
    find out -name "*.txt" -exec sed -i "s/^\\* Date: .*/* Date: (when written)/" {} +
    cp -r out "$results/$n/"
  ' "$scratch"
}

run_all "$old" "$scratch/old"
run_all "$new" "$scratch/new"
count=$(wc -l <"$cases")
if diff -r -q "$scratch/old" "$scratch/new" >"$scratch/differences"; then
  echo "compare-cli: $count cases, outputs, exit codes and files identical"
else
  echo "compare-cli: differences in $count cases:" >&2
  sed -n 's|.*/old/\([0-9]*\)/.*|\1|p' "$scratch/differences" | sort -un | while read -r n; do
    echo "  case $n: $(cat "$scratch/old/$n/args")" >&2
  done
  head -n 40 "$scratch/differences" >&2
  exit 1
fi
