#!/usr/bin/env bash
# Checks that the Debian package brings everything its programs need:
#  - every shared library the programs link (objdump NEEDED, resolved on this
#    machine) belongs to a package that Depends names or that one of those
#    pulls in, directly or further down;
#  - every file loaded at run time that no linker sees (Qt plugins, fonts,
#    the text recognition's language data) likewise.
# Usage: check_package_deps.sh PACKAGE.deb QT_PLUGIN_DIR
set -euo pipefail
deb=$1
plugins=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
depends=$(dpkg-deb -f "$deb" Depends Pre-Depends | sed 's/^[A-Za-z-]*: //' | paste -sd, -)

# Everything the Depends bring, through the dependencies of the installed
# packages (a package that is not installed here is taken as named only). Any
# alternative counts; a virtual package is brought by whatever installed
# package provides it. One awk pass: this runs on busy build machines.
mapfile -t brought_list < <(
  dpkg-query -W -f='${Package}\t${Depends},${Pre-Depends}\t${Provides}\n' |
    awk -F'\t' -v start="$depends" '
      function names(value, out,    n, i, parts, name) {
        gsub(/\([^)]*\)/, "", value)
        gsub(/[|]/, ",", value)
        n = split(value, parts, ",")
        for (i = 1; i <= n; i++) {
          name = parts[i]
          gsub(/[[:space:]]|:any/, "", name)
          if (name != "") out[++out[0]] = name
        }
      }
      {
        depends_of[$1] = $2
        delete provided
        names($3, provided)
        for (i = 1; i <= provided[0]; i++) providers[provided[i]] = providers[provided[i]] "," $1
      }
      END {
        names(start, queue)
        for (head = 1; head <= queue[0]; head++) {
          package = queue[head]
          if (package in brought) continue
          brought[package] = 1
          print package
          names(depends_of[package] "," providers[package], queue)
        }
      }')

# The dpkg file lists of the brought packages, to find which one, if any,
# installed a file.
lists=()
for package in "${brought_list[@]}"; do
  for list in "/var/lib/dpkg/info/$package.list" /var/lib/dpkg/info/"$package":*.list; do
    [[ -f $list ]] && lists+=("$list")
  done
done

# The merged /usr gives a file two spellings, and dpkg knows only the one
# the package shipped.
spellings() { printf '%s\n' "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr${1}" | sort -u; }

failures=0
require() {  # what, file on this machine
  local what=$1 path=$2 list package candidate
  list=$(spellings "$path" | grep -lxF -f - "${lists[@]}" | head -n1 || true)
  if [[ -n $list ]]; then
    package=${list##*/}
    echo "ok: $what from ${package%%[:.]*}"
    return
  fi
  failures=$((failures + 1))
  for candidate in $(spellings "$path"); do
    if package=$(dpkg-query -S "$candidate" 2>/dev/null); then
      echo "FAIL: $what needs ${package%%[:,]*}, which the package's Depends do not bring: $depends"
      return
    fi
  done
  echo "FAIL: $what ($path) belongs to no installed package"
}

# ldconfig lives in /sbin, which a user's PATH on Debian leaves out.
ldconfig=$(PATH=$PATH:/usr/sbin:/sbin command -v ldconfig) ||
  { echo "FAIL: ldconfig is not installed (package libc-bin)"; exit 1; }

for program in usr/bin/trimscribe usr/bin/trimscribe-cli; do
  [[ -x $work/root/$program ]] || { echo "FAIL: $program is not in the package"; exit 1; }
  for library in $(objdump -p "$work/root/$program" | awk '$1 == "NEEDED" { print $2 }'); do
    # The loader's cache, for this machine's architecture first.
    path=$("$ldconfig" -p | awk -v l="$library" '$1 == l { print ($0 ~ /x86-64|64bit/ ? 0 : 1), $NF }' |
      sort -n | sed -n '1s/^[01] //p')
    if [[ -z $path ]]; then
      echo "FAIL: $program needs $library, which is not found on this machine"
      failures=$((failures + 1))
      continue
    fi
    require "$program links $library" "$path"
  done
done

# Loaded at run time: the platform plugin that opens the window, the image
# readers of the digitizer, the fonts drawn for the chart's and window's faces
# and the language data of the text recognition.
require "the X11 platform plugin" "$plugins/platforms/libqxcb.so"
require "the TIFF reader" "$plugins/imageformats/libqtiff.so"
require "the WebP reader" "$plugins/imageformats/libqwebp.so"
for family in "Liberation Sans" "DejaVu Sans"; do
  file=$(fc-match -f '%{file}' "$family:style=Regular")
  found=$(fc-match -f '%{family[0]}' "$family:style=Regular")
  if [[ $found != "$family" ]]; then
    echo "FAIL: the font $family is not installed on this machine (found $found)"
    failures=$((failures + 1))
  else
    require "the font $family" "$file"
  fi
done
tessdata=$(ls /usr/share/tesseract-ocr/*/tessdata/eng.traineddata 2>/dev/null | head -n1 || true)
if [[ -n $tessdata ]]; then
  require "the English text recognition data" "$tessdata"
else
  echo "FAIL: the English text recognition data is not installed on this machine (tesseract-ocr-eng)"
  failures=$((failures + 1))
fi

((failures == 0)) || { echo "$failures missing from Depends"; exit 1; }
echo "every library and run-time file is brought by: $depends"
