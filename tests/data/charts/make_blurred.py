#!/usr/bin/python3
"""Blurs cases of the chart set further, as a worn scanner or a page off the
glass does, and writes each variant with its truth into set/.

Run with Debian's Python (python3-numpy, python3-scipy, python3-pil) after
make_set.py, from the committed images:
    /usr/bin/python3 make_blurred.py            the variants the set keeps
    /usr/bin/python3 make_blurred.py --survey   every scan and screen case
                                                at sigma 1 and 2 (not kept)
A blur moves no pixel, so a variant's frame, points and curves are its
case's own; only the image, its description and what is expected change.
The kept variants are added to manifest.txt; the survey's names are printed
for a manifest of their own.
"""
import os
import re
import sys

import numpy as np
from PIL import Image
from scipy import ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
SET = os.path.join(HERE, "set")
QUALITY = 88

# The variants the set keeps, case and sigma (px), each expected to read as
# its case is: ones that were read wrong and reported as done before the
# checks learned better.
KEPT = [
    ("cert_R", 1.0),                    # one curve traced in two shades
    ("hidden90_R", 1.0),                # two curves, both in greys and pale red
    ("hidden90_matplotlib", 1.0),
    ("hidden90_gnuplot_turn1", 2.0),
    ("labelbox_gnuplot", 1.0),          # the trace along a box's border
    ("labelbox_gnuplot", 2.0),
    ("labelbox_R_turn1", 2.0),
    ("small600_flat_matplotlib", 1.0),  # a curve end that was not its own
    ("offscale_matplotlib", 2.0),       # a steep peak fading before the top
]


def read_truth(name):
    with open(os.path.join(SET, name + ".truth")) as text:
        return text.read().splitlines()


def variant_name(name, sigma):
    return "%s_blur%g" % (name, sigma)


def make(name, sigma):
    """Writes NAME blurred by SIGMA, expected to read as the case is (but
    for --auto-axes, which the axis cases test)."""
    lines = read_truth(name)
    image = next(line.split()[1] for line in lines if line.startswith("image "))
    picture = Image.open(os.path.join(SET, image))
    gray = picture.mode == "L"
    pixels = np.asarray(picture.convert("L" if gray else "RGB"), dtype=float)
    if gray:
        pixels = ndimage.gaussian_filter(pixels, sigma)
    else:
        for c in range(3):
            pixels[..., c] = ndimage.gaussian_filter(pixels[..., c], sigma)
    out = variant_name(name, sigma)
    data = np.clip(np.round(pixels), 0, 255).astype(np.uint8)
    Image.fromarray(data, "L" if gray else "RGB").save(os.path.join(SET, out + ".jpg"), "JPEG",
                                                       quality=QUALITY)
    written = []
    for line in lines:
        if line.startswith("# %s:" % name):
            line = "# %s: %s, then blurred (sigma %g px), JPEG quality %d" % (
                out, line[len("# %s: " % name):], sigma, QUALITY)
        elif line.startswith("image "):
            line = "image %s.jpg" % out
        elif line.startswith("expect auto "):
            continue
        written.append(line)
    with open(os.path.join(SET, out + ".truth"), "w") as text:
        text.write("\n".join(written) + "\n")
    return out


def surveyed():
    """Every case drawn as a screen shot or a scan, not the axis cases."""
    names = []
    with open(os.path.join(SET, "manifest.txt")) as manifest:
        for line in manifest:
            name = line.strip()
            if (not name or name.startswith("#") or name.startswith("axes_")
                    or re.search(r"_blur[0-9.]+$", name)):
                continue
            kind = next(x.split()[1] for x in read_truth(name) if x.startswith("kind "))
            if kind != "photo":
                names.append(name)
    return names


def main(arguments):
    if arguments == ["--survey"]:
        for name in surveyed():
            for sigma in (1.0, 2.0):
                print(make(name, sigma))
        return
    names = [make(name, sigma) for name, sigma in KEPT]
    path = os.path.join(SET, "manifest.txt")
    with open(path) as manifest:
        listed = [line.strip() for line in manifest]
    with open(path, "a") as manifest:
        for name in names:
            if name not in listed:
                manifest.write(name + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
