#!/bin/sh
# Draws the gnuplot chart fixtures (Debian's gnuplot, pngcairo terminal) and
# writes their reference points to references_gnuplot.txt: name, then three
# points x,y=Hz,dB in the image's pixels ((0,0) the centre of the top-left
# pixel, y down). The plot area is placed by fixed screen margins, so the
# points follow from the margins and the image size.
set -eu
cd "$(dirname "$0")"

# Plot area of an 800 x 500 image: x from 80 to 759, y from 50 (top) to 424 (as pngcairo rounds them).
gnuplot <<'GP'
set terminal pngcairo size 800,500 font "Liberation Sans,11"
set output "gp_black.png"
set logscale x
set xrange [20:20000]
set yrange [-10:10]
set lmargin at screen 0.1
set rmargin at screen 0.95
set tmargin at screen 0.9
set bmargin at screen 0.15
set samples 4000
set title "Free-field response, microphone 7033921"
set xlabel "Frequency (Hz)"
set ylabel "Level (dB)"
set key top right
set border lc rgb "black"
b(f) = 3*sin(1.9*log10(f)) + 2.5*exp(-((log10(f)-3.8)/0.25)**2) - 1
# The curve stops short of the axis ends, as a measured one does.
c(f) = (f < 30 || f > 16000) ? 1/0 : b(f)
plot c(x) lc rgb "black" lw 2 title "response"
GP

# Two panels side by side in a 1200 x 500 image, dark-grey frames; the left
# panel's plot area runs from x = 72 to 552, y = 50 to 424.
gnuplot <<'GP'
set terminal pngcairo size 1200,500 font "Liberation Sans,11"
set output "gp_panels.png"
set multiplot
set logscale x
set xrange [20:20000]
set samples 4000
set border lc rgb "#2A2A2A"
set tics textcolor rgb "#2A2A2A"
set tmargin at screen 0.9
set bmargin at screen 0.15
set lmargin at screen 0.06
set rmargin at screen 0.46
set yrange [-10:10]
set title "Level"
b(f) = 3*sin(1.9*log10(f)) + 2.5*exp(-((log10(f)-3.8)/0.25)**2) - 1
plot b(x) lc rgb "#111111" lw 2 notitle
set lmargin at screen 0.56
set rmargin at screen 0.96
set yrange [-180:180]
set title "Phase"
plot 90*sin(2*log10(x)) lc rgb "#111111" lw 2 notitle
unset multiplot
GP

{
  echo "gp_black.png 80,50=20,10 759,50=20000,10 419.5,424=632.455532,-10"
  echo "gp_panels.png 72,50=20,10 552,50=20000,10 312,424=632.455532,-10"
} > references_gnuplot.txt
