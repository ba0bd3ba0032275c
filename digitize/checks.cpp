// The checks on each curve found. Columns are steps of one pixel along the
// frequency axis of the calibrated frame, as the curves were read.
#include "digitize/checks.h"

#include <algorithm>
#include <cmath>

#include "digitize/inks.h"
#include "digitize/tracer.h"

namespace trimscribe {

namespace {

struct Columns {
  double StepU = 0;
  double PixelsPerDb = 1;
};

// Whether a pixel lies on a long straight line of the page (a grid or frame
// line) or on text, or within `margin` pixels of a line: a blur spreads a
// line's ink beyond the pixels found for it.
bool NearLineOrText(const ChartScan& scan, int x, int y, int margin) {
  if ((scan.LayersAt(x, y) & (kOnVerticalLine | kOnHorizontalLine | kInTextBox)) != 0)
    return true;
  for (int d = 1; d <= margin; ++d)
    if ((scan.Contains(x - d, y) && (scan.LayersAt(x - d, y) & kOnVerticalLine) != 0) ||
        (scan.Contains(x + d, y) && (scan.LayersAt(x + d, y) & kOnVerticalLine) != 0) ||
        (scan.Contains(x, y - d) && (scan.LayersAt(x, y - d) & kOnHorizontalLine) != 0) ||
        (scan.Contains(x, y + d) && (scan.LayersAt(x, y + d) & kOnHorizontalLine) != 0))
      return true;
  return false;
}

// The ink of the curve's colour beyond one end of its trace: followed
// outward from the end's level, column by column, within a window that
// widens with the distance. Farthest is the farthest column (in steps beyond
// the end) that such ink continuing the curve reaches, 0 when too little of
// it does to be the curve going on (a speck, a letter's edge).
struct Beyond {
  int Farthest = 0;
  PixelPoint At;  // a pixel of it there
};

// A paler shade of a curve's ink: a colour between the paper and the ink, a
// good part of the way to the ink. What a blur leaves of a thin line where
// it has paled too far to be taken for the ink itself.
class PalerShade {
 public:
  PalerShade(Rgb ink, Rgb paper) : ink_(ink), paper_(paper) {}
  bool IsCurve(Rgba pixel) const {
    const Rgb color = OverPaper(pixel);
    const double dr = ink_.R - paper_.R, dg = ink_.G - paper_.G, db = ink_.B - paper_.B;
    const double length2 = dr * dr + dg * dg + db * db;
    if (length2 < 40.0 * 40.0)
      return false;
    const double r = color.R - paper_.R, g = color.G - paper_.G, b = color.B - paper_.B;
    const double t = (r * dr + g * dg + b * db) / length2;
    if (t < 0.15 || t > 1.2)
      return false;
    const double er = r - t * dr, eg = g - t * dg, eb = b - t * db;
    return er * er + eg * eg + eb * eb <= 30.0 * 30.0;
  }

 private:
  Rgb ink_, paper_;
};

template <class Ink>
Beyond InkBeyond(const ChartScan& scan, const AxisCalibration& calibration, const Ink& ink,
                 const Columns& columns, const std::optional<Quad>& frame, const TracePoint& end,
                 int direction, int steps, int lineMargin = 0) {
  const double u0 = std::log10(end.Frequency);
  double level = end.Level;
  int found = 0, run = 0, longestRun = 0, missed = 0;
  Beyond beyond;
  std::vector<PixelPoint> stretch, longest;
  for (int k = 1; k <= steps; ++k) {
    const double u = u0 + direction * k * columns.StepU;
    const double reach = (6 + 0.25 * std::min(missed, 200)) / columns.PixelsPerDb;
    double nearest = 1e300;
    std::optional<double> at;
    PixelPoint where;
    for (double v = level - reach; v <= level + reach; v += 1 / columns.PixelsPerDb) {
      const PixelPoint p = calibration.PixelAt({u, v});
      const int x = static_cast<int>(std::lround(p.X));
      const int y = static_cast<int>(std::lround(p.Y));
      if (!scan.Contains(x, y) || (frame && !frame->Contains({p.X, p.Y})))
        continue;
      if (NearLineOrText(scan, x, y, lineMargin))
        continue;
      if (!ink.IsCurve(scan.Page.At(x, y)))
        continue;
      if (std::abs(v - level) < nearest) {
        nearest = std::abs(v - level);
        at = v;
        where = p;
      }
    }
    if (at) {
      level = *at;
      ++found;
      run = missed <= 1 ? run + 1 : 1;
      if (run == 1)
        stretch.clear();
      stretch.push_back(where);
      if (run > longestRun) {
        longestRun = run;
        longest = stretch;
      }
      beyond.Farthest = k;
      missed = 0;
    } else {
      ++missed;
    }
  }
  // The curve going on is a stretch of ink column after column, or ink in
  // a good share of the columns up to where it reaches (a thin line that
  // JPEG has left in pieces).
  if (found < 12 || (longestRun < 10 && found < 0.25 * beyond.Farthest))
    return {};
  // To trace on from: the middle of its longest unbroken stretch.
  beyond.At = longest[longest.size() / 2];
  return beyond;
}

// Where, across the trace's span, the curve's ink draws a second thin line
// apart from the first: the lowest and highest such frequency, when it does
// in a good share of the columns (two curves of one ink, of which the trace
// may have followed either at a fork).
std::optional<std::pair<double, double>> SecondLineOfInk(const ChartScan& scan,
                                                         const AxisCalibration& calibration,
                                                         const InkClassifier& ink,
                                                         const std::optional<Quad>& frame,
                                                         const FoundCurve& curve) {
  constexpr int kColumns = 120;
  const double lowU = std::log10(curve.Low), highU = std::log10(curve.High);
  const double pixelsPerDb = calibration.PixelsPerDb();
  const ChartValue corner = calibration.ValueAt({0, 0});
  const ChartValue far = calibration.ValueAt({scan.Width - 1.0, scan.Height - 1.0});
  const double lowV = std::min(corner.V, far.V), highV = std::max(corner.V, far.V);
  int twice = 0;
  std::optional<std::pair<double, double>> where;
  for (int i = 0; i < kColumns; ++i) {
    const double u = lowU + (highU - lowU) * (i + 0.5) / kColumns;
    std::vector<std::pair<double, double>> runs;  // in pixels along the level line
    double start = 0;
    bool in = false;
    for (double t = lowV * pixelsPerDb; t <= highV * pixelsPerDb; t += 1) {
      const PixelPoint p = calibration.PixelAt({u, t / pixelsPerDb});
      const int x = static_cast<int>(std::lround(p.X));
      const int y = static_cast<int>(std::lround(p.Y));
      bool on = scan.Contains(x, y) && (!frame || frame->Contains(p)) &&
                (scan.LayersAt(x, y) & (kOnVerticalLine | kOnHorizontalLine | kInTextBox)) == 0 &&
                ink.IsCurve(scan.Page.At(x, y));
      if (on && !in)
        start = t;
      if (!on && in)
        runs.emplace_back(start, t - 1);
      in = on;
    }
    // Thin runs only (a steep flank or a filled mark is not a second line),
    // well apart.
    std::erase_if(runs, [](const auto& r) { return r.second - r.first > 8; });
    bool apart = false;
    for (std::size_t a = 0; a < runs.size() && !apart; ++a)
      for (std::size_t b = a + 1; b < runs.size() && !apart; ++b)
        apart = std::abs(runs[b].first - runs[a].second) > 12;
    if (apart) {
      ++twice;
      const double f = std::pow(10.0, u);
      where = where ? std::pair{std::min(where->first, f), std::max(where->second, f)}
                    : std::pair{f, f};
    }
  }
  if (twice < 0.2 * kColumns)
    return std::nullopt;
  return where;
}

// How far a pixel lies from the line through two corners.
double FromSide(PixelPoint p, PixelPoint a, PixelPoint b) {
  const double length = std::hypot(b.X - a.X, b.Y - a.Y);
  if (length <= 0)
    return 1e300;
  return std::abs((p.X - a.X) * (b.Y - a.Y) - (p.Y - a.Y) * (b.X - a.X)) / length;
}

// Whether a trace point lies on a long straight line across the page (a
// grid or frame line) of the curve's own ink.
bool OnLine(const ChartScan& scan, const TracePoint& point, Rgb ink) {
  for (const PageLine& line : scan.Lines) {
    // A curve of another ink drawn along a grid line is still its own.
    if (!line.Horizontal() || DistanceSquared(line.Ink, ink) > 60 * 60)
      continue;
    const double dx = line.To.X - line.From.X, dy = line.To.Y - line.From.Y;
    const double length = line.Length();
    if (length <= 0)
      continue;
    const double t = ((point.X - line.From.X) * dx + (point.Y - line.From.Y) * dy) / length;
    if (t < -1 || t > length + 1)
      continue;
    const double across =
        std::abs((point.X - line.From.X) * dy - (point.Y - line.From.Y) * dx) / length;
    if (across <= line.Width / 2 + 1.0)
      return true;
  }
  return false;
}

// A stretch of the trace that runs level along a straight line ending in a
// corner, where a line of the curve's ink turns off square: the border of a
// box drawn across the curve (a label's, the legend's), not the curve. A
// curve may be flat over a stretch, but it has no corners.
struct LevelStretch {
  double Low = 0, High = 0;  // Hz
  double Level = 0;          // dB
};

std::optional<LevelStretch> AlongBoxBorder(const ChartScan& scan,
                                           const AxisCalibration& calibration,
                                           const InkClassifier& ink,
                                           const std::vector<TracePoint>& trace,
                                           const Columns& columns) {
  constexpr double kLevel = 2;   // px from the stretch's mean level
  constexpr double kLeast = 20;  // columns
  constexpr int kSide = 12;      // px of a box's side from the corner
  const auto column = [&](std::size_t i) { return std::log10(trace[i].Frequency) / columns.StepU; };
  // How far the curve's ink runs off square from (u, level), up or down,
  // within two columns either way: a box's side turning off a corner. A side
  // the curve crosses (where it passes into the box) runs off both ways.
  const auto reach = [&](double u, double level, int direction) {
    int run = 0;
    for (int k = 3; k <= 3 + kSide; ++k) {
      bool on = false;
      for (int c = -2; c <= 2 && !on; ++c) {
        const PixelPoint p = calibration.PixelAt(
            {u + c * columns.StepU, level + direction * k / columns.PixelsPerDb});
        const int x = static_cast<int>(std::lround(p.X));
        const int y = static_cast<int>(std::lround(p.Y));
        on = scan.Contains(x, y) && !NearLineOrText(scan, x, y, 4) &&
             ink.IsCurve(scan.Page.At(x, y));
      }
      if (on)
        ++run;
      else if (k > 5)
        break;
      else
        run = 0;
    }
    return run;
  };
  // The side's direction (+1 up, -1 down), 0 for no corner.
  const auto corner = [&](double u, double level) {
    const int up = reach(u, level, 1), down = reach(u, level, -1);
    return up >= kSide && down < 4 ? 1 : down >= kSide && up < 4 ? -1 : 0;
  };
  // Whether the trace breaks off at a stretch's end (a gap, or the trace's
  // own end). A flat notch bottom between two steep flanks has corners too,
  // but the trace goes on up each flank.
  const auto breaks = [&](std::size_t end, std::size_t next) {
    return next >= trace.size() || std::abs(column(next) - column(end)) > 3;
  };
  // Whether the trace beyond a stretch's end, within ten columns, goes on
  // along the side turning off there (by twice the side's length): a flank
  // of the curve, as at a notch's flat bottom or a peak's flat top. A path
  // found over the whole plot meets a box's side only to leave it again.
  const auto goesOnAlong = [&](std::size_t end, int step, int direction) {
    const double level = trace[end].Level;
    for (auto i = static_cast<std::ptrdiff_t>(end) + step;
         i >= 0 && i < static_cast<std::ptrdiff_t>(trace.size()) &&
         std::abs(column(static_cast<std::size_t>(i)) - column(end)) <= 10;
         i += step) {
      if ((trace[static_cast<std::size_t>(i)].Level - level) * direction * columns.PixelsPerDb >=
          2 * kSide)
        return true;
    }
    return false;
  };
  for (std::size_t first = 0; first < trace.size();) {
    std::size_t last = first;
    double sum = trace[first].Level;
    while (last + 1 < trace.size() && column(last + 1) - column(last) <= 3 &&
           std::abs(trace[last + 1].Level - sum / static_cast<double>(last + 1 - first)) *
                   columns.PixelsPerDb <=
               kLevel)
      sum += trace[++last].Level;
    if (column(last) - column(first) >= kLeast) {
      const double level = sum / static_cast<double>(last - first + 1);
      const int low = corner(std::log10(trace[first].Frequency), level);
      const int high = corner(std::log10(trace[last].Frequency), level);
      const bool broken = (low != 0 || high != 0) &&
                          ((first == 0 || breaks(first, first - 1)) || breaks(last, last + 1));
      // Square corners at both ends that the trace does not follow.
      const bool boxed =
          low != 0 && high != 0 && !goesOnAlong(first, -1, low) && !goesOnAlong(last, +1, high);
      if (broken || boxed)
        return LevelStretch{trace[first].Frequency, trace[last].Frequency, level};
    }
    first = last + 1;
  }
  return std::nullopt;
}

// A short piece of the trace, on its own between two gaps or jumps, that
// lies off the line from the trace before it to the trace after it: ink
// beside the curve taken in (a letter, a box's corner), while the curve
// itself was bridged at one side at least. Pieces of a dashed curve, and
// the steps of a steep flank, lie on that line.
std::optional<LevelStretch> PieceOffTheCurve(const std::vector<TracePoint>& trace,
                                             const Columns& columns) {
  constexpr double kGap = 3;     // columns between pieces
  constexpr double kShort = 15;  // columns
  constexpr double kOff = 6;     // px off the line across
  const auto column = [&](std::size_t i) { return std::log10(trace[i].Frequency) / columns.StepU; };
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (i == 0 || column(i) - column(i - 1) > kGap ||
        std::abs(trace[i].Level - trace[i - 1].Level) * columns.PixelsPerDb >= kOff)
      pieces.emplace_back(i, i);
    else
      pieces.back().second = i;
  for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
    const auto [first, last] = pieces[k];
    // A notch's tip between the jumps of two steep flanks is the curve's.
    const bool gap =
        column(first) - column(first - 1) > kGap || column(last + 1) - column(last) > kGap;
    if (column(last) - column(first) > kShort || !gap)
      continue;
    const TracePoint& before = trace[first - 1];
    const TracePoint& after = trace[last + 1];
    const double ub = std::log10(before.Frequency), ua = std::log10(after.Frequency);
    // All of it off, not one end of a steep stretch.
    double worst = 0, nearest = 1e300;
    for (std::size_t i = first; i <= last; ++i) {
      const double t = (std::log10(trace[i].Frequency) - ub) / (ua - ub);
      const double off =
          std::abs(trace[i].Level - (before.Level + t * (after.Level - before.Level))) *
          columns.PixelsPerDb;
      worst = std::max(worst, off);
      nearest = std::min(nearest, off);
    }
    if (worst >= kOff && nearest >= kOff / 2)
      return LevelStretch{trace[first].Frequency, trace[last].Frequency, trace[first].Level};
  }
  return std::nullopt;
}

// The trace point about `span` (in log f) in from one end: from the low end
// for direction -1, from the high end for +1.
const TracePoint& InnerPoint(const std::vector<TracePoint>& trace, int direction, double span) {
  if (direction < 0) {
    const double to = std::log10(trace.front().Frequency) + span;
    for (const TracePoint& point : trace)
      if (std::log10(point.Frequency) >= to)
        return point;
    return trace.back();
  }
  const double from = std::log10(trace.back().Frequency) - span;
  for (auto it = trace.rbegin(); it != trace.rend(); ++it)
    if (std::log10(it->Frequency) <= from)
      return *it;
  return trace.front();
}

std::string Level(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", db);
  return text;
}

}  // namespace

void CheckCurves(DigitizeResult& result, const CheckContext& context) {
  const AxisCalibration& calibration = context.Calibration;
  Columns columns;
  columns.StepU = 1 / calibration.PixelsPerDecade();
  columns.PixelsPerDb = calibration.PixelsPerDb();
  const double lowEdge = std::log10(result.PlottedLow);
  const double highEdge = std::log10(result.PlottedHigh);
  const double plotSteps = (highEdge - lowEdge) / columns.StepU;
  for (FoundCurve& curve : result.Curves) {
    curve.Verdict = CurveVerdict::Done;
    curve.Message.clear();
    if (curve.Trace.empty()) {
      curve.Verdict = CurveVerdict::Refused;
      curve.Message = "Nothing of the curve was traced.";
      continue;
    }
    curve.Low = curve.Trace.front().Frequency;
    curve.High = curve.Trace.back().Frequency;
    const double lowU = std::log10(curve.Low);
    const double highU = std::log10(curve.High);
    const double spanSteps = (highU - lowU) / columns.StepU + 1;
    curve.Support = std::min(1.0, static_cast<double>(curve.Trace.size()) / spanSteps);

    // The ends: at the frame's side, the curve's own, or lost.
    const ChartInks inks = ScanInks(context.Scan);
    const InkClassifier ink(curve.Color, inks, context.Tolerance);
    const Rgb paper = inks.Paper;
    // A trace that ends at the frame's top or bottom runs off the plot.
    std::optional<double> offPlot;
    const auto endOf = [&](const TracePoint& end, double u, double edge, int direction,
                           CurveEnd& kind, double& inkTo, PixelPoint& inkAt) {
      const double toEdge = direction * (edge - u) / columns.StepU;
      inkTo = 0;
      if (toEdge <= 4) {
        kind = CurveEnd::FrameEdge;
        // Its ink going on past the side: the frame found is not the plot's
        // edge (an inner grid line taken for it).
        const Beyond outside =
            InkBeyond(context.Scan, calibration, ink, columns, std::nullopt, end, direction, 40);
        if (context.Frame && outside.Farthest > 30) {
          kind = CurveEnd::Lost;
          inkTo = std::pow(10.0, u + direction * outside.Farthest * columns.StepU);
          inkAt = outside.At;
        }
        return;
      }
      // Near a corner the curve meets the side as much as the top or bottom.
      if (context.Frame && toEdge > 0.03 * plotSteps) {
        const auto& c = context.Frame->Corners;
        const PixelPoint p{end.X, end.Y};
        const double top = FromSide(p, c[0], c[1]), bottom = FromSide(p, c[3], c[2]);
        if (top <= 4 || bottom <= 4)
          offPlot = end.Frequency;
        // A trace that stops short of the top or bottom while climbing or
        // falling steeply towards it: the curve runs on off the plot, paled
        // by a blur where the frame's line is thick.
        const TracePoint& before = InnerPoint(curve.Trace, direction, 5 * columns.StepU);
        const double steps = std::abs(std::log10(end.Frequency / before.Frequency)) / columns.StepU;
        if (steps >= 2) {
          const double rise = (end.Level - before.Level) * columns.PixelsPerDb / steps;
          const double toward = rise > 0 ? top : bottom;
          if (std::abs(rise) >= 1.5 && toward <= 20 && toward <= 5 * std::abs(rise))
            offPlot = end.Frequency;
        }
      }
      Beyond beyond = InkBeyond(context.Scan, calibration, ink, columns, context.Frame, end,
                                direction, static_cast<int>(toEdge));
      // Nor where the same curve goes on paler.
      if (beyond.Farthest == 0)
        beyond = InkBeyond(context.Scan, calibration, PalerShade(curve.Color, paper), columns,
                           context.Frame, end, direction, static_cast<int>(toEdge), 4);
      if (beyond.Farthest == 0) {
        kind = CurveEnd::Own;
        return;
      }
      kind = CurveEnd::Lost;
      inkTo = std::pow(10.0, u + direction * beyond.Farthest * columns.StepU);
      inkAt = beyond.At;
    };
    endOf(curve.Trace.front(), lowU, lowEdge, -1, curve.LowEnd, curve.LowInkTo, curve.LowInkAt);
    endOf(curve.Trace.back(), highU, highEdge, +1, curve.HighEnd, curve.HighInkTo, curve.HighInkAt);

    // The longest stretch along a grid or frame line, and whether the
    // curve's own ink goes on from it at both sides.
    std::size_t bestFirst = 0, bestLast = 0, first = 0;
    bool in = false, any = false;
    for (std::size_t i = 0; i <= curve.Trace.size(); ++i) {
      const bool on = i < curve.Trace.size() && OnLine(context.Scan, curve.Trace[i], curve.Color);
      if (on && !in) {
        first = i;
        in = true;
      } else if (!on && in) {
        in = false;
        if (!any ||
            std::log10(curve.Trace[i - 1].Frequency / curve.Trace[first].Frequency) >
                std::log10(curve.Trace[bestLast].Frequency / curve.Trace[bestFirst].Frequency)) {
          bestFirst = first;
          bestLast = i - 1;
          any = true;
        }
      }
    }
    curve.AlongLineLow = curve.AlongLineHigh = 0;
    bool alongLine = false;
    if (any) {
      curve.AlongLineLow = curve.Trace[bestFirst].Frequency;
      curve.AlongLineHigh = curve.Trace[bestLast].Frequency;
      const double stretch = std::log10(curve.AlongLineHigh / curve.AlongLineLow) / columns.StepU;
      // Its own ink goes on at a side, or the curve meets the frame there.
      const bool before = bestFirst >= 5 || curve.LowEnd == CurveEnd::FrameEdge;
      const bool after = bestLast + 5 < curve.Trace.size() || curve.HighEnd == CurveEnd::FrameEdge;
      // Most of the trace on one line is the line, not a curve.
      const bool most = stretch >= 0.6 * (spanSteps - 1);
      alongLine = stretch > std::max(30.0, 0.1 * plotSteps) && (most || !before || !after);
    }

    const std::string kept = RangeText(curve.Low, curve.High);
    const auto second = context.FromStart
                            ? std::nullopt
                            : SecondLineOfInk(context.Scan, calibration, ink, context.Frame, curve);
    if (second) {
      curve.Verdict = CurveVerdict::Refused;
      curve.Message = "Two curves are drawn in the curve's colour " + HexColor(curve.Color) +
                      ", apart from " + RangeText(second->first, second->second) +
                      ", and the trace may follow either: give a point on the one to read "
                      "where they are apart with --start";
    } else if (offPlot) {
      curve.Verdict = CurveVerdict::Partial;
      curve.Message = "The curve runs off the plot at " + HzText(*offPlot) +
                      ", beyond the frame's top or bottom, where its levels cannot be read";
    } else if (curve.LowEnd == CurveEnd::Lost || curve.HighEnd == CurveEnd::Lost) {
      const bool low = curve.LowEnd == CurveEnd::Lost;
      const double stop = low ? curve.Low : curve.High;
      const double to = low ? curve.LowInkTo : curve.HighInkTo;
      std::string text =
          "The trace stops at " + HzText(stop) + ", but the curve's ink goes on to " + HzText(to);
      // Print in the gap, which may have hidden the curve.
      const double gapLow = std::min(stop, to), gapHigh = std::max(stop, to);
      for (const TextBox& box : context.Scan.Text) {
        const PixelPoint middle{(box.Bounds.Left + box.Bounds.Right) / 2.0,
                                (box.Bounds.Top + box.Bounds.Bottom) / 2.0};
        const ChartValue value = calibration.ValueAt(middle);
        const double f = std::pow(10.0, value.U);
        const double end = low ? curve.Trace.front().Level : curve.Trace.back().Level;
        if (f > gapLow && f < gapHigh &&
            std::abs(value.V - end) * columns.PixelsPerDb < 3 * box.Bounds.Height() + 20) {
          text += " (a label box at " + HzText(f) + "?)";
          break;
        }
      }
      curve.Verdict = CurveVerdict::Partial;
      curve.Message = text;
    } else if (alongLine) {
      curve.Verdict = CurveVerdict::Refused;
      curve.Message = "The trace runs along a grid or frame line from " +
                      RangeText(curve.AlongLineLow, curve.AlongLineHigh) + " at " +
                      Level(curve.Trace[(bestFirst + bestLast) / 2].Level) +
                      ", not along a curve of its own";
    } else if (const auto border =
                   AlongBoxBorder(context.Scan, calibration, ink, curve.Trace, columns)) {
      curve.Verdict = CurveVerdict::Refused;
      curve.Message = "The trace runs along a box's border from " +
                      RangeText(border->Low, border->High) + " at " + Level(border->Level) +
                      ", not along the curve; trace that stretch by hand in the digitizer window";
    } else if (const auto piece = PieceOffTheCurve(curve.Trace, columns)) {
      curve.Verdict = CurveVerdict::Refused;
      const std::string where = HzText(piece->Low) == HzText(piece->High)
                                    ? HzText(piece->Low)
                                    : RangeText(piece->Low, piece->High);
      curve.Message = "The trace takes in ink beside the curve at " + where +
                      " (lettering or a box's corner?), "
                      "where the curve itself is hidden; trace that stretch by hand in the "
                      "digitizer window";
    } else if (curve.Support < kLeastSupport) {
      curve.Verdict = CurveVerdict::Refused;
      curve.Message = "Only " + std::to_string(std::lround(curve.Support * 100)) + " % of " + kept +
                      " is the curve's own ink; the rest would be guessed";
    } else if (CoversLittle(curve, result)) {
      curve.Verdict = CurveVerdict::Partial;
      curve.Message = "The trace covers only " + CoverageText(curve, result);
    }
  }
}

}  // namespace trimscribe
