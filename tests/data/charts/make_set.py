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


def base(name, program, **plan):
    plan.setdefault("size", (800, 500))
    plan.setdefault("margins", (80, 40, 50, 75))
    plan.setdefault("frange", (20, 20000))
    plan.setdefault("lrange", (-10, 10))
    plan.setdefault("xticks", STANDARD_X)
    plan.setdefault("yticks", (list(range(-10, 11, 2)), None))
    plan["name"] = name
    plan["program"] = program
    return plan


def certificate(name, program, curves=None, **plan):
    """A calibration certificate's chart: black curve and frame, grey grid."""
    plan.setdefault("grid", "b4b4b4")
    plan.setdefault("minor", "d2d2d2")
    plan.setdefault("title", "Free-field response, microphone serial 7033921")
    if curves is None:
        curves = [curve("response", sweep(20, 20000), response(sweep(20, 20000)), "000000",
                        target=True)]
    return base(name, program, curves=curves, **plan)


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

    def add(plan, path, kind, expect, tolerance=None):
        plan["path"] = path
        plan["kind"] = kind
        plan["expect"] = expect
        plan["tolerance"] = tolerance or (0.5 if kind == "photo" else 0.3)
        out.append(plan)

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
    # More programs: R and Grace certificates, dashed, turned, photographed.
    add(certificate("cert_R", "R", size=(900, 560), margins=(80, 40, 55, 75)), screen, "screen",
        reads)
    add(certificate("cert_grace_turn025", "Grace", size=(1600, 1000), scale=2),
        scan(turn=0.25, quality=90), "scan", reads)
    add(certificate("dashed_grace", "Grace", legend=True,
                    curves=[curve("0deg", full, response(full), "000000", label="0 deg",
                                  target=True, start=250),
                            curve("90deg", full, response90(full), "000000", "dashed",
                                  label="90 deg")]),
        screen, "screen", same_ink)
    add(certificate("hidden90_R", "R", legend="lower left",
                    curves=[curve("90deg", full, response90(full), "e41a1c", label="90°",
                                  target=True, start=7500),
                            curve("0deg", full, response(full), "000000", label="0°")]),
        screen, "screen", several)
    add(certificate("labelbox_R_turn1", "R", size=(1600, 1000), scale=2,
                    box=(70, response(np.array([70.0]))[0], "Free field 0°")),
        scan(turn=-1.0, quality=88), "scan", reads)
    add(certificate("photo_R_tilt3", "R", size=(1600, 1000), scale=2),
        photo(3, yaw=1.0, roll=0.5, scale=0.75, quality=88), "photo", reads)
    add(certificate("photo_grace_tilt8", "Grace", size=(1600, 1000), scale=2),
        photo(8, yaw=3.0, roll=2.0, scale=0.75, quality=80), "photo", reads)
    add(base("blur_R", "R", size=(1600, 1000), scale=2,
             curves=[curve("response", full, response(full), "d95f02", target=True)]),
        scan(blur=2.0, quality=90), "scan", reads)
    add(base("jpeg80_grace", "Grace",
             curves=[curve("response", full, gentle(full), "1b9e77", target=True)]),
        scan(blur=0, quality=80, noise=2), "scan", reads)
    add(certificate("small600_R", "R", size=(600, 375), margins=(55, 20, 35, 50), font=8,
                    title="Free-field response"),
        screen, "screen", reads)
    # A flat stretch two pixels above a grid line on a 600 px chart (0.15 dB
    # at its 14 px to the dB).
    flat = np.where((full > 100) & (full < 3000), 0.15,
                    0.15 + 2.5 * np.sin(np.clip(np.log10(full / 3000), -1, 1) * 2.0)
                    * np.where(full < 100, -np.log10(full / 100) / 0.7, 1))
    add(base("small600_flat_matplotlib", "matplotlib", size=(600, 375),
             margins=(60, 25, 40, 55), font=8, grid="b0b0b0",
             curves=[curve("response", full, flat, "1f77b4", target=True)]),
        screen, "screen", reads)
    # Reference points inside the chart, at 200 Hz and 5 kHz, on a turned scan.
    inner = [(200, 4), (5000, 4), (5000, -6), (200, -6)]
    add(certificate("inner_points_gnuplot_turn05", "gnuplot", size=(1600, 1000), scale=2,
                    points=inner),
        scan(turn=0.5, quality=88), "scan", reads)
    # A peak that runs off the top of the frame: no reading can stand behind
    # the levels there, so the only right answer is a refusal.
    peak = response(full) + 9 * np.exp(-((np.log10(full) - 3.95) / 0.1) ** 2)
    add(base("offscale_matplotlib", "matplotlib", grid="cccccc",
             curves=[curve("response", full, peak, "1f77b4", target=True)]),
        screen, "screen", dict(color="refuses", found="refuses", start="refuses"))
    # Both curves black and solid, the 90 degree one under the other up to
    # 2 kHz: its colour cannot tell them apart, a point on it can.
    add(certificate("hidden90_black_grace", "Grace",
                    curves=[curve("90deg", full, response90(full), "000000", target=True,
                                  start=7500),
                            curve("0deg", full, response(full), "000000")]),
        screen, "screen", same_ink)
    # A notch whose flanks fall 12 dB to the octave, on a turned scan.
    dip = response(full) - 7 * np.maximum(0, 1 - np.abs(np.log2(full / 1500)) / 0.55)
    add(base("notch_gnuplot_turn025", "gnuplot", size=(1600, 1000), scale=2,
             curves=[curve("response", full, dip, "1946c8", target=True, start=450)]),
        scan(turn=0.25, quality=88), "scan", reads)
    # Tinted paper, scanned.
    add(certificate("tinted_grace_turn05", "Grace", size=(1600, 1000), scale=2),
        lambda chain: (chain.tint((246, 236, 200)), scan(turn=0.5, quality=85)(chain))[1],
        "scan", reads)
    return out


def axis_cases():
    """The axes' labels as charts print them, each case read with --auto-axes too."""
    full = sweep(20, 20000)
    out = []

    def add(plan, path, kind, expect=None):
        plan["path"] = path
        plan["kind"] = kind
        plan["expect"] = expect or dict(color="reads", found="reads", start="reads",
                                        auto="reads")
        plan["tolerance"] = 0.5 if kind == "photo" else 0.3
        out.append(plan)

    big = dict(size=(1600, 1000), scale=2)
    add(base("axes_k_R", "R", grid="c0c0c0", **big,
             curves=[curve("response", full, response(full), "1946c8", target=True)]),
        screen, "screen")
    add(base("axes_decimal_grace", "Grace", grid="c0c0c0", xticks=DECADE_X, **big,
             curves=[curve("response", full, gentle(full), "1946c8", target=True)]),
        screen, "screen")
    add(certificate("axes_sup_matplotlib", "matplotlib", xlabels="sup", **big), screen, "screen")
    add(certificate("axes_sup_gnuplot", "gnuplot", xlabels="sup", enhanced=True, **big,
                    title="Free-field response"),
        scan(turn=0.3, quality=90), "scan")
    add(base("axes_khz_matplotlib", "matplotlib", grid="c0c0c0", **big,
             xticks=([20, 100, 1000, 10000, 20000], ["20 Hz", "100 Hz", "1 kHz", "10 kHz",
                                                     "20 kHz"]),
             curves=[curve("response", full, response(full), "000000", target=True)]),
        screen, "screen")
    add(certificate("axes_db_gnuplot", "gnuplot", **big,
                    yticks=(list(range(-10, 11, 5)),
                            ["−10 dB", "−5 dB", "0 dB", "+5 dB", "+10 dB"])),
        screen, "screen")
    add(base("axes_hyphen_db_R", "R", grid="c0c0c0", **big,
             yticks=(list(range(-10, 11, 5)), ["-10dB", "-5dB", "0dB", "5dB", "10dB"]),
             curves=[curve("response", full, gentle(full), "7570b3", target=True)]),
        screen, "screen")
    low = sweep(10, 40, 200)
    add(base("axes_zoom_R", "R", frange=(10, 40), lrange=(-8, 2), grid="c0c0c0", **big,
             xticks=([10, 20, 30, 40], ["10", "20", "30", "40"]),
             yticks=(list(range(-8, 3, 2)), None),
             curves=[curve("response", low, 0.4 - 7 / (1 + (low / 13) ** 2)
                           + 0.5 * np.sin(6 * np.log10(low)), "1946c8", target=True,
                           start=25)]),
        screen, "screen")
    add(certificate("axes_plus_grace", "Grace", lrange=(-6, 4), **big,
                    yticks=(list(range(-6, 5, 2)), ["-6", "-4", "-2", "0", "+2", "+4"]),
                    curves=[curve("response", full, 0.6 * response(full) + 0.3, "000000",
                                  target=True)]),
        screen, "screen")
    add(base("axes_phase_matplotlib", "matplotlib", grid="c0c0c0", size=(1600, 1000), scale=2,
             margins=(80, 80, 50, 75), phase=dict(range=(-180, 180),
                                                  ticks=list(range(-180, 181, 90))),
             curves=[curve("response", full, response(full), "1f77b4", target=True),
                     curve("phase", full, response(full), "d62728", "dashed", axis="phase",
                           phase=phase_curve(full))]),
        screen, "screen", dict(color="reads", found="either", start="reads", auto="reads"))
    # One chart scanned at 150, 300 and 600 dpi (10 x 6 inches).
    for dpi in (150, 300, 600):
        add(certificate("scan%d_matplotlib" % dpi, "matplotlib", size=(6000, 3600), dpi=600,
                        scale=6, margins=(90, 40, 60, 80)),
            scan(turn=0.2, scale=dpi / 600, blur=0.7, quality=85, noise=2), "scan")
    add(certificate("scan_blur_turn1_gnuplot", "gnuplot", size=(2400, 1500), scale=3),
        scan(turn=1.0, blur=2.2, quality=80, noise=2), "scan")
    add(certificate("scan_gray_light_R", "R", size=(2400, 1500), scale=3),
        scan(turn=0.5, blur=1.0, light=0.45, gray=True, quality=85, noise=2), "scan")
    add(certificate("photo_axes_matplotlib", "matplotlib", size=(2400, 1500), scale=3),
        photo(5, yaw=-2.0, roll=1.0, scale=0.6, quality=85), "photo")
    add(certificate("scan_blur_turn1_small_R", "R", size=(1200, 750), scale=1.5),
        scan(turn=1.0, blur=1.5, quality=80, noise=2), "scan")
    # Axes that cannot be read: no tick labels, labels on one axis only, and
    # labels too small to read safely. Hand-given points still read them.
    by_hand = dict(color="reads", found="reads", start="reads")
    add(certificate("axes_unlabelled_gnuplot", "gnuplot", **big,
                    xticks=(STANDARD_X[0], [""] * len(STANDARD_X[0])),
                    yticks=(list(range(-10, 11, 2)), [""] * 11)),
        screen, "screen", dict(by_hand, auto="refuses"))
    add(certificate("axes_level_unlabelled_R", "R", **big,
                    yticks=(list(range(-10, 11, 2)), [""] * 11)),
        screen, "screen", dict(by_hand, auto="refuses"))
    add(base("axes_tiny_matplotlib", "matplotlib", grid="c0c0c0", font=4.5,
             curves=[curve("response", full, response(full), "1946c8", target=True)]),
        screen, "screen", dict(by_hand, auto="either"))
    return out


def fmt_point(x, y, f, v):
    return "%.3f,%.3f=%.10g,%.10g" % (x, y, f, v)


def make(plan):
    rgb, pixel_map = programs.RENDERERS[plan["program"]](plan)
    programs.check_map(rgb, pixel_map, plan)
    chain = degrade.Chain(rgb)
    quality = plan["path"](chain)
    image = plan["name"] + (".png" if quality is None else ".jpg")
    chain.save(os.path.join(OUT, image), quality)

    def final(f, v):
        return degrade.apply(chain.matrix, *pixel_map(f, v))

    lo, hi = plan["frange"]
    dlo, dhi = plan["lrange"]
    corners = [(lo, dhi), (hi, dhi), (hi, dlo), (lo, dlo)]
    lines = ["# %s: drawn by %s; %s" % (plan["name"], plan["program"],
                                         ", ".join(chain.steps) or "as drawn"),
             "image " + image,
             "program " + plan["program"],
             "kind " + plan["kind"],
             "range %g %g" % (lo, hi),
             "levels %g %g" % (dlo, dhi),
             "tolerance %g" % plan["tolerance"],
             "axis_px %g" % (2 if plan["kind"] == "photo" else 1)]
    for f, v in corners:
        lines.append("frame " + fmt_point(*final(f, v), f, v))
    for f, v in plan.get("points", corners):
        lines.append("point " + fmt_point(*final(f, v), f, v))
    for mode, verdict in plan["expect"].items():
        lines.append("expect %s %s" % (mode, verdict))
    for c in plan["curves"]:
        lines.append("curve %s %s %s%s" % (c["name"], c["color"].upper(), c["style"],
                                           " target" if c["target"] else ""))
        if c["target"]:
            f = c["start"]
            v = float(np.interp(math.log10(f), np.log10(c["f"]), c["db"]))
            lines.append("start %.3f,%.3f" % final(f, v))
        for f, v in zip(c["f"], c["db"]):
            lines.append("%.7g %.6f" % (f, v))
    with open(os.path.join(OUT, plan["name"] + ".truth"), "w") as out:
        out.write("\n".join(lines) + "\n")
    print("%-28s %s %dx%d, ink under the truth at %d %% of the curve"
          % (plan["name"], image, chain.size[0], chain.size[1], 100 * ink_share(chain, final, plan)))


def ink_share(chain, final, plan):
    """The share of points along the target curve where the saved image is
    darker within a pixel of the truth than the paper beside it: a check on
    the truth, low only where a box or another curve covers the curve."""
    gray = chain.image.mean(axis=2)
    target = next(c for c in plan["curves"] if c["target"])
    lo = max(plan["frange"][0], target["f"][0])
    hi = min(plan["frange"][1], target["f"][-1])
    hits = 0
    frequencies = np.geomspace(lo * 1.02, hi / 1.02, 200)
    for f in frequencies:
        v = float(np.interp(math.log10(f), np.log10(target["f"]), target["db"]))
        x, y = final(f, v)
        i, j = int(round(y)), int(round(x))
        near = gray[i - 1:i + 2, j - 1:j + 2].min()
        paper = np.percentile(gray[i - 12:i + 13, j - 12:j + 13], 75)
        hits += near < paper - 40
    return hits / len(frequencies)


def main(names):
    os.makedirs(OUT, exist_ok=True)
    everything = cases() + axis_cases()
    for plan in everything:
        if not names or plan["name"] in names:
            make(plan)
    with open(os.path.join(OUT, "manifest.txt"), "w") as out:
        out.write("# The chart set's cases, one a line: NAME (its NAME.truth beside this).\n")
        out.write("# Remade by ../make_set.py; known_failures.txt lists how today's\n")
        out.write("# digitizer fails which.\n")
        for plan in everything:
            out.write(plan["name"] + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
