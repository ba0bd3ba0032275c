// Reading one curve off a chart image: which pixels are the curve's ink, and
// the walk along the frequency axis that follows them.
#pragma once

#include <optional>
#include <vector>

#include "digitize/axis_calibration.h"
#include "digitize/image.h"

namespace trimscribe {

// Colour distance (Euclidean in RGB, 0 to 441) within which a pixel counts as
// the curve's ink. The default takes in the blends JPEG and anti-aliasing
// leave at a curve's edges, and stays clear of paper, grey grid lines and a
// second curve of another hue.
inline constexpr double kDefaultTolerance = 100;

// Sorts pixels into the curve's ink and the rest. A pixel belongs to the
// curve when it lies within the tolerance of the curve's colour and nearer to
// it than to the paper: a pale curve on white must not claim the paper's own
// JPEG noise.
class InkClassifier {
 public:
  InkClassifier(Rgb curve, Rgb paper, double tolerance);
  bool IsCurve(Rgba pixel) const {
    const Rgb colour = OverPaper(pixel);
    const int toCurve = DistanceSquared(colour, curve_);
    return toCurve <= limit_ && toCurve < DistanceSquared(colour, paper_);
  }

 private:
  Rgb curve_;
  Rgb paper_;
  int limit_;
};

// The most common colour of the image (quantised, then averaged): the paper.
Rgb PaperColor(const RgbaImage& image);

// The colour of the ink under a click: of the pixels within a few pixels of
// it, the one that stands out most from the paper, so a click on a curve's
// pale edge still gives its core colour.
Rgb PickColor(const RgbaImage& image, PixelPoint click);

// The curve's colour when none is given: the most common colour that is
// neither the paper (nor its blends) nor thin like grid lines and lettering.
// Nothing when the image holds no such colour.
std::optional<Rgb> FindCurveColor(const RgbaImage& image);

struct TracePoint {
  double X = 0;  // pixels
  double Y = 0;
  double Frequency = 0;  // Hz
  double Level = 0;      // dB
};

struct TraceSettings {
  Rgb Color;
  double Tolerance = kDefaultTolerance;
  // A point on or next to the curve (the user's click). Without it the
  // tracer starts where one curve of the colour stands alone.
  std::optional<PixelPoint> Start;
};

// Walks the curve in both directions from its start, one pixel along the
// frequency axis at a time in the calibrated frame, so rotation does not
// matter. Each step takes the centre of the run of curve pixels nearest to
// where the curve was heading; gaps (dashes, labels printed over the curve, a
// crossing curve drawn on top) are stepped over and later joined by straight
// lines; the walk ends where no curve pixel turns up for a long stretch.
// Points ascend in frequency. Throws DigitizeError when the colour does not
// occur or no run of it is found to start from.
std::vector<TracePoint> TraceCurve(const RgbaImage& image, const AxisCalibration& calibration,
                                   const TraceSettings& settings);

}  // namespace trimscribe
