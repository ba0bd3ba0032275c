#!/usr/bin/python3
"""Writes the measured curves the document fixtures draw: response.txt.

Columns: frequency (Hz), level at 0 degrees (dB), level at 90 degrees (dB),
phase (degrees). 1/12-octave frequencies from 20 Hz to 20 kHz, levels to
three decimals, so every program draws exactly these numbers.
"""
import math

rows = []
for i in range(0, 121):
    f = 20.0 * 2 ** (i / 12.0)
    if f > 20000.5:
        break
    x = math.log10(f)
    # A small measurement microphone: a low-frequency roll-off, a presence
    # rise near 10 kHz and the off-axis loss above 5 kHz.
    lf = -10 * math.log10(1 + (35.0 / f) ** 4)
    hf = 2.2 * math.exp(-((x - math.log10(9000)) / 0.18) ** 2)
    wiggle = 0.35 * math.sin(3.1 * x)
    level0 = lf + hf + wiggle
    off = -4.5 * (f / 20000.0) ** 1.4
    level90 = lf + 0.5 * hf + wiggle + off
    phase = math.degrees(math.atan2(35.0 ** 2, f * f)) * 1.6 - 30 * (f / 20000.0)
    rows.append((round(f, 2), round(level0, 3), round(level90, 3), round(phase, 2)))

with open("response.txt", "w") as out:
    for f, a, b, p in rows:
        out.write(f"{f:.2f} {a:.3f} {b:.3f} {p:.2f}\n")
