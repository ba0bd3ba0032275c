// Reading a chart from its drawing rather than its pixels: the frame and the
// grid from long axis-parallel segments, the tick labels from the text items
// beside them (exact strings at exact places), each axis weighed by its two
// witnesses, and the curves from the remaining stroked paths. A curve read
// this way is exact: its points are the path's own vertices mapped through
// the axes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "digitize/axis_witness.h"
#include "digitize/image.h"
#include "digitize/pipeline.h"
#include "digitize/vector_page.h"

namespace trimscribe {

// One axis: value = Slope·position + Offset, in page points (log10 f on the
// frequency axis).
struct VectorAxis {
  double Slope = 0;
  double Offset = 0;
  std::string Witnesses;  // as the axis weighing names them
  double ValueAt(double position) const { return Slope * position + Offset; }
};

struct VectorCurvePoint {
  double X = 0;  // page points
  double Y = 0;
  double Frequency = 0;  // Hz
  double Level = 0;      // dB, through the level axis
  double Phase = 0;      // degrees, through the phase axis where there is one
};

struct VectorCurve {
  // The path's vertices inside the frame's frequency span, ascending in
  // frequency, with points added where the path crosses the frame's sides.
  std::vector<VectorCurvePoint> Points;
  Rgb Color;
  bool Dashed = false;
  double Width = 0;
  std::string Name;  // the legend's text beside a sample of its style
  double Low = 0;    // Hz, the range it covers
  double High = 0;
};

struct VectorChart {
  VectorRect Frame;
  VectorAxis Frequency;
  VectorAxis Level;
  std::optional<VectorAxis> Phase;  // a right-hand axis in degrees
  std::vector<VectorCurve> Curves;  // in drawing order
  double PlottedLow = 0;            // Hz at the frame's left and right sides
  double PlottedHigh = 0;
};

// Whether the page holds a chart frame with grid lines at all: a page
// without one is a scan (or has no chart) and goes to the image pipeline.
bool HasVectorFrame(const VectorPage& page);

// Throws DigitizeError with the user's message when the page holds no
// chart, its frequency axis is not logarithmic, an axis's labels and lines
// disagree, or no curve is drawn in the frame.
VectorChart ReadVectorChart(const VectorPage& page);

// The chart's curves as the digitizer's curve list, in drawing order, with
// the last stage's verdict on each: a curve read from its path is all its
// own ink (support 1) and cannot be lost, so only one over too little of the
// plot is partial. An end inside the frame is the curve's own.
DigitizeResult VectorCurveList(const VectorChart& chart);

// The message for a page with no chart.
inline constexpr const char* kNoVectorChart =
    "holds no chart: no plot frame with grid lines and labelled axes was found on the page.";

}  // namespace trimscribe
