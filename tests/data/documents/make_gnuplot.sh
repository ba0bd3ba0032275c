#!/bin/sh
# Draws the gnuplot document fixtures from response.txt (Debian's gnuplot-nox):
#   gp_phase.pdf  pdfcairo: title block, level on the left axis, phase on a
#                 right-hand axis in degrees
#   gp_phase.svg  the same chart through the svg terminal
set -e
cd "$(dirname "$0")"
for term in pdf svg; do
  if [ $term = pdf ]; then
    setup="set terminal pdfcairo size 21cm,29.7cm font 'Liberation Sans,9'; set output 'gp_phase.pdf'"
    top=0.62
  else
    setup="set terminal svg size 800,520 font 'Liberation Sans,11' background '#ffffff'; set output 'gp_phase.svg'"
    top=0.0
  fi
  gnuplot <<GP
$setup
set encoding utf8
if ($top > 0) {
  set label 1 "Calibration Certificate" at screen 0.08, screen 0.96 font ',16'
  set label 2 "Measurement microphone MM-1, serial number 20417" at screen 0.08, screen 0.935
  set label 3 "Free-field response and phase, 0° incidence" at screen 0.08, screen 0.92
  set origin 0.0, $top
  set size 1.0, 0.3
}
set logscale x
set xrange [20:20000]
set yrange [-15:5]
set y2range [-60:120]
set xtics ("20" 20, "50" 50, "100" 100, "200" 200, "500" 500, "1k" 1000, "2k" 2000, "5k" 5000, "10k" 10000, "20k" 20000)
set mxtics 10
set ytics -15,5,5 nomirror
set y2tics -60,30,120
set grid xtics mxtics ytics lc rgb '#aaaaaa' lw 0.5, lc rgb '#dddddd' lw 0.3
set xlabel "Frequency (Hz)"
set ylabel "Level (dB)"
set y2label "Phase (°)"
set key off
plot 'response.txt' using 1:2 axes x1y1 with lines lw 1.5 lc rgb '#000000' title 'Level', \
     'response.txt' using 1:4 axes x1y2 with lines lw 1.2 lc rgb '#2050c0' dt 2 title 'Phase'
GP
done
