#!/usr/bin/python3
"""Draws the matplotlib chart fixtures and prints their reference points.

Run with Debian's python3-matplotlib: /usr/bin/python3 make_matplotlib.py
Each chart is written beside this script; references.txt gets one line per
chart: name, then three reference points x,y=Hz,dB in the image's pixels
((0,0) the centre of the top-left pixel, y down).
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def wave(f):
    u = np.log10(f)
    return 4 * np.sin(2 * u) - 1


def mirrored(f):
    return -wave(f) + 1


def slope(f):
    return 3 * np.log10(f / 700) - 2


def notch(f):
    u = np.log10(f)
    v = np.maximum(0, 1 - np.abs(np.log2(f / 2000)) / 0.1)
    return 2 * np.sin(1.5 * u) - 6 * v


def frequencies(low, high, count=4000, around=None):
    f = np.geomspace(low, high, count)
    if around is not None:
        # The corners of a notch exactly, so the drawn line has them.
        f = np.union1d(f, around)
    return f


def chart(name, curves, size=(8, 5), ylim=(-10, 10), grid=True, title="Microphone response",
          jpeg_quality=None, noise=0):
    fig, ax = plt.subplots(figsize=size, dpi=100)
    for f, level, style in curves:
        ax.semilogx(f, level, **style)
    ax.set_xlim(20, 20000)
    ax.set_ylim(*ylim)
    ax.set_xlabel("Frequency (Hz)")
    ax.set_ylabel("Level (dB)")
    ax.set_title(title)
    if grid:
        ax.grid(True, which="both")
    fig.tight_layout()
    fig.canvas.draw()
    width, height = fig.canvas.get_width_height()

    def pixel(frequency, level):
        x, y = ax.transData.transform((frequency, level))
        return x - 0.5, height - y - 0.5

    references = [(20, ylim[1]), (20000, ylim[1]), (1000, ylim[0])]
    path = os.path.join(HERE, name)
    if jpeg_quality is None:
        fig.savefig(path, dpi=100)
    else:
        png = path + ".tmp.png"
        fig.savefig(png, dpi=100)
        image = np.asarray(Image.open(png).convert("RGB")).astype(int)
        rng = np.random.default_rng(55)
        image = np.clip(image + rng.integers(-noise, noise + 1, image.shape), 0, 255)
        Image.fromarray(image.astype(np.uint8)).save(path, quality=jpeg_quality)
        os.remove(png)
    plt.close(fig)
    points = " ".join("%.2f,%.2f=%g,%g" % (*pixel(f, v), f, v) for f, v in references)
    return "%s %s" % (name, points)


def main():
    blue = dict(color="#1f77b4", linewidth=1.5)
    red = dict(color="#d62728", linewidth=1.5)
    green = dict(color="#2ca02c", linewidth=1.5)
    black = dict(color="black", linewidth=1.5)
    lines = [
        chart("mpl_blue.png", [(frequencies(20, 20000), wave(frequencies(20, 20000)), blue)]),
        chart("mpl_black.png", [(frequencies(30, 16000), wave(frequencies(30, 16000)), black)],
              grid=False),
        chart("mpl_noisy.jpg", [(frequencies(20, 20000), wave(frequencies(20, 20000)), blue)],
              size=(12, 7.5), jpeg_quality=55, noise=14),
        chart("mpl_notch.png",
              [(frequencies(20, 20000, 20000, [2000 * 2 ** -0.1, 2000, 2000 * 2 ** 0.1]),
                notch(frequencies(20, 20000, 20000, [2000 * 2 ** -0.1, 2000, 2000 * 2 ** 0.1])),
                dict(color="#1f77b4", linewidth=1.2))],
              size=(20, 7), ylim=(-10, 5)),
        chart("mpl_crossing.png",
              [(frequencies(20, 20000), wave(frequencies(20, 20000)), blue),
               (frequencies(20, 20000), mirrored(frequencies(20, 20000)), red)]),
        chart("mpl_three.png",
              [(frequencies(20, 20000), wave(frequencies(20, 20000)), blue),
               (frequencies(20, 20000), mirrored(frequencies(20, 20000)), red),
               (frequencies(20, 20000), slope(frequencies(20, 20000)), green)]),
        chart("mpl_partial.png", [(frequencies(400, 900), wave(frequencies(400, 900)), blue)]),
    ]
    with open(os.path.join(HERE, "references_matplotlib.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
