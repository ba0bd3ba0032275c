#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Trimscribe
# need. Safe to run again: it installs only what is missing and says nothing
# when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-format
  clang libclang-rt-14-dev libomp-14-dev
  # llvm-symbolizer: the sanitizers name the functions of their stacks with
  # it, and the leak suppressions by function name match only named frames.
  llvm
  qt6-base-dev qt6-qpa-plugins qt6-svg-dev qt6-image-formats-plugins zlib1g-dev
  libpoppler-qt6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  pkg-config libtesseract-dev tesseract-ocr-eng
  libopencv-imgproc-dev libopencv-calib3d-dev
  fonts-liberation fonts-dejavu-core xvfb xauth desktop-file-utils
  # The Debian package, its manual pages and their checks.
  dpkg-dev lintian help2man man-db appstream bash-completion
  # The locales the number-separator tests run in.
  locales
)

# Locales the tests read numbers in: German (decimal comma, "." between
# thousands) and French (decimal comma, a narrow no-break space between
# thousands).
locales=(de_DE.UTF-8 fr_FR.UTF-8)

# Generates the locales above that are missing; needs the locales package.
make_locales() {
  local have wanted=()
  have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
  for l in "${locales[@]}"; do
    # locale -a lists de_DE.UTF-8 as de_DE.utf8.
    local listed
    listed=$(tr 'A-Z' 'a-z' <<<"${l/UTF-8/utf8}")
    grep -qx "$listed" <<<"$have" || wanted+=("$l")
  done
  [ ${#wanted[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
    echo "setup: these locales are missing: ${wanted[*]}" >&2
    echo "setup: generating them needs root, and sudo is not installed; as root, run" >&2
    local l
    for l in "${wanted[@]}"; do
      echo "  localedef -i ${l%%.*} -c -f UTF-8 -A /usr/share/locale/locale.alias $l" >&2
    done
    echo "setup: or run this script as root" >&2
    return 1
  fi
  local run=()
  [ "$(id -u)" -ne 0 ] && run=(sudo)
  echo "setup: generating the locales ${wanted[*]}"
  for l in "${wanted[@]}"; do
    "${run[@]}" localedef -i "${l%%.*}" -c -f UTF-8 -A /usr/share/locale/locale.alias "$l"
  done
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  make_locales
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: installing them needs root, and sudo is not installed; as root, run" >&2
  echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "setup: or run this script as root" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
make_locales
