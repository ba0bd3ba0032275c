#!/usr/bin/env bash
# Fails when a source file includes a layer it must not use: the layers below
# the toolkit include no Qt header, and each folder includes only itself and
# the folders beneath it:
#
#   model  <-  chart, platform, files, digitize  <-  editor, render  <-  ui, cli  <-  app
#
# (files also reads through platform's one bounded read of a regular file;
# render draws the chart on images and SVG with Qt but no widget, and knows
# nothing of the editor; app may use ui and what lies below it; cli does not
# use ui.)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

declare -A allowed=(
  [model]="model"
  [chart]="chart model"
  [files]="files platform model"
  [platform]="platform model"
  [digitize]="digitize model"
  [editor]="editor chart files platform digitize model"
  [render]="render chart files platform digitize model"
  [ui]="ui render editor chart files platform digitize model"
  [cli]="cli render editor chart files platform digitize model"
  [app]="app ui render editor chart files platform digitize model"
)
qt_free="model chart files platform digitize editor"

failures=0
report() {
  echo "layering: $1" >&2
  failures=$((failures + 1))
}

for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      number=${line%%:*}
      text=${line#*:}
      if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/ ]]; then
        target=${BASH_REMATCH[1]}
        if [[ -n ${allowed[$target]+set} && " ${allowed[$layer]} " != *" $target "* ]]; then
          report "$file:$number: $layer/ must not include $target/"
        fi
      elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*|qt[a-z]*/)  &&
              " $qt_free " == *" $layer "* ]]; then
        report "$file:$number: $layer/ must not include Qt (${BASH_REMATCH[1]})"
      fi
    done < <(grep -n '#[[:space:]]*include' "$file" || true)
  done < <(find "$layer" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
done

if [ "$failures" -gt 0 ]; then
  echo "layering: $failures include(s) cross the layers" >&2
  exit 1
fi
echo "layering check: every include stays within its layer"
