#!/usr/bin/python3
"""Draws the matplotlib document fixtures from response.txt.

Run with Debian's python3-matplotlib: /usr/bin/python3 make_matplotlib.py
  mpl_certificate.pdf  title block, 0 degree curve, table of values below
  mpl_misprint.pdf     the same with one table value 0.3 dB off the chart
  mpl_legend.svg       0 and 90 degree curves with a legend
  mpl_linear.pdf       a chart whose frequency axis is linear
  mpl_no_chart.pdf     a title block and text, no chart
  mpl_scanned.pdf      the chart as a 150 dpi image on the page, title as text
  mpl_table.txt        the table's rows as printed (frequency, level, phase)
Paths are drawn unsimplified so the files hold exactly the data's points.
"""
import io

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.ticker import FixedLocator, FixedFormatter, NullFormatter

matplotlib.rcParams["path.simplify"] = False
matplotlib.rcParams["svg.fonttype"] = "none"
matplotlib.rcParams["pdf.fonttype"] = 42
matplotlib.rcParams["svg.hashsalt"] = "trimscribe"
matplotlib.rcParams["font.family"] = "DejaVu Sans"

rows = [tuple(float(v) for v in line.split()) for line in open("response.txt")]
freq = [r[0] for r in rows]
level0 = [r[1] for r in rows]
level90 = [r[2] for r in rows]
phase = [r[3] for r in rows]

TICKS = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]
NAMES = ["20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"]


def chart(ax, curves, legend=False):
    ax.set_xscale("log")
    ax.set_xlim(20, 20000)
    ax.set_ylim(-15, 5)
    ax.xaxis.set_major_locator(FixedLocator(TICKS))
    ax.xaxis.set_major_formatter(FixedFormatter(NAMES))
    ax.xaxis.set_minor_formatter(NullFormatter())
    ax.set_yticks([-15, -10, -5, 0, 5])
    ax.grid(True, which="major", color="#999999", linewidth=0.6)
    ax.grid(True, which="minor", color="#dddddd", linewidth=0.4)
    ax.set_xlabel("Frequency (Hz)")
    ax.set_ylabel("Level (dB)")
    for ys, style, color, name in curves:
        ax.plot(freq, ys, style, color=color, linewidth=1.2, label=name)
    if legend:
        ax.legend(loc="lower right")


def title_block(fig, subtitle):
    fig.text(0.1, 0.95, "Calibration Certificate", fontsize=16, weight="bold")
    fig.text(0.1, 0.925, "Measurement microphone MM-1, serial number 20417", fontsize=9)
    fig.text(0.1, 0.91, "Calibrated 2026-11-02 in a free field at 23 °C", fontsize=9)
    fig.text(0.1, 0.895, subtitle, fontsize=9)


def certificate(name, misprint=None):
    """The certificate page; `misprint` (row, dB) puts one table value off
    the chart by that much, as a typing error would."""
    fig = plt.figure(figsize=(8.27, 11.69))
    title_block(fig, "Free-field response, 0° incidence, normalised at 1 kHz")
    ax = fig.add_axes([0.12, 0.56, 0.8, 0.3])
    chart(ax, [(level0, "-", "black", "0°")])
    fig.text(0.12, 0.49, "Table of values", fontsize=10, weight="bold")
    fig.text(0.15, 0.47, "Frequency (Hz)", fontsize=8)
    fig.text(0.32, 0.47, "Level (dB)", fontsize=8)
    fig.text(0.44, 0.47, "Phase (°)", fontsize=8)
    printed = []
    for i, (f, a, p) in enumerate(list(zip(freq, level0, phase))[::4]):
        y = 0.455 - i * 0.0135
        if misprint and misprint[0] == i:
            a += misprint[1]
        ftext = f"{f:.1f}"
        atext = f"{a:.2f}"
        ptext = f"{p:.1f}"
        printed.append((ftext, atext, ptext))
        fig.text(0.2, y, ftext, fontsize=8, ha="right")
        fig.text(0.36, y, atext, fontsize=8, ha="right")
        fig.text(0.48, y, ptext, fontsize=8, ha="right")
    if not misprint:
        with open("mpl_table.txt", "w") as out:
            for row in printed:
                out.write(" ".join(row) + "\n")
    fig.savefig(name, metadata={"CreationDate": None})
    plt.close(fig)


def legend_svg():
    fig = plt.figure(figsize=(7, 4.5))
    ax = fig.add_axes([0.11, 0.13, 0.85, 0.8])
    chart(ax, [(level0, "-", "#1f3fbf", "0°"), (level90, "--", "#c02020", "90°")], legend=True)
    fig.savefig("mpl_legend.svg", metadata={"Date": None})
    plt.close(fig)


def linear():
    fig = plt.figure(figsize=(7, 4.5))
    ax = fig.add_axes([0.11, 0.13, 0.85, 0.8])
    ax.set_xlim(0, 20000)
    ax.set_ylim(-15, 5)
    ax.grid(True)
    ax.plot(freq, level0, color="black")
    ax.set_xlabel("Frequency (Hz)")
    fig.savefig("mpl_linear.pdf", metadata={"CreationDate": None})
    plt.close(fig)


def no_chart():
    fig = plt.figure(figsize=(8.27, 11.69))
    title_block(fig, "The response chart is on the next sheet.")
    fig.text(0.1, 0.8, "Sensitivity 11.84 mV/Pa at 1000 Hz", fontsize=9)
    fig.savefig("mpl_no_chart.pdf", metadata={"CreationDate": None})
    plt.close(fig)


def scanned():
    chart_fig = plt.figure(figsize=(7, 4.5), dpi=150)
    ax = chart_fig.add_axes([0.11, 0.13, 0.85, 0.8])
    chart(ax, [(level0, "-", "black", "0°")])
    buffer = io.BytesIO()
    chart_fig.savefig(buffer, format="png", dpi=150)
    plt.close(chart_fig)
    buffer.seek(0)
    picture = plt.imread(buffer)
    fig = plt.figure(figsize=(8.27, 11.69))
    title_block(fig, "Free-field response, 0° incidence (scanned sheet)")
    # 7 x 4.5 inches at 150 dpi, placed at that size: embedded unresampled.
    holder = fig.add_axes([0.08, 0.4, 7 / 8.27, 4.5 / 11.69])
    holder.set_axis_off()
    holder.imshow(picture, aspect="auto", interpolation="none")
    fig.savefig("mpl_scanned.pdf", metadata={"CreationDate": None})
    plt.close(fig)


certificate("mpl_certificate.pdf")
certificate("mpl_misprint.pdf", misprint=(12, 0.3))
legend_svg()
linear()
no_chart()
scanned()
