#!/bin/sh
# The encrypted certificate: mpl_certificate.pdf behind a user password
# (Debian's qpdf). Run after make_matplotlib.py.
set -e
cd "$(dirname "$0")"
qpdf --static-id --encrypt secret owner 256 -- mpl_certificate.pdf encrypted.pdf
# mpl_legend.svgz: gzip -9 -n -c mpl_legend.svg > mpl_legend.svgz
