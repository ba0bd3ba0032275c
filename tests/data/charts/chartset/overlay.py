#!/usr/bin/python3
"""Draws a case's truth over its image, to look at: the frame corners (the
true scale), the reference points, the start point and every curve's data
mapped by the projective map the frame corners give (exact: the plotting
program's map is affine in log f and dB and every degradation projective).

    /usr/bin/python3 overlay.py CASE OUT.png [X0 Y0 X1 Y1]   (crop, optional)
"""
import math
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import degrade  # noqa: E402

SET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "set")


def read(name):
    truth = {"frame": [], "point": [], "curves": []}
    for line in open(os.path.join(SET, name + ".truth")):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        key = words[0]
        if key[0].isdigit():
            truth["curves"][-1]["data"].append((float(words[0]), float(words[1])))
        elif key in ("frame", "point"):
            xy, fv = words[1].split("=")
            truth[key].append(tuple(map(float, xy.split(","))) + tuple(map(float, fv.split(","))))
        elif key == "curve":
            truth["curves"].append({"name": words[1], "color": words[2], "data": []})
        elif key == "start":
            truth["curves"][-1]["start"] = tuple(map(float, words[1].split(",")))
        elif key == "image":
            truth["image"] = words[1]
    return truth


def main(name, out, crop=None):
    truth = read(name)
    src = [(math.log10(f), v) for _, _, f, v in truth["frame"]]
    dst = [(x, y) for x, y, _, _ in truth["frame"]]
    m = degrade.homography_from(src, dst)
    image = Image.open(os.path.join(SET, truth["image"])).convert("RGB")
    scale = 1
    if crop:
        image = image.crop(crop)
        scale = max(1, 800 // (crop[2] - crop[0]))
        image = image.resize((image.width * scale, image.height * scale), Image.NEAREST)
    ox, oy = (crop[0], crop[1]) if crop else (0, 0)

    def at(x, y):
        return ((x - ox + 0.5) * scale - 0.5, (y - oy + 0.5) * scale - 0.5)

    draw = ImageDraw.Draw(image)
    for c, colour in zip(truth["curves"], ["#ff00ff", "#00c0ff", "#ffa000"]):
        line = [at(*degrade.apply(m, math.log10(f), v)) for f, v in c["data"]]
        draw.line(line, fill=colour, width=1)
        if "start" in c:
            x, y = at(*c["start"])
            draw.ellipse((x - 4, y - 4, x + 4, y + 4), outline="#00a000")
    for x, y, _, _ in truth["frame"] + truth["point"]:
        x, y = at(x, y)
        draw.line((x - 8, y, x + 8, y), fill="#ff0000")
        draw.line((x, y - 8, x, y + 8), fill="#ff0000")
    image.save(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], tuple(map(int, sys.argv[3:7])) if len(sys.argv) > 3 else None)
