#!/bin/sh
# Remakes every chart fixture of this folder with Debian's plotting programs
# (gnuplot-nox, python3-matplotlib, python3-numpy, python3-scipy,
# python3-pil, r-base-core, grace; not installed by tools/setup.sh, as the
# tests read only the committed images): the gnuplot and matplotlib charts
# with their reference lists, and the chart set in set/ with its truth files.
set -eu
cd "$(dirname "$0")"
sh make_gnuplot.sh
/usr/bin/python3 make_matplotlib.py
/usr/bin/python3 make_set.py
/usr/bin/python3 make_blurred.py
