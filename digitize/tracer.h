// Reading one curve off a chart image: the walk along the frequency axis that
// follows the pixels of the curve's ink.
#pragma once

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
  // A point on or next to the curve (the user's click). Without it the
  // tracer starts where one curve of the colour stands alone.
  std::optional<PixelPoint> Start;
  // Where the curve may lie (inside the frame); the whole image without it.
  std::optional<Quad> Area;
  // Whether the scan's long straight lines count: pixels on a long vertical
  // one are never the curve, and runs wholly on a horizontal one are
  // followed only where they continue the curve.
  bool UseLines = true;
};

// Walks the curve in both directions from its start, one pixel along the
// frequency axis at a time in the calibrated frame, so rotation does not
// matter. Each step takes the centre of the run of curve pixels nearest to
// where the curve was heading; gaps (dashes, labels printed over the curve, a
// crossing curve drawn on top) are stepped over and later joined by straight
// lines; the walk ends where no curve pixel turns up for a long stretch.
// Steep flanks are then followed column by column as a path, so a notch or a
// peak keeps its extreme. Without a start, several are tried and the longest
// curve kept. The number of steps is bounded by the image's size.
// Points ascend in frequency. Throws DigitizeError when the colour does not
// occur or no run of it is found to start from.
std::vector<TracePoint> TraceCurve(const ChartScan& scan, const AxisCalibration& calibration,
                                   const TraceSettings& settings);

// The scan's inks as the ink classifier takes them: white paper, the palette.
ChartInks ScanInks(const ChartScan& scan);

}  // namespace trimscribe
