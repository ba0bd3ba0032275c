#!/usr/bin/python3
"""Draws the chart set (tests/data/charts/set/) and its truth files.

Run with Debian's Python and plotting programs (python3-matplotlib,
python3-numpy, python3-scipy, python3-pil, gnuplot-nox, r-base-core, grace):
    /usr/bin/python3 make_set.py [CASE...]
The tests read only what this writes; it is kept here to remake or extend
the set. Each case is drawn by one program with its plot area placed by
pixel margins, then printed-and-scanned or photographed by the steps of
chartset/degrade.py. Its NAME.truth file holds:
  image, program, kind (screen, scan or photo) and what was done to it;
  range / levels: the frame's frequency and level range;
  tolerance: the dB a reading may be off at a grid point (0.3, 0.5 on photos);
  axis_px: how far (px) a found axis may put the frame's corners;
  frame: the frame's corners in the final image, X,Y=HZ,DB, the true scale;
  point: the reference points a careful user gives (the --point syntax);
  expect MODE VERDICT: color (the curve's colour given), found (no colour),
    start (--start on the curve), auto (--auto-axes, colour given); reads,
    either (reads or refuses) or refuses;
  curve NAME COLOR STYLE [target], then its start X,Y and its drawn data, one
    "HZ DB" a line, straight between lines on log f, as the program drew it.
manifest.txt lists the cases in order.
"""
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "chartset"))

import degrade  # noqa: E402
import programs  # noqa: E402

OUT = os.path.join(HERE, "set")


def smoothstep(x):
    x = np.clip(x, 0, 1)
    return x * x * (3 - 2 * x)


def response(f):
    """A measurement microphone's free-field response: a low end falling
    off, a presence peak and the top rolling off."""
    u = np.log10(f)
    return (1.2 * np.sin(1.6 * u + 0.5) + 2.8 * np.exp(-((u - 3.85) / 0.17) ** 2)
            - 5.5 / (1 + np.exp(-(u - 4.15) / 0.06)) - 3 / (1 + (f / 40) ** 2))


def response90(f):
    """The same microphone at 90 degrees: equal up to 2 kHz, then lower."""
    return response(f) - 6 * smoothstep((np.log10(f) - 3.3) / 0.55)


def gentle(f):
    u = np.log10(f)
    return 2.2 * np.sin(2.3 * u - 1.0) - 1.5 * smoothstep((u - 3.7) / 0.6) + 0.5


def phase_curve(f):
    u = np.log10(f)
    return 70 * np.sin(1.4 * u) - 35 * (u - 2.5)


def sweep(low, high, count=500):
    return np.geomspace(low, high, count)


def curve(name, f, db, color="000000", style="solid", width=1.5, target=False, label=None,
          start=1300, **extra):
    item = dict(name=name, f=np.asarray(f), db=np.asarray(db), color=color, style=style,
                width=width, target=target, label=label, start=start)
    item.update(extra)
    return item


STANDARD_X = ([20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000],
              ["20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"])
DECADE_X = ([20, 100, 1000, 10000, 20000], ["20", "100", "1000", "10000", "20000"])
LEVEL_Y = (list(range(-10, 11, 2)), None)


def levels(ticks, fmt="%d", minus="-"):
    texts = []
    for t in ticks:
        text = fmt % t
        texts.append(text.replace("-", minus))
    return ticks, texts


def base(name, program, **spec):
    spec.setdefault("size", (800, 500))
    spec.setdefault("margins", (80, 40, 50, 75))
    spec.setdefault("frange", (20, 20000))
    spec.setdefault("lrange", (-10, 10))
    spec.setdefault("xticks", STANDARD_X)
    spec.setdefault("yticks", levels(range(-10, 11, 2)))
    spec["name"] = name
    spec["program"] = program
    return spec


def certificate(name, program, curves=None, **spec):
    """A calibration certificate's chart: black curve and frame, grey grid."""
    spec.setdefault("grid", "b4b4b4")
    spec.setdefault("minor", "d2d2d2")
    spec.setdefault("title", "Free-field response, microphone serial 7033921")
    if curves is None:
        curves = [curve("response", sweep(20, 20000), response(sweep(20, 20000)), "000000",
                        target=True)]
    return base(name, program, curves=curves, **spec)


# The ways a chart reaches the digitizer. Each takes the chain and returns
# the JPEG quality to save with (None: PNG).
def screen(chain):
    return None


def scan(turn=0.0, blur=0.7, quality=88, light=0.0, gray=False, scale=None, noise=1.5):
    def steps(chain):
        if turn:
            chain.turn(turn)
        if scale:
            chain.scale(scale)
        if blur:
            chain.blur(blur)
        if light:
            chain.light(light)
        if gray:
            chain.grayscale()
        if noise:
            chain.noise(noise)
        return quality
    return steps


def photo(tilt, yaw=1.5, roll=1.0, quality=85, scale=None):
    def steps(chain):
        chain.blur(0.5)
        chain.photo(tilt, yaw, roll)
        if scale:
            chain.scale(scale)
        chain.blur(0.8)
        chain.noise(2.5)
        return quality
    return steps


def cases():
    full = sweep(20, 20000)
    measured = sweep(30, 16000)
    out = []

    def add(spec, path, kind, expect, tolerance=None):
        spec["path"] = path
        spec["kind"] = kind
        spec["expect"] = expect
        spec["tolerance"] = tolerance or (0.5 if kind == "photo" else 0.3)
        out.append(spec)

    reads = dict(color="reads", found="reads", start="reads")
    several = dict(color="reads", found="either", start="reads")
    same_ink = dict(color="either", found="either", start="reads")

    # Certificates: black on black with a grey grid, straight and turned.
    add(certificate("cert_gnuplot", "gnuplot"), screen, "screen", reads)
    add(certificate("cert_matplotlib_turn025", "matplotlib", size=(1600, 1000), scale=2,
                    curves=[curve("response", measured, response(measured), target=True)]),
        scan(turn=0.25, quality=90), "scan", reads)
    add(certificate("cert_gnuplot_turn1", "gnuplot", size=(1600, 1000), scale=2),
        scan(turn=1.0, quality=85), "scan", reads)
    add(certificate("cert_matplotlib_turn3", "matplotlib", size=(1600, 1000), scale=2),
        scan(turn=-3.0, quality=85), "scan", reads)
    # A label box across the curve.
    add(base("labelbox_matplotlib", "matplotlib", grid="cccccc",
             curves=[curve("response", full, response(full), "1f77b4", target=True)],
             box=(90, response(np.array([90.0]))[0], "Microphone 7033921\nfree field, 0\u00b0")),
        screen, "screen", reads)
    add(certificate("labelbox_gnuplot", "gnuplot",
                    box=(120, response(np.array([120.0]))[0], "Serial 7033921 / 0 deg")),
        screen, "screen", reads)
    # 0 and 90 degrees, the 90 degree curve under the 0 degree one up to 2 kHz.
    add(base("hidden90_matplotlib", "matplotlib", grid="cccccc", legend="lower left",
             curves=[curve("90deg", full, response90(full), "d62728", label="90\u00b0",
                           target=True, z=2, start=7500),
                     curve("0deg", full, response(full), "1f77b4", label="0\u00b0", z=3)]),
        screen, "screen", several)
    add(certificate("hidden90_gnuplot_turn1", "gnuplot", size=(1600, 1000), scale=2,
                    legend="lower left",
                    curves=[curve("90deg", full, response90(full), "c00000", label="90 deg",
                                  target=True, start=7500),
                            curve("0deg", full, response(full), "000000", label="0 deg")]),
        scan(turn=1.0), "scan", several)
    # A dashed second curve of the same ink.
    add(certificate("dashed_matplotlib", "matplotlib", legend="lower left",
                    curves=[curve("0deg", full, response(full), "000000", label="0\u00b0",
                                  target=True, start=250),
                            curve("90deg", full, response90(full), "000000", "dashed",
                                  label="90\u00b0")]),
        screen, "screen", same_ink)
    # Photos of the printed page on a table.
    add(certificate("photo_matplotlib_tilt4", "matplotlib", size=(1600, 1000), scale=2),
        photo(4, scale=0.75), "photo", reads)
    add(certificate("photo_gnuplot_tilt7", "gnuplot", size=(1600, 1000), scale=2),
        photo(7, yaw=-2.5, roll=-1.5, scale=0.75), "photo", reads)
    # Blur, JPEG, small and large sizes.
    add(base("blur_gnuplot", "gnuplot",
             curves=[curve("response", full, gentle(full), "1946c8", width=2, target=True)]),
        scan(blur=1.3, quality=None, noise=0), "scan", reads)
    add(base("jpeg70_matplotlib", "matplotlib",
             curves=[curve("response", full, response(full), "2ca02c", target=True)]),
        scan(blur=0, quality=70, noise=3), "scan", reads)
    add(certificate("small600_gnuplot", "gnuplot", size=(600, 375), margins=(60, 25, 40, 55),
                    font=8, title="Free-field response"),
        screen, "screen", reads)
    add(certificate("page300_matplotlib", "matplotlib", size=(3508, 2480), dpi=300, scale=3,
                    margins=(110, 80, 300, 87), page_title="Calibration certificate",
                    page_lines=["Measurement microphone, serial 7033921",
                                "Free-field response at 0\u00b0, 23 \u00b0C, 1013 hPa"]),
        scan(turn=0.4, blur=1.0, quality=88), "scan", reads)
    return out


def fmt_point(x, y, f, v):
    return "%.3f,%.3f=%.10g,%.10g" % (x, y, f, v)


def make(spec):
    rgb, pixel_map = programs.RENDERERS[spec["program"]](spec)
    programs.check_map(rgb, pixel_map, spec)
    chain = degrade.Chain(rgb)
    quality = spec["path"](chain)
    image = spec["name"] + (".png" if quality is None else ".jpg")
    chain.save(os.path.join(OUT, image), quality)

    def final(f, v):
        return degrade.apply(chain.matrix, *pixel_map(f, v))

    lo, hi = spec["frange"]
    dlo, dhi = spec["lrange"]
    corners = [(lo, dhi), (hi, dhi), (hi, dlo), (lo, dlo)]
    lines = ["# %s: drawn by %s; %s" % (spec["name"], spec["program"],
                                         ", ".join(chain.steps) or "as drawn"),
             "image " + image,
             "program " + spec["program"],
             "kind " + spec["kind"],
             "range %g %g" % (lo, hi),
             "levels %g %g" % (dlo, dhi),
             "tolerance %g" % spec["tolerance"],
             "axis_px %g" % (2 if spec["kind"] == "photo" else 1)]
    for f, v in corners:
        lines.append("frame " + fmt_point(*final(f, v), f, v))
    for f, v in spec.get("points", corners):
        lines.append("point " + fmt_point(*final(f, v), f, v))
    for mode, verdict in spec["expect"].items():
        lines.append("expect %s %s" % (mode, verdict))
    for c in spec["curves"]:
        lines.append("curve %s %s %s%s" % (c["name"], c["color"].upper(), c["style"],
                                           " target" if c["target"] else ""))
        if c["target"]:
            f = c["start"]
            v = float(np.interp(math.log10(f), np.log10(c["f"]), c["db"]))
            lines.append("start %.3f,%.3f" % final(f, v))
        for f, v in zip(c["f"], c["db"]):
            lines.append("%.7g %.6f" % (f, v))
    with open(os.path.join(OUT, spec["name"] + ".truth"), "w") as out:
        out.write("\n".join(lines) + "\n")
    print("%-28s %s %dx%d" % (spec["name"], image, chain.size[0], chain.size[1]))


def main(names):
    os.makedirs(OUT, exist_ok=True)
    everything = cases()
    for spec in everything:
        if not names or spec["name"] in names:
            make(spec)
    with open(os.path.join(OUT, "manifest.txt"), "w") as out:
        out.write("# The chart set's cases, one a line: NAME (its NAME.truth beside this).\n")
        out.write("# Remade by ../make_set.py; known_failures.txt lists how today's\n")
        out.write("# digitizer fails which.\n")
        for spec in everything:
            out.write(spec["name"] + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
