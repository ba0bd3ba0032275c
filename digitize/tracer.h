// Reading one curve off a chart image: the path across the plot's columns
// through the pixels of the curve's ink.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "digitize/axis_calibration.h"
#include "digitize/image.h"
#include "digitize/inks.h"
#include "digitize/scan.h"

namespace trimscribe {

struct TraceSettings {
  Rgb Color;
  double Tolerance = kDefaultTolerance;
  // A point on or next to the curve (the user's click): the path goes
  // through it. Without it the best path of all is the curve.
  std::optional<PixelPoint> Start;
  // Where the curve may lie (inside the frame); the whole image without it.
  std::optional<Quad> Area;
  // Whether the scan's long straight lines count: pixels on a long vertical
  // one are never the curve, and runs wholly on a horizontal one are
  // followed only where they continue the curve.
  bool UseLines = true;
};

// A curve's path across the columns of the calibrated frame, one column per
// pixel along the frequency axis.
struct TracedPath {
  // Ascending in frequency.
  std::vector<TracePoint> Points;
  // How many of them lie beneath another ink: where the curve is hidden
  // under another one, whose line the path follows.
  std::size_t Beneath = 0;
};

// Finds the curve as the best path over the runs of its ink in every column
// of the plot (dynamic programming from column to column, in both
// directions), not as a walk that stops at the first gap. A path earns
// for each column of the curve's own ink and pays for jumping away from
// where it was heading and for each column it bridges: dashes, lettering, a
// label box, a line down the page crossing it, or another curve drawn over
// it cost less than plain paper. Where its ink runs on into a line of
// another ink (a curve drawn over it where the two coincide) it may follow
// that line beneath, up to the frame's side, where the two merge rather
// than cross. Runs much wider than the line are a steep flank, whose
// centres the path follows, so a notch or a peak keeps its extreme; or the
// curve merged with a crossing line, where the level between its neighbours
// is taken. Without a start the best path of
// all is the curve; with one, the best through the run at it. The number
// of columns is bounded by the image's size. Throws DigitizeError when the
// colour does not occur or no run of it is found to start from.
TracedPath TracePath(const ChartScan& scan, const AxisCalibration& calibration,
                     const TraceSettings& settings);
// The path's points alone.
std::vector<TracePoint> TraceCurve(const ChartScan& scan, const AxisCalibration& calibration,
                                   const TraceSettings& settings);

// The scan's inks as the ink classifier takes them: white paper, the palette.
ChartInks ScanInks(const ChartScan& scan);

}  // namespace trimscribe
