#!/usr/bin/env bash
# Fails when a source file is not named in the README's code map, so the map
# stays true as files come and go: tools/check-code-map.sh [source root]
#
# The map is the README's "### Code map" section. Each folder has one list
# item that starts with the folder's name in backticks ("- `editor/` ..."),
# and every .cpp and .h file of that folder is named in that item, by its
# name ("`curve_commands.cpp`"), or together with its header as
# "`curve_commands.h/.cpp`". The folders checked are the program's layers and
# bench/ and fuzz/; tests/ mirrors the layers and is described as a whole.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
folders=(model platform chart files digitize editor render ui app cli bench fuzz)

# The map's items as "folder<TAB>text of the whole item", one a line.
items=$(awk '
  /^### Code map/ { inside = 1; next }
  inside && /^#/ { inside = 0 }
  !inside { next }
  /^- `[a-z_\/]+\/`/ {
    if (folder != "") print folder "\t" text
    folder = $0; sub(/^- `/, "", folder); sub(/\/`.*/, "", folder)
    text = $0; next
  }
  /^- / || /^$/ { if (folder != "") print folder "\t" text; folder = ""; text = ""; next }
  folder != "" { text = text " " $0 }
  END { if (folder != "") print folder "\t" text }
' README.md)
if [ -z "$items" ]; then
  echo "code map: README.md has no \"### Code map\" section with a \"- \`folder/\`\" item" >&2
  exit 1
fi

missing=()
for folder in "${folders[@]}"; do
  [ -d "$folder" ] || continue
  text=$(printf '%s\n' "$items" | awk -F'\t' -v f="$folder" '$1 == f { print $2 }')
  while IFS= read -r file; do
    name=${file##*/}
    stem=${name%.*}
    if [ -z "$text" ] ||
       ! { grep -qF "\`$name\`" <<<"$text" || grep -qF "\`$stem.h/.cpp\`" <<<"$text"; }; then
      missing+=("$file")
    fi
  done < <(find "$folder" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
done

# And the other way: a file the map names must exist, so the map stays true
# when a file is renamed or removed.
stale=()
while IFS=$'\t' read -r folder text; do
  for name in $(grep -oE '`[a-z0-9_]+\.(h/\.cpp|cpp|h)`' <<<"$text" | tr -d '`'); do
    case "$name" in
      */.cpp) files=("$folder/${name%.h/.cpp}.h" "$folder/${name%.h/.cpp}.cpp") ;;
      *) files=("$folder/$name") ;;
    esac
    for file in "${files[@]}"; do
      [ -f "$file" ] || stale+=("$file")
    done
  done
done <<<"$items"

if [ ${#stale[@]} -gt 0 ]; then
  echo "code map: README.md's code map names ${#stale[@]} file(s) that do not exist;" >&2
  echo "rename or remove them there:" >&2
  printf '      %s\n' "${stale[@]}" >&2
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "code map: ${#missing[@]} source file(s) are not named in README.md's code map." >&2
  echo "Add each to its folder's item under \"### Code map\", as \`name.cpp\` or" >&2
  echo "\`name.h/.cpp\` with a few words on what it holds:" >&2
  previous=""
  for file in "${missing[@]}"; do
    folder=${file%/*}
    if [ "$folder" != "$previous" ]; then
      echo "  - \`$folder/\`:" >&2
      previous=$folder
    fi
    echo "      ${file##*/}" >&2
  done
fi
if [ ${#missing[@]} -gt 0 ] || [ ${#stale[@]} -gt 0 ]; then
  exit 1
fi
echo "code map check: every source file is named under its folder"
