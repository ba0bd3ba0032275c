// The map between a chart image's pixels and its values. A printed chart has a
// logarithmic frequency axis and a linear level axis, so in the frame
// (u, v) = (log10 f, level in dB) the chart is a plane image of the page. A
// scan is an affine image of it, a photo of a page lying on a table a
// projective one:
//
//   x = (a·u + b·v + c) / w,   y = (d·u + e·v + g) / w,   w = h·u + i·v + 1
//
// with (x, y) in pixels, (0, 0) the centre of the top-left pixel, x to the
// right and y down. Three reference points fix the affine map (h = i = 0);
// four or more fix the projective one, fitted by least squares in pixels, and
// each point's residual says how well it agrees. The frame's corners, with the
// values at its edges, give the map too.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "digitize/geometry.h"

namespace trimscribe {

struct ReferencePoint {
  double X = 0;  // pixels
  double Y = 0;
  double Frequency = 0;  // Hz, above 0
  double Level = 0;      // dB
};

// Throws DigitizeError, naming the fault as AxisCalibration does, when the
// points' positions alone cannot fix the map: a position that is not a number,
// or all of them on one line in the image. Their values need not be known yet.
void CheckReferencePositions(const std::vector<PixelPoint>& pixels);

// (log10 f, level)
struct ChartValue {
  double U = 0;
  double V = 0;
};

// A residual from which a reference point does not fit the others, in
// pixels: more than a click's slip, less than a photo's keystone.
inline constexpr double kMisfitPixels = 3.0;

class AxisCalibration {
 public:
  // Throws DigitizeError, naming the fault, for fewer than three points, a
  // frequency of 0 Hz or below, points that lie on one line in the image or
  // whose values lie on one line (three points on the same level line, say),
  // or four or more that fold the plane.
  explicit AxisCalibration(const std::vector<ReferencePoint>& points);

  // The map that puts the frame's inside corners at the values of its edges:
  // lowFrequency at the left side, highFrequency at the right, bottomLevel at
  // the bottom and topLevel at the top.
  static AxisCalibration FromFrame(const Quad& frame, double lowFrequency, double highFrequency,
                                   double bottomLevel, double topLevel);

  ChartValue ValueAt(PixelPoint pixel) const;
  PixelPoint PixelAt(ChartValue value) const;
  double FrequencyAt(PixelPoint pixel) const;

  // Whether the map is projective (from four points or more).
  bool Projective() const { return projective_; }

  // Pixels moved per unit of u (one decade) along the level line, and per dB
  // along the frequency line: the lengths of the two axis directions, at the
  // middle of the reference points (PixelsPerDecadeAt and PixelsPerDbAt
  // elsewhere; they differ across a photo).
  double PixelsPerDecade() const;
  double PixelsPerDb() const;
  double PixelsPerDecadeAt(ChartValue value) const;
  double PixelsPerDbAt(ChartValue value) const;

  // Per reference point, in the order given: how far, in pixels, it lies
  // from the map the other points make (with one point left out the others
  // still fix the map only from five points for a projective map, four for
  // an affine one; otherwise how far it lies from the map of all).
  const std::vector<double>& Residuals() const { return residuals_; }
  // Largest distance, in pixels, between a reference point and where the map
  // of all points puts its values: 0 for three or four points.
  double WorstResidual() const { return worstResidual_; }

 private:
  AxisCalibration() = default;
  void Finish();

  // value -> pixel: x = (h[0]·u + h[1]·v + h[2]) / w, y = (h[3]·u + h[4]·v +
  // h[5]) / w, w = h[6]·u + h[7]·v + h[8].
  std::array<double, 9> toPixel_{1, 0, 0, 0, 1, 0, 0, 0, 1};
  // pixel -> value, the inverse.
  std::array<double, 9> toValue_{1, 0, 0, 0, 1, 0, 0, 0, 1};
  ChartValue middle_;
  bool projective_ = false;
  std::vector<double> residuals_;
  double worstResidual_ = 0;
};

// "Reference point 3 is 6.2 px off the map the others make: check where it
// was clicked and its values." for the point that fits worst, when its
// residual is above `tolerance` pixels; nothing when every point fits.
std::optional<std::string> MisfitText(const AxisCalibration& calibration,
                                      double tolerance = kMisfitPixels);

}  // namespace trimscribe
