# Draws the R document fixtures from response.txt (Debian's r-base-core):
#   r_legend.pdf  cairo_pdf: title block, 0 and 90 degree curves, a legend
#   r_legend.svg  the same chart through svg()
# Run: Rscript make_r.R
d <- read.table("response.txt", col.names = c("f", "l0", "l90", "ph"))
ticks <- c(20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000)
names <- c("20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k")
minor <- as.vector(outer(1:9, 10^(1:4)))
minor <- minor[minor >= 20 & minor <= 20000]
draw <- function(page) {
  if (page) {
    layout(matrix(c(1, 2, 3), 3), heights = c(1, 2.2, 2.6))
    par(mar = c(0, 4, 1, 2))
    plot.new()
    text(0, 0.8, "Calibration Certificate", adj = 0, cex = 2)
    text(0, 0.45, "Measurement microphone MM-1, serial number 20417", adj = 0)
    text(0, 0.25, "Free-field response at 0\u00b0 and 90\u00b0 incidence", adj = 0)
  }
  par(mar = c(4.5, 4.5, 1, 1))
  plot(d$f, d$l0, type = "n", log = "x", xlim = c(20, 20000), ylim = c(-15, 5),
       xaxs = "i", yaxs = "i", axes = FALSE, xlab = "Frequency (Hz)", ylab = "Level (dB)")
  abline(v = minor, col = "#dddddd", lwd = 0.5)
  abline(v = ticks, h = seq(-15, 5, 5), col = "#999999", lwd = 0.8)
  axis(1, at = ticks, labels = names)
  axis(2, at = seq(-15, 5, 5), las = 1)
  box()
  lines(d$f, d$l0, col = "#000000", lwd = 1.5)
  lines(d$f, d$l90, col = "#d02020", lwd = 1.5, lty = 2)
  legend("bottomright", legend = c("0\u00b0", "90\u00b0"), col = c("#000000", "#d02020"),
         lty = c(1, 2), lwd = 1.5, bg = "white")
}
cairo_pdf("r_legend.pdf", width = 8.27, height = 11.69)
draw(TRUE)
invisible(dev.off())
svg("r_legend.svg", width = 7, height = 4.5)
draw(FALSE)
invisible(dev.off())
