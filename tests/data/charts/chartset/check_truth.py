#!/usr/bin/python3
"""Checks the truth files against their images: along each case's first
curve, the centroid of the ink across the curve against where the truth puts
it (by the projective map its frame corners give, exact for every case). A
median off zero means a wrong map. Run after make_set.py:
    /usr/bin/python3 chartset/check_truth.py
"""
import math
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import degrade  # noqa: E402
import overlay  # noqa: E402

SET = os.path.join(HERE, "..", "set")


def offsets(name):
    truth = overlay.read(name)
    m = degrade.homography_from([(math.log10(f), v) for _, _, f, v in truth["frame"]],
                                [(x, y) for x, y, _, _ in truth["frame"]])
    ink = 255 - np.asarray(Image.open(os.path.join(SET, truth["image"])).convert("L"),
                           dtype=float)
    data = np.array(truth["curves"][0]["data"])
    found = []
    for f in np.geomspace(data[0, 0] * 1.05, data[-1, 0] / 1.05, 300):
        v = np.interp(math.log10(f), np.log10(data[:, 0]), data[:, 1])
        x, y = degrade.apply(m, math.log10(f), v)
        j, i0 = int(round(x)), int(round(y))
        column = ink[i0 - 5:i0 + 6, j] - np.median(ink[i0 - 15:i0 + 16, j])
        column = np.maximum(column, 0)
        if column.sum() < 100:
            continue  # covered by a label box or another curve
        found.append((column * np.arange(i0 - 5, i0 + 6)).sum() / column.sum() - y)
    return np.array(found)


def main():
    names = [line.strip() for line in open(os.path.join(SET, "manifest.txt"))
             if line.strip() and not line.startswith("#")]
    for name in names:
        off = offsets(name)
        print("%-28s median %+.2f px, 90 %% within %.2f px, %d columns"
              % (name, np.median(off), np.percentile(np.abs(off), 90), len(off)))


if __name__ == "__main__":
    main()
