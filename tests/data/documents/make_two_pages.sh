#!/bin/sh
# A certificate of two pages, a page of text before the chart's page
# (Debian's qpdf). Run after make_matplotlib.py.
set -e
cd "$(dirname "$0")"
qpdf --static-id --empty --pages mpl_no_chart.pdf mpl_certificate.pdf -- mpl_two_pages.pdf
