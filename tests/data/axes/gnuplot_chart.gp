# The gnuplot fixture chart for the axes finder: gnuplot's own log axis
# labels (10, 100, 1000, 10000), a grid, ticks inside the border. Prints the
# plot area's edges in pixels for gnuplot_chart.txt.
# Run: gnuplot gnuplot_chart.gp
set terminal pngcairo size 1400,800 font "Liberation Sans,12"
set output "gnuplot_chart.png"
set logscale x
set xrange [20:20000]
set yrange [-10:10]
set grid xtics ytics mxtics
set xlabel "Frequency (Hz)"
set ylabel "Level (dB)"
set title "Microphone correction"
set key off
f(x) = 3 * sin(1.9 * log10(x)) + 2.5 * exp(-((log10(x) - 3.8) / 0.25)**2) - 1
set samples 800
plot f(x) lw 2 lc rgb "#1946c8"
set print "-"
print sprintf("%g %g %g %g", GPVAL_TERM_XMIN, GPVAL_TERM_XMAX, GPVAL_TERM_YMIN, GPVAL_TERM_YMAX)
print sprintf("%g %g", GPVAL_TERM_XSIZE, GPVAL_TERM_YSIZE)
