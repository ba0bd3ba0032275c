#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Trimscribe
# need. Safe to run again: it installs only what is missing and says nothing
# when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-format
  clang libclang-rt-14-dev
  qt6-base-dev qt6-qpa-plugins qt6-svg-dev qt6-image-formats-plugins zlib1g-dev
  libpoppler-qt6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  pkg-config libtesseract-dev tesseract-ocr-eng
  libopencv-imgproc-dev libopencv-calib3d-dev
  fonts-liberation fonts-dejavu-core xvfb xauth desktop-file-utils
  # The Debian package, its manual pages and their checks.
  dpkg-dev lintian help2man man-db appstream bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
