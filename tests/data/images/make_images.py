#!/usr/bin/python3
# Chart images drawn by another program (matplotlib), for the image loader's
# and the batch tool's tests: a GIF (Qt writes none) and an SVG whose labels
# are text, as many charts on the web are. Prints the reference points.
# Run with the system Python (it has matplotlib): /usr/bin/python3 make_images.py
import re

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

plt.rcParams["svg.fonttype"] = "none"  # labels stay text
plt.rcParams["svg.hashsalt"] = "trimscribe"
width, height, dpi = 400, 240, 72
fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
ax = fig.add_axes([0.12, 0.15, 0.84, 0.78])
f = np.logspace(np.log10(20), np.log10(20000), 300)
ax.semilogx(f, 3 * np.sin(np.log10(f) * 2.5), color="#1946C8", linewidth=2)
ax.set_xlim(20, 20000)
ax.set_ylim(-10, 10)
ax.grid(True, color="#CCCCCC", linewidth=0.5)
ax.set_xlabel("Frequency (Hz)")
ax.set_ylabel("Level (dB)")

fig.savefig("chart.png", dpi=dpi)
# Pillow writes the GIF, with a palette of the chart's own colours.
from PIL import Image

Image.open("chart.png").convert("RGB").quantize(colors=32).save("chart.gif")
import os

os.remove("chart.png")
fig.savefig("chart.svg", dpi=dpi, metadata={"Date": None})
# Sizes in pixels rather than points, so the pixel positions below hold.
svg = open("chart.svg").read()
svg = re.sub(r'width="([0-9.]+)pt" height="([0-9.]+)pt"', r'width="\1" height="\2"', svg, count=1)
open("chart.svg", "w").write(svg)

for hz, db in [(20, -10), (20000, -10), (20, 10)]:
    x, y = ax.transData.transform((hz, db))
    print(f"--point {x - 0.5:.2f},{height - y - 0.5:.2f}={hz},{db}")
