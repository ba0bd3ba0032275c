// The map between a chart image's pixels and its values. A printed chart has a
// logarithmic frequency axis and a linear level axis, so in the frame
// (u, v) = (log10 f, level in dB) the chart is a plain affine image of the
// page:
//
//   u = a·x + b·y + c,   v = d·x + e·y + g
//
// with (x, y) in pixels, (0, 0) the centre of the top-left pixel, x to the
// right and y down. Three reference points fix the six coefficients; with more
// they are the least-squares fit. An affine map, rather than one scale per
// axis, keeps a scan that is rotated or sheared by a few degrees reading
// right.
#pragma once

#include <array>
#include <vector>

namespace trimscribe {

struct ReferencePoint {
  double X = 0;  // pixels
  double Y = 0;
  double Frequency = 0;  // Hz, above 0
  double Level = 0;      // dB
};

struct PixelPoint {
  double X = 0;
  double Y = 0;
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

class AxisCalibration {
 public:
  // Throws DigitizeError, naming the fault, for fewer than three points, a
  // frequency of 0 Hz or below, points that lie on one line in the image or
  // whose values lie on one line (three points on the same level line, say).
  explicit AxisCalibration(const std::vector<ReferencePoint>& points);

  ChartValue ValueAt(PixelPoint pixel) const;
  PixelPoint PixelAt(ChartValue value) const;
  double FrequencyAt(PixelPoint pixel) const;

  // Pixels moved per unit of u (one decade) along the level line, and per dB
  // along the frequency line: the lengths of the two axis directions.
  double PixelsPerDecade() const;
  double PixelsPerDb() const;
  // Largest distance, in pixels, between a reference point and where the map
  // puts its values: 0 for three points, a measure of fit beyond.
  double WorstResidual() const { return worstResidual_; }

 private:
  // Rows of the forward map: u = fu[0]·x + fu[1]·y + fu[2], v likewise.
  std::array<double, 3> fu_{};
  std::array<double, 3> fv_{};
  // The inverse: x = ix[0]·u + ix[1]·v + ix[2], y likewise.
  std::array<double, 3> ix_{};
  std::array<double, 3> iy_{};
  double worstResidual_ = 0;
};

}  // namespace trimscribe
