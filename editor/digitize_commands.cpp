// Applying a curve read off a chart image: the trace goes onto the grid the
// way a calibration file does, and the connection list becomes the fewest
// points that reproduce it. The trace is checked in full before anything is
// asked or changed.
#include <algorithm>
#include <cmath>
#include <string>

#include "editor/editor.h"
#include "model/connection_fit.h"
#include "model/curve_tools.h"
#include "model/grid.h"
#include "model/interpolation.h"
#include "model/value_range.h"

namespace trimscribe {

namespace {

// Tenths of a hertz; a frequency far off any chart (from reference points
// typed wrong) is still written out in digits, never in exponent form.
std::string Hz(double frequency, const NumberSeparators& separators) {
  const double tenths = std::nearbyint(frequency * 10) / 10;
  if (tenths == 0 && frequency != 0)
    return FormatGrouped(frequency, 3, 9, separators) + " Hz";
  if (std::fabs(tenths) >= 1e15)
    return FormatGrouped(frequency, 5, 0, separators) + " Hz";
  return FormatGeneral(tenths, separators) + " Hz";
}

}  // namespace

Outcome Editor::ApplyTrace(const std::vector<LevelPoint>& trace, bool withPhase) {
  if (!ready())
    return Outcome::Cancelled();
  // Ascending, one point per frequency (points the user dragged onto the
  // same frequency count once, at their mean level).
  std::vector<LevelPoint> points = SortAndMerge(trace);
  if (!withPhase)
    for (LevelPoint& point : points)
      point.Phase = 0;
  for (const LevelPoint& point : points) {
    if (!LevelInRange(point.Level)) {
      return Refuse("The trace reaches " + Format(point.Level, 5, 1) +
                    " dB, a level the curve cannot hold: check the reference points' levels.");
    }
  }
  if (points.size() < 2) {
    return Refuse("The trace is too short to place: it needs points at two different frequencies.");
  }
  const double low = points.front().Frequency;
  const double high = points.back().Frequency;
  int inside = 0;
  for (int slot = 0; slot < kGridPoints; ++slot) {
    const double frequency = GridFrequency(slot, state_.SampleRate);
    inside += frequency >= low && frequency <= high ? 1 : 0;
  }
  if (inside < 2) {
    return Refuse("The trace is too short to place: from " + Hz(low, separators_) + " to " +
                  Hz(high, separators_) + " it spans fewer than two grid points.");
  }
  if (!ConfirmDiscard())
    return Outcome::Cancelled();

  UndoStep step(*this);
  // A phase read off the chart is unwrapped, laid and wrapped again; the
  // connection points take the curve's phase where they sit.
  const std::vector<GraphPoint> curve = withPhase ? LayOnGrid(points, state_.SampleRate, false)
                                                  : CurveOnGrid(points, state_.SampleRate, false);
  std::vector<GraphPoint> connections = FewestConnections(curve);
  if (withPhase)
    for (GraphPoint& connection : connections)
      for (const GraphPoint& point : curve)
        if (point.Frequency == connection.Frequency)
          connection.Phase = point.Phase;
  ReplaceCurve(curve, connections);

  std::string summary = "Trace applied: " + std::to_string(points.size()) + " points traced from " +
                        Hz(low, separators_) + " to " + Hz(high, separators_) + ", placed as " +
                        std::to_string(connections.size()) + " connection points.";
  if (withPhase)
    summary += "\nPhase: read off the chart's phase curve.";
  if (ShowSummary(kTraceCaption, summary, !withPhase)) {
    TakeMinimumPhase();
    summary += "\nPhase: the minimum phase of the levels.";
  }
  return Outcome::Done(summary);
}

}  // namespace trimscribe
