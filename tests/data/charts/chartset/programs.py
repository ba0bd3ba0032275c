"""The four plotting programs, each drawing a chart from one description.

Every renderer places the plot area itself, by margins given in pixels, and
returns the image with the program's own data-to-pixel map: x and y of a
pixel centre ((0,0) the top-left pixel's centre, y down) as x = ax + bx *
log10(f), y = ay + by * dB. matplotlib gives it by transData, gnuplot by the
GPVAL_TERM_* bounds it reports, R by grconvertX/grconvertY, Grace by its
viewport on the page. Each map is then checked against the frame lines found
in the drawn image (within half a pixel), so a wrong assumption about a
program's pixel convention stops the script instead of making a wrong truth.
"""
import math
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image

FONT = "Liberation Sans"


class Map:
    def __init__(self, ax, bx, ay, by):
        self.ax, self.bx, self.ay, self.by = ax, bx, ay, by

    def __call__(self, f, db):
        return self.ax + self.bx * math.log10(f), self.ay + self.by * db

    @staticmethod
    def through(x_low, x_high, y_low, y_high, plan):
        """The map from the pixel places of the range's ends."""
        lo, hi = (math.log10(v) for v in plan["frange"])
        bx = (x_high - x_low) / (hi - lo)
        dlo, dhi = plan["lrange"]
        by = (y_high - y_low) / (dhi - dlo)
        return Map(x_low - bx * lo, bx, y_low - by * dlo, by)


def frame_lines(rgb, guess, plan):
    """The frame's four sides found in the image: the centroid of the
    darkness median across the frame, within 4 px of the guess."""
    gray = 255 - np.asarray(rgb, dtype=float)[..., :3].mean(axis=2)
    x0, x1 = guess(plan["frange"][0], 0)[0], guess(plan["frange"][1], 0)[0]
    lo_db, hi_db = plan["lrange"]
    y0, y1 = guess(1, hi_db)[1], guess(1, lo_db)[1]
    rows = slice(int(y0 + 0.3 * (y1 - y0)), int(y0 + 0.7 * (y1 - y0)))
    cols = slice(int(x0 + 0.3 * (x1 - x0)), int(x0 + 0.7 * (x1 - x0)))
    column = np.median(gray[rows, :], axis=0)
    row = np.median(gray[:, cols], axis=1)

    def centroid(profile, at):
        i0 = int(round(at)) - 4
        window = profile[i0:i0 + 9].copy()
        window -= np.median(profile[i0 - 6:i0 + 15])
        window = np.maximum(window, 0)
        if window.sum() <= 0:
            raise RuntimeError("no frame line near %.1f" % at)
        return i0 + (window * np.arange(9)).sum() / window.sum()

    return centroid(column, x0), centroid(column, x1), centroid(row, y0), centroid(row, y1)


def check_map(rgb, pixel_map, plan):
    found = frame_lines(rgb, pixel_map, plan)
    x0, x1 = pixel_map(plan["frange"][0], 0)[0], pixel_map(plan["frange"][1], 0)[0]
    y0, y1 = pixel_map(1, plan["lrange"][1])[1], pixel_map(1, plan["lrange"][0])[1]
    # Half the frame line's width at most, for an odd-width line drawn on
    # an edge.
    limit = 0.5 + 0.5 * max(1.0, plan.get("scale", 1))
    for name, want, got in zip(("left", "right", "top", "bottom"), (x0, x1, y0, y1), found):
        if abs(want - got) > limit:
            raise RuntimeError("%s: the %s frame line is at %.2f, the map puts it at %.2f"
                               % (plan["name"], name, got, want))
    return found


def check_range(plan, ranges):
    """Stops when the program did not keep the axis ranges it was given."""
    want = list(plan["frange"]) + list(plan["lrange"])
    if any(abs(a - b) > 1e-6 * max(1, abs(b)) for a, b in zip(ranges, want)):
        raise RuntimeError("%s: drawn over %s, not %s" % (plan["name"], ranges, want))


def plain_texts(ticks):
    """The tick labels as given, or as the program prints a number itself."""
    values, texts = ticks
    return values, texts if texts is not None else ["%g" % v for v in values]


def data_file(folder, curve, index):
    path = os.path.join(folder, "curve%d.dat" % index)
    with open(path, "w") as out:
        for f, v in zip(curve["f"], curve["db"]):
            out.write("%.9g %.9g\n" % (f, v))
    return path


# ---------------------------------------------------------------- matplotlib

def matplotlib_chart(plan):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib import ticker

    matplotlib.rcParams["font.family"] = "DejaVu Sans"
    # Lines where transData puts them, not moved to the nearest pixel.
    matplotlib.rcParams["path.snap"] = False
    matplotlib.rcParams["axes.unicode_minus"] = plan.get("minus", "unicode") == "unicode"
    width, height = plan["size"]
    dpi = plan.get("dpi", 100)
    scale = plan.get("scale", 1)
    left, right, top, bottom = (m * scale for m in plan["margins"])
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    ax = fig.add_axes([left / width, bottom / height, 1 - (left + right) / width,
                       1 - (top + bottom) / height])
    pt = 72 / dpi  # points per pixel
    for curve in plan["curves"]:
        if curve.get("axis") == "phase":
            continue
        style = "--" if curve["style"] == "dashed" else "-"
        ax.semilogx(curve["f"], curve["db"], style, color="#" + curve["color"],
                    linewidth=curve["width"] * scale * pt, label=curve.get("label"),
                    zorder=curve.get("z", 2))
    ax.set_xlim(*plan["frange"])
    ax.set_ylim(*plan["lrange"])
    font = plan.get("font", 10) * scale * 100 / dpi
    xlabels = plan.get("xlabels", "plain")
    if xlabels == "sup":
        ax.xaxis.set_major_locator(ticker.LogLocator(base=10))
        ax.xaxis.set_major_formatter(ticker.LogFormatterSciNotation())
    else:
        ticks, texts = plan["xticks"]
        ax.xaxis.set_major_locator(ticker.FixedLocator(ticks))
        ax.xaxis.set_major_formatter(ticker.FixedFormatter(texts))
    ax.xaxis.set_minor_locator(ticker.LogLocator(base=10, subs=np.arange(2, 10)))
    ax.xaxis.set_minor_formatter(ticker.NullFormatter())
    ticks, texts = plan["yticks"]
    ax.yaxis.set_major_locator(ticker.FixedLocator(ticks))
    if texts is not None:
        ax.yaxis.set_major_formatter(ticker.FixedFormatter(texts))
    points = scale * 100 / dpi
    ax.tick_params(labelsize=font, width=0.8 * points, length=3.5 * points)
    ax.tick_params(which="minor", width=0.6 * points, length=2 * points)
    grid = plan.get("grid", "b0b0b0")
    if grid:
        ax.grid(True, which="major", color="#" + grid, linewidth=0.8 * scale * pt * 1.4)
        ax.grid(True, which="minor", color="#" + plan.get("minor", grid),
                linewidth=0.5 * scale * pt * 1.4)
    for side in ax.spines.values():
        side.set_color("#" + plan.get("frame", "000000"))
        side.set_linewidth(plan.get("frame_width", 1.2) * scale * pt)
    ax.set_xlabel(plan.get("xtitle", "Frequency (Hz)"), fontsize=font)
    ax.set_ylabel(plan.get("ytitle", "Level (dB)"), fontsize=font)
    if plan.get("title"):
        ax.set_title(plan["title"], fontsize=font * 1.1)
    if plan.get("legend"):
        ax.legend(loc=plan["legend"], fontsize=font * 0.9, framealpha=1)
    if plan.get("box"):
        f, v, text = plan["box"]
        ax.text(f, v, text, fontsize=font, ha="center", va="center", zorder=5,
                bbox=dict(boxstyle="square,pad=0.4", facecolor="white", edgecolor="black",
                          linewidth=0.8 * scale * pt))
    if plan.get("phase"):
        phase = plan["phase"]
        twin = ax.twinx()
        for curve in plan["curves"]:
            if curve.get("axis") == "phase":
                style = "--" if curve["style"] == "dashed" else "-"
                twin.semilogx(curve["f"], curve["phase"], style, color="#" + curve["color"],
                              linewidth=curve["width"] * scale * pt)
        twin.set_ylim(*phase["range"])
        twin.yaxis.set_major_locator(ticker.FixedLocator(phase["ticks"]))
        twin.yaxis.set_major_formatter(ticker.FixedFormatter(
            ["%d\u00b0" % t if t >= 0 else "\u2212%d\u00b0" % -t for t in phase["ticks"]]))
        twin.tick_params(labelsize=font)
        twin.set_ylabel("Phase (degrees)", fontsize=font)
        for side in twin.spines.values():
            side.set_color("#" + plan.get("frame", "000000"))
            side.set_linewidth(plan.get("frame_width", 1.2) * scale * pt)
    if plan.get("page_title"):
        fig.text(0.5, 1 - 0.35 * top / height, plan["page_title"], ha="center",
                 fontsize=font * 1.6)
        for i, line in enumerate(plan.get("page_lines", [])):
            fig.text(left / width, 1 - (0.55 + 0.12 * i) * top / height, line, fontsize=font)
    fig.canvas.draw()
    check_range(plan, list(ax.get_xlim()) + list(ax.get_ylim()))
    canvas_w, canvas_h = fig.canvas.get_width_height()
    assert (canvas_w, canvas_h) == (width, height), (canvas_w, canvas_h)

    def pixel(f, v):
        x, y = ax.transData.transform((f, v))
        return x - 0.5, height - y - 0.5

    (x_lo, y_lo), (x_hi, y_hi) = (pixel(plan["frange"][0], plan["lrange"][0]),
                                  pixel(plan["frange"][1], plan["lrange"][1]))
    pixel_map = Map.through(x_lo, x_hi, y_lo, y_hi, plan)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "chart.png")
        fig.savefig(path, dpi=dpi)
        plt.close(fig)
        rgb = np.asarray(Image.open(path).convert("RGB"))
    return rgb, pixel_map


# ---------------------------------------------------------------- gnuplot

def gnuplot_text(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def gnuplot_chart(plan):
    width, height = plan["size"]
    scale = plan.get("scale", 1)
    left, right, top, bottom = (m * scale for m in plan["margins"])
    font = plan.get("font", 10) * scale
    grid = plan.get("grid", "b0b0b0")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "chart.png")
        bounds = os.path.join(folder, "bounds.txt")
        lines = [
            'set terminal pngcairo size %d,%d font "%s,%g" linewidth %g %s'
            % (width, height, FONT, font, scale, "enhanced" if plan.get("enhanced") else
               "noenhanced"),
            'set output "%s"' % out,
            "set encoding utf8",
            "set logscale x",
            "set xrange [%g:%g]" % plan["frange"],
            "set yrange [%g:%g]" % plan["lrange"],
            # Screen fractions from the pixel margins (screen 0 is the
            # first pixel, 1 the last).
            "set lmargin at screen %.9f" % (left / (width - 1)),
            "set rmargin at screen %.9f" % (1 - right / (width - 1)),
            "set tmargin at screen %.9f" % (1 - top / (height - 1)),
            "set bmargin at screen %.9f" % (bottom / (height - 1)),
            'set border lc rgb "#%s" lw %g' % (plan.get("frame", "000000"),
                                               plan.get("frame_width", 1.2)),
            'set xlabel "%s"' % gnuplot_text(plan.get("xtitle", "Frequency (Hz)")),
            'set ylabel "%s"' % gnuplot_text(plan.get("ytitle", "Level (dB)")),
        ]
        if plan.get("title"):
            lines.append('set title "%s"' % gnuplot_text(plan["title"]))
        xlabels = plan.get("xlabels", "plain")
        if xlabels == "sup":
            # Decades as 10 with the exponent raised (enhanced text).
            decades = range(int(math.ceil(math.log10(plan["frange"][0]))),
                            int(math.floor(math.log10(plan["frange"][1]))) + 1)
            lines.append("set xtics (%s)" % ", ".join('"10^{%d}" %g' % (d, 10 ** d)
                                                      for d in decades))
        else:
            ticks, texts = plan["xticks"]
            lines.append("set xtics (%s)" % ", ".join('"%s" %g' % (gnuplot_text(t), v)
                                                      for v, t in zip(ticks, texts)))
        # Minor tics at 2..9 of every decade, which a list of tics leaves out.
        low, high = (math.log10(v) for v in plan["frange"])
        minor = [m * 10 ** d for d in range(int(math.floor(low)), int(math.ceil(high)) + 1)
                 for m in range(2, 10) if plan["frange"][0] < m * 10 ** d < plan["frange"][1]]
        lines.append("set xtics add (%s)" % ", ".join('"" %g 1' % v for v in minor))
        ticks, texts = plain_texts(plan["yticks"])
        lines.append("set ytics (%s)" % ", ".join('"%s" %g' % (gnuplot_text(t), v)
                                                  for v, t in zip(ticks, texts)))
        if grid:
            lines.append('set grid xtics mxtics ytics lt 1 lc rgb "#%s" lw 1, lt 1 lc rgb "#%s" '
                         'lw 0.6' % (grid, plan.get("minor", grid)))
        if plan.get("legend"):
            lines.append("set key %s opaque box" % plan["legend"].replace("upper", "top")
                         .replace("lower", "bottom"))
        else:
            lines.append("unset key")
        if plan.get("box"):
            f, v, text = plan["box"]
            lines.append("set style textbox opaque border lc rgb \"black\" margins 4,4")
            lines.append('set label 1 "%s" at %g,%g center front boxed' % (gnuplot_text(text), f, v))
        plots = []
        for i, curve in enumerate(plan["curves"]):
            path = data_file(folder, curve, i)
            title = 'title "%s"' % gnuplot_text(curve["label"]) if curve.get("label") else "notitle"
            dash = "dt 2" if curve["style"] == "dashed" else "dt 1"
            plots.append('"%s" using 1:2 with lines lc rgb "#%s" lw %g %s %s'
                         % (path, curve["color"], curve["width"], dash, title))
        lines.append("plot " + ", ".join(plots))
        lines.append('set print "%s"' % bounds)
        lines.append("print GPVAL_TERM_XMIN, GPVAL_TERM_XMAX, GPVAL_TERM_YMIN, GPVAL_TERM_YMAX, "
                     "GPVAL_X_MIN, GPVAL_X_MAX, GPVAL_Y_MIN, GPVAL_Y_MAX")
        script = "\n".join(lines) + "\n"
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
        xmin, xmax, ymin, ymax, *ranges = (float(v) for v in open(bounds).read().split())
        check_range(plan, ranges)
        rgb = np.asarray(Image.open(out).convert("RGB"))
    # GPVAL_TERM_* are in pixels from the bottom-left pixel's centre.
    pixel_map = Map.through(xmin, xmax, (height - 1) - ymin, (height - 1) - ymax, plan)
    return rgb, pixel_map


RENDERERS = {"matplotlib": matplotlib_chart, "gnuplot": gnuplot_chart}


# ---------------------------------------------------------------- R

def r_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def r_labels(texts, superscript):
    if superscript:
        return "parse(text=c(%s))" % ", ".join(r_string(t) for t in texts)
    return "c(%s)" % ", ".join(r_string(t) for t in texts)


def r_chart(plan):
    width, height = plan["size"]
    dpi = plan.get("dpi", 100)
    scale = plan.get("scale", 1)
    left, right, top, bottom = (m * scale for m in plan["margins"])
    lwd = 96 / dpi  # R's line width 1 is 1/96 inch
    cex = plan.get("font", 10) * scale * 100 / dpi / 12
    grid = plan.get("grid", "b0b0b0")
    lo, hi = plan["frange"]
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "chart.png")
        bounds = os.path.join(folder, "bounds.txt")
        lines = [
            'png(%s, width=%d, height=%d, units="px", res=%d, type="cairo", family="%s")'
            % (r_string(out), width, height, dpi, FONT),
            "par(mai=c(%g, %g, %g, %g) / %d, xaxs='i', yaxs='i', cex=%g, lend='butt')"
            % (bottom, left, top, right, dpi, cex),
            "plot.new()",
            "plot.window(xlim=c(%g, %g), ylim=c(%g, %g), log='x')" % (lo, hi, *plan["lrange"]),
        ]
        decades = range(int(math.floor(math.log10(lo))), int(math.ceil(math.log10(hi))) + 1)
        minor = [m * 10 ** d for d in decades for m in range(1, 10) if lo < m * 10 ** d < hi]
        ticks, texts = plan["xticks"]
        yticks, ytexts = plain_texts(plan["yticks"])
        if grid:
            lines.append("abline(v=c(%s), col='#%s', lwd=%g)"
                         % (", ".join("%g" % v for v in minor), plan.get("minor", grid),
                            0.7 * scale * lwd))
            lines.append("abline(v=c(%s), h=c(%s), col='#%s', lwd=%g)"
                         % (", ".join("%g" % v for v in ticks),
                            ", ".join("%g" % v for v in yticks), grid, 1.0 * scale * lwd))
        for i, curve in enumerate(plan["curves"]):
            path = data_file(folder, curve, i)
            lines.append("d <- read.table(%s)" % r_string(path))
            lines.append("lines(d$V1, d$V2, col='#%s', lwd=%g, lty=%d)"
                         % (curve["color"], curve["width"] * scale * lwd,
                            2 if curve["style"] == "dashed" else 1))
        if plan.get("box"):
            f, v, text = plan["box"]
            lines.append("w <- strwidth(%s) * 1.15; h <- strheight(%s) * 2.2" %
                         (r_string(text), r_string(text)))
                # strwidth is in user units of log10(f) on a log axis.
            lines.append("rect(%g / 10^(w/2), %g - h/2, %g * 10^(w/2), %g + h/2, col='white', "
                         "border='black', lwd=%g)" % (f, v, f, v, scale * lwd))
            lines.append("text(%g, %g, %s)" % (f, v, r_string(text)))
        if plan.get("legend"):
            where = plan["legend"].replace("lower ", "bottom").replace("upper ", "top")
            named = [c for c in plan["curves"] if c.get("label")]
            lines.append("legend('%s', legend=c(%s), col=c(%s), lty=c(%s), lwd=%g, bg='white', "
                         "inset=0.02)"
                         % (where, ", ".join(r_string(c["label"]) for c in named),
                            ", ".join("'#%s'" % c["color"] for c in named),
                            ", ".join("2" if c["style"] == "dashed" else "1" for c in named),
                            1.5 * scale * lwd))
        lines.append("box(col='#%s', lwd=%g)" % (plan.get("frame", "000000"),
                                                 plan.get("frame_width", 1.2) * scale * lwd))
        sup = plan.get("xlabels") == "sup"
        lines.append("axis(1, at=c(%s), labels=%s, lwd=0, lwd.ticks=%g)"
                     % (", ".join("%g" % v for v in ticks), r_labels(texts, sup), scale * lwd))
        lines.append("axis(1, at=c(%s), labels=FALSE, tcl=-0.25, lwd=0, lwd.ticks=%g)"
                     % (", ".join("%g" % v for v in minor), scale * lwd))
        lines.append("axis(2, at=c(%s), labels=%s, las=1, lwd=0, lwd.ticks=%g)"
                     % (", ".join("%g" % v for v in yticks), r_labels(ytexts, False),
                        scale * lwd))
        lines.append("title(main=%s, xlab=%s, ylab=%s)"
                     % (r_string(plan.get("title", "")),
                        r_string(plan.get("xtitle", "Frequency (Hz)")),
                        r_string(plan.get("ytitle", "Level (dB)"))))
        lines.append("cat(grconvertX(c(%g, %g), 'user', 'device'), grconvertY(c(%g, %g), "
                     "'user', 'device'), 10^par('usr')[1:2], par('usr')[3:4], file=%s)"
                     % (lo, hi, *plan["lrange"], r_string(bounds)))
        lines.append("invisible(dev.off())")
        subprocess.run(["Rscript", "-"], input="\n".join(lines) + "\n", text=True, check=True)
        x_lo, x_hi, y_lo, y_hi, *ranges = (float(v) for v in open(bounds).read().split())
        check_range(plan, ranges)
        rgb = np.asarray(Image.open(out).convert("RGB"))
    # Device coordinates count from the image's top-left corner, not the
    # first pixel's centre.
    return rgb, Map.through(x_lo - 0.5, x_hi - 0.5, y_lo - 0.5, y_hi - 0.5, plan)


# ---------------------------------------------------------------- Grace

def grace_text(text):
    return '"%s"' % text.replace('"', "'")


def grace_chart(plan):
    width, height = plan["size"]
    scale = plan.get("scale", 1)
    left, right, top, bottom = (m * scale for m in plan["margins"])
    side = min(width, height)
    grid = plan.get("grid", "b0b0b0")
    lo, hi = plan["frange"]
    dlo, dhi = plan["lrange"]

    def rgb_of(hex_colour):
        return tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))

    # Grace's sizes are relative to the page; 1.0 is its default text.
    char = plan.get("font", 10) * scale / 10 * 500 / side * 0.85
    lines = [
        "page size %d, %d" % (width, height),
        "default font 4",
        'map color 16 to (%d, %d, %d), "grid"' % rgb_of(grid or "ffffff"),
        'map color 17 to (%d, %d, %d), "minor"' % rgb_of(plan.get("minor", grid or "ffffff")),
        'map color 18 to (%d, %d, %d), "frame"' % rgb_of(plan.get("frame", "000000")),
    ]
    for i, curve in enumerate(plan["curves"]):
        lines.append('map color %d to (%d, %d, %d), "c%d"' % ((20 + i,) + rgb_of(curve["color"])
                                                              + (i,)))
    lines += [
        "with g0",
        "world %g, %g, %g, %g" % (lo, dlo, hi, dhi),
        # The viewport in units of the page's shorter side; Grace places it
        # on whole pixels.
        "view %.9f, %.9f, %.9f, %.9f" % (left / side, bottom / side, (width - right) / side,
                                         (height - top) / side),
        "xaxes scale Logarithmic",
        "frame color 18",
        "frame linewidth %g" % (plan.get("frame_width", 1.2) * scale),
        "xaxis label %s" % grace_text(plan.get("xtitle", "Frequency (Hz)")),
        "yaxis label %s" % grace_text(plan.get("ytitle", "Level (dB)")),
        "xaxis label char size %g" % char,
        "yaxis label char size %g" % char,
        "xaxis ticklabel char size %g" % char,
        "yaxis ticklabel char size %g" % char,
    ]
    if plan.get("title"):
        lines += ["title %s" % grace_text(plan["title"]), "title size %g" % (char * 1.1)]
    decades = range(int(math.floor(math.log10(lo))), int(math.ceil(math.log10(hi))) + 1)
    minor = [m * 10 ** d for d in decades for m in range(1, 10) if lo < m * 10 ** d < hi]
    ticks, texts = plan["xticks"]
    minor = [v for v in minor if not any(abs(v / t - 1) < 1e-9 for t in ticks)]
    marks = sorted([(v, t) for v, t in zip(ticks, texts)] + [(v, None) for v in minor])
    lines += ["xaxis tick plan type both", "xaxis tick plan %d" % len(marks)]
    for i, (v, text) in enumerate(marks):
        if text is None:
            lines.append("xaxis tick minor %d, %.9g" % (i, v))
        else:
            lines.append("xaxis tick major %d, %.9g" % (i, v))
            lines.append("xaxis ticklabel %d, %s" % (i, grace_text(text)))
    yticks, ytexts = plain_texts(plan["yticks"])
    lines += ["yaxis tick plan type both", "yaxis tick plan %d" % len(yticks)]
    for i, (v, text) in enumerate(zip(yticks, ytexts)):
        lines.append("yaxis tick major %d, %.9g" % (i, v))
        lines.append("yaxis ticklabel %d, %s" % (i, grace_text(text)))
    for axis in ("xaxis", "yaxis"):
        lines.append("%s tick major size %g" % (axis, 0.6 * scale))
        lines.append("%s tick minor size %g" % (axis, 0.35 * scale))
        if grid:
            lines += ["%s tick major grid on" % axis, "%s tick minor grid on" % axis,
                      "%s tick major color 16" % axis, "%s tick minor color 17" % axis]
    for i, curve in enumerate(plan["curves"]):
        lines += ["s%d line color %d" % (i, 20 + i),
                  "s%d line linewidth %g" % (i, curve["width"] * scale),
                  "s%d line linestyle %d" % (i, 3 if curve["style"] == "dashed" else 1)]
        if curve.get("label"):
            lines.append("s%d legend %s" % (i, grace_text(curve["label"])))
    if plan.get("legend"):
        lines += ["legend on", "legend loctype view", "legend box color 1",
                  "legend %.4f, %.4f" % ((left + 15 * scale) / side,
                                         (bottom + 60 * scale) / side),
                  "legend char size %g" % char]
    else:
        lines.append("legend off")
    if plan.get("box"):
        f, v, text = plan["box"]
        lines += ["with box", "box on", "box loctype world", "box g0",
                  "box %.6g, %.6g, %.6g, %.6g" % (f / 1.9, v - 0.9, f * 1.9, v + 0.9),
                  "box linewidth %g" % scale, "box color 1", "box fill color 0",
                  "box fill pattern 1", "box def",
                  "with string", "string on", "string loctype world", "string g0",
                  "string %.6g, %.6g" % (f / 1.7, v - 0.35), "string char size %g" % char,
                  "string def %s" % grace_text(text)]
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "chart.png")
        params = os.path.join(folder, "chart.par")
        with open(params, "w") as handle:
            handle.write("\n".join(lines) + "\n")
        files = [data_file(folder, c, i) for i, c in enumerate(plan["curves"])]
        subprocess.run(["gracebat", "-nosafe", "-autoscale", "none", "-hardcopy", "-hdevice",
                        "PNG", "-param", params, "-printfile", out] + files, check=True)
        rgb = np.asarray(Image.open(out).convert("RGB"))
    # A viewport coordinate v is the pixel centre v * side across, and
    # height - v * side down (measured on Grace 5.1's PNG device).
    return rgb, Map.through(left, width - right, height - bottom, top, plan)


RENDERERS.update({"R": r_chart, "Grace": grace_chart})
