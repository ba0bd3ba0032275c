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

// The ink of the curve's colour beyond one end of its trace: followed
// outward from the end's level, column by column, within a window that
// widens with the distance. Returns the farthest column (in steps beyond the
// end) that such ink continuing the curve reaches, or 0 when too little of it
// does to be the curve going on.
int InkBeyond(const ChartScan& scan, const AxisCalibration& calibration, const InkClassifier& ink,
              const Columns& columns, const std::optional<Quad>& frame, const TracePoint& end,
              int direction, int steps) {
  const double u0 = std::log10(end.Frequency);
  double level = end.Level;
  int found = 0;
  int farthest = 0;
  int missed = 0;
  for (int k = 1; k <= steps; ++k) {
    const double u = u0 + direction * k * columns.StepU;
    const double reach = (6 + 0.25 * std::min(missed, 200)) / columns.PixelsPerDb;
    double nearest = 1e300;
    std::optional<double> at;
    for (double v = level - reach; v <= level + reach; v += 1 / columns.PixelsPerDb) {
      const PixelPoint p = calibration.PixelAt({u, v});
      const int x = static_cast<int>(std::lround(p.X));
      const int y = static_cast<int>(std::lround(p.Y));
      if (!scan.Contains(x, y) || (frame && !frame->Contains({p.X, p.Y})))
        continue;
      if ((scan.LayersAt(x, y) & (kOnVerticalLine | kOnHorizontalLine | kInTextBox)) != 0)
        continue;
      if (!ink.IsCurve(scan.Page.At(x, y)))
        continue;
      if (std::abs(v - level) < nearest) {
        nearest = std::abs(v - level);
        at = v;
      }
    }
    if (at) {
      level = *at;
      ++found;
      farthest = k;
      missed = 0;
    } else {
      ++missed;
    }
  }
  // A speck or a letter's edge is not the curve going on.
  if (found < 12 || found < 0.3 * farthest)
    return 0;
  return farthest;
}

// Whether a trace point lies on a long straight line across the page (a
// grid or frame line).
bool OnLine(const ChartScan& scan, const TracePoint& point) {
  for (const PageLine& line : scan.Lines) {
    if (!line.Horizontal())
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
    const InkClassifier ink(curve.Color, ScanInks(context.Scan), context.Tolerance);
    const auto endOf = [&](const TracePoint& end, double u, double edge, int direction,
                           CurveEnd& kind, double& inkTo) {
      const double toEdge = direction * (edge - u) / columns.StepU;
      inkTo = 0;
      if (toEdge <= 4) {
        kind = CurveEnd::FrameEdge;
        return;
      }
      const int beyond = InkBeyond(context.Scan, calibration, ink, columns, context.Frame, end,
                                   direction, static_cast<int>(toEdge));
      if (beyond == 0) {
        kind = CurveEnd::Own;
        return;
      }
      kind = CurveEnd::Lost;
      inkTo = std::pow(10.0, u + direction * beyond * columns.StepU);
    };
    endOf(curve.Trace.front(), lowU, lowEdge, -1, curve.LowEnd, curve.LowInkTo);
    endOf(curve.Trace.back(), highU, highEdge, +1, curve.HighEnd, curve.HighInkTo);

    // The longest stretch along a grid or frame line, and whether the
    // curve's own ink goes on from it at both sides.
    std::size_t bestFirst = 0, bestLast = 0, first = 0;
    bool in = false, any = false;
    for (std::size_t i = 0; i <= curve.Trace.size(); ++i) {
      const bool on = i < curve.Trace.size() && OnLine(context.Scan, curve.Trace[i]);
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
      const bool continued = bestFirst >= 5 && bestLast + 5 < curve.Trace.size();
      alongLine = stretch > std::max(30.0, 0.1 * plotSteps) && !continued;
    }

    const std::string kept = RangeText(curve.Low, curve.High);
    if (curve.LowEnd == CurveEnd::Lost || curve.HighEnd == CurveEnd::Lost) {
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
