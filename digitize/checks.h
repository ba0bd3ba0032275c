// The last stage of the digitizer: whether each curve found can be stood
// behind. A curve is done only when neither end was lost (more of its ink
// continuing it beyond a trace end inside the frame), when its own ink
// supports it, when it does not run along a grid or frame line for a stretch
// that its own ink does not continue on both sides, nor along a box's border
// or through ink beside the curve, and when it covers a good part of the
// plot. Otherwise its verdict says partial or refused and its
// message names why and where.
#pragma once

#include <optional>

#include "digitize/axis_calibration.h"
#include "digitize/pipeline.h"
#include "digitize/scan.h"

namespace trimscribe {

struct CheckContext {
  const ChartScan& Scan;
  const AxisCalibration& Calibration;
  // The inside of the frame the curves were read in; nothing without one.
  std::optional<Quad> Frame;
  double Tolerance = kDefaultTolerance;
  // The curve was traced from a point the user gave: which of two curves of
  // one ink is meant is the user's word.
  bool FromStart = false;
};

// Fills each curve's ends, support, line-following, verdict and message.
// The plotted range in `result` must be set.
void CheckCurves(DigitizeResult& result, const CheckContext& context);

// Support below this share of a curve's columns is too little to stand
// behind (a dashed curve has about two thirds).
inline constexpr double kLeastSupport = 0.35;

}  // namespace trimscribe
