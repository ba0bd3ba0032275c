#!/usr/bin/python3
# Draws the matplotlib fixture charts for the axes finder and writes, beside
# each PNG, its true scale: "frequency level x y" for the plot's corners, in
# pixels with (0, 0) the centre of the top-left pixel.
# Run with Debian's python3-matplotlib: /usr/bin/python3 matplotlib_charts.py
import math
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.ticker import FixedLocator, FixedFormatter, NullFormatter

def curve(f):
    u = math.log10(f)
    return 3 * math.sin(1.9 * u) + 2.5 * math.exp(-((u - 3.8) / 0.25) ** 2) - 1

def save(fig, ax, name, flimits, llimits):
    fig.savefig(name + ".png", dpi=fig.dpi)
    height = fig.get_size_inches()[1] * fig.dpi
    with open(name + ".txt", "w") as out:
        for f in flimits:
            for level in llimits:
                x, y = ax.transData.transform((f, level))
                out.write("%g %g %.3f %.3f\n" % (f, level, x - 0.5, height - y - 0.5))
    plt.close(fig)

freqs = [20 * 1000 ** (i / 400) for i in range(401)]

# matplotlib's own log axis: powers of ten with superscripts, minus signs,
# ticks outside, no grid.
fig, ax = plt.subplots(figsize=(9, 5), dpi=150)
ax.semilogx(freqs, [curve(f) for f in freqs], color="#1946c8")
ax.set_xlim(20, 20000)
ax.set_ylim(-10, 10)
ax.set_xlabel("Frequency (Hz)")
ax.set_ylabel("Level (dB)")
ax.set_title("Measurement microphone 7033921")
save(fig, ax, "matplotlib_powers", (20, 20000), (-10, 10))

# Named ticks "20 … 1k … 20k" and a grid of both kinds.
fig, ax = plt.subplots(figsize=(10, 6), dpi=120)
ax.semilogx(freqs, [curve(f) for f in freqs], color="#c81919", linewidth=2)
ax.set_xlim(20, 20000)
ax.set_ylim(-12, 6)
ticks = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]
ax.xaxis.set_major_locator(FixedLocator(ticks))
ax.xaxis.set_major_formatter(FixedFormatter(["20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"]))
ax.xaxis.set_minor_formatter(NullFormatter())
ax.set_yticks(range(-12, 7, 3))
ax.grid(True, which="both", color="#b0b0b0", linewidth=0.6)
ax.set_xlabel("Hz")
ax.set_ylabel("dB")
save(fig, ax, "matplotlib_named", (20, 20000), (-12, 6))

# A linear frequency axis, which must be refused.
fig, ax = plt.subplots(figsize=(9, 5), dpi=120)
ax.plot(freqs, [curve(f) for f in freqs], color="#1946c8")
ax.set_xlim(0, 20000)
ax.set_ylim(-10, 10)
ax.grid(True)
save(fig, ax, "matplotlib_linear", (1, 20000), (-10, 10))
