// Least-squares fit of the affine map from pixels to (log10 f, level).
#include "digitize/axis_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "digitize/digitize_error.h"

namespace trimscribe {

namespace {

// Covariance of two centred series.
struct Spread {
  double aa = 0;
  double ab = 0;
  double bb = 0;
  // Root of the smaller eigenvalue: how far, on average, the points stray
  // from the best line through them.
  double Across() const {
    const double trace = aa + bb;
    const double det = aa * bb - ab * ab;
    const double root = std::sqrt(std::max(0.0, trace * trace / 4 - det));
    return std::sqrt(std::max(0.0, trace / 2 - root));
  }
};

Spread SpreadOf(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  double meanA = 0;
  double meanB = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    meanA += a[i] / n;
    meanB += b[i] / n;
  }
  Spread spread;
  for (std::size_t i = 0; i < a.size(); ++i) {
    spread.aa += (a[i] - meanA) * (a[i] - meanA) / n;
    spread.ab += (a[i] - meanA) * (b[i] - meanB) / n;
    spread.bb += (b[i] - meanB) * (b[i] - meanB) / n;
  }
  return spread;
}

// Points closer than this to one line in the image cannot fix the map.
constexpr double kMinimumPixelSpread = 1.0;

// The sine of the angle at which the two axes must cross, at the least (about
// 6 degrees).
constexpr double kSmallestAxisSine = 0.1;

// A value as the user would type it: plain digits, no exponent.
std::string Number(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.10g", value);
  if (std::strchr(text, 'e') != nullptr)
    std::snprintf(text, sizeof text, std::fabs(value) >= 1 ? "%.0f" : "%.12f", value);
  return text;
}

// "1 (0,0=10,0), 2 (...) and 3 (...)", as the points were given.
std::string PointList(const std::vector<ReferencePoint>& points) {
  std::string text;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ReferencePoint& p = points[i];
    if (i > 0)
      text += i + 1 == points.size() ? " and " : ", ";
    text += std::to_string(i + 1) + " (" + Number(p.X) + "," + Number(p.Y) + "=" +
            Number(p.Frequency) + "," + Number(p.Level) + ")";
  }
  return text;
}

void CheckPixelSpread(const Spread& pixels) {
  if (pixels.Across() < kMinimumPixelSpread) {
    throw DigitizeError(
        "The reference points lie on one line in the image: choose three that are not in a row.");
  }
}

std::string PointName(std::size_t index) {
  return "Reference point " + std::to_string(index + 1);
}

}  // namespace

void CheckReferencePositions(const std::vector<PixelPoint>& pixels) {
  std::vector<double> xs;
  std::vector<double> ys;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (!std::isfinite(pixels[i].X) || !std::isfinite(pixels[i].Y))
      throw DigitizeError(PointName(i) + ": the position is not a number.");
    xs.push_back(pixels[i].X);
    ys.push_back(pixels[i].Y);
  }
  CheckPixelSpread(SpreadOf(xs, ys));
}

AxisCalibration::AxisCalibration(const std::vector<ReferencePoint>& points) {
  if (points.size() < 3) {
    throw DigitizeError("At least three reference points are needed; " +
                        std::to_string(points.size()) + " given.");
  }
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<double> us;
  std::vector<double> vs;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ReferencePoint& point = points[i];
    const std::string name = PointName(i);
    if (!std::isfinite(point.X) || !std::isfinite(point.Y))
      throw DigitizeError(name + ": the position is not a number.");
    if (!(point.Frequency > 0) || !std::isfinite(point.Frequency))
      throw DigitizeError(name + ": the frequency must be above 0 Hz.");
    if (!std::isfinite(point.Level))
      throw DigitizeError(name + ": the level is not a number.");
    xs.push_back(point.X);
    ys.push_back(point.Y);
    us.push_back(std::log10(point.Frequency));
    vs.push_back(point.Level);
  }

  const Spread pixels = SpreadOf(xs, ys);
  CheckPixelSpread(pixels);
  // Values are in two different units, so compare their correlation rather
  // than a distance: a line of values makes it 1 (or -1), or one of the two
  // series does not vary at all.
  const Spread values = SpreadOf(us, vs);
  if (values.aa * values.bb - values.ab * values.ab <= 1e-9 * values.aa * values.bb ||
      values.aa == 0 || values.bb == 0) {
    throw DigitizeError(
        "The reference points' values lie on one line: give at least two different frequencies "
        "and two different levels, not all on one grid line.");
  }

  // Normal equations over centred pixels, one 2x2 system per value.
  const double n = static_cast<double>(points.size());
  double meanX = 0, meanY = 0, meanU = 0, meanV = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    meanX += xs[i] / n;
    meanY += ys[i] / n;
    meanU += us[i] / n;
    meanV += vs[i] / n;
  }
  double sxu = 0, syu = 0, sxv = 0, syv = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double dx = xs[i] - meanX;
    const double dy = ys[i] - meanY;
    sxu += dx * (us[i] - meanU) / n;
    syu += dy * (us[i] - meanU) / n;
    sxv += dx * (vs[i] - meanV) / n;
    syv += dy * (vs[i] - meanV) / n;
  }
  const double det = pixels.aa * pixels.bb - pixels.ab * pixels.ab;
  const auto solve = [&](double sx, double sy, double meanValue, std::array<double, 3>& row) {
    row[0] = (sx * pixels.bb - sy * pixels.ab) / det;
    row[1] = (sy * pixels.aa - sx * pixels.ab) / det;
    row[2] = meanValue - row[0] * meanX - row[1] * meanY;
  };
  solve(sxu, syu, meanU, fu_);
  solve(sxv, syv, meanV, fv_);

  // With more than three points the fit can still fold the plane when the
  // values contradict the positions.
  const double linear = fu_[0] * fv_[1] - fu_[1] * fv_[0];
  const double scale = std::hypot(fu_[0], fu_[1]) * std::hypot(fv_[0], fv_[1]);
  if (!(std::abs(linear) > 1e-6 * scale)) {
    throw DigitizeError(
        "The reference points do not describe two axes: check the values typed for them.");
  }
  // Points nearly in a row, in the image or in their values, pass the tests
  // above yet give axes that run almost along each other: the map then
  // stretches a fraction of a pixel over the whole chart, and nothing read
  // through it means anything. A scan is never sheared by more than a few
  // degrees, so the axes must cross at a good angle.
  if (!(std::abs(linear) >= kSmallestAxisSine * scale)) {
    throw DigitizeError("The reference points " + PointList(points) +
                        " are too nearly in a row, in the image or in their values, to fix the "
                        "axes: choose points far apart along both axes.");
  }
  ix_ = {fv_[1] / linear, -fu_[1] / linear, 0};
  iy_ = {-fv_[0] / linear, fu_[0] / linear, 0};
  ix_[2] = -(ix_[0] * fu_[2] + ix_[1] * fv_[2]);
  iy_[2] = -(iy_[0] * fu_[2] + iy_[1] * fv_[2]);

  // One pixel must not span more than the points do: a frequency axis of
  // three decades squeezed into a pixel reads every column as the whole chart.
  const auto [lowU, highU] = std::minmax_element(us.begin(), us.end());
  const auto [lowV, highV] = std::minmax_element(vs.begin(), vs.end());
  if (!(PixelsPerDecade() * (*highU - *lowU) >= 1) || !(PixelsPerDb() * (*highV - *lowV) >= 1)) {
    throw DigitizeError("The reference points " + PointList(points) +
                        " are less than a pixel apart along an axis: choose points far apart "
                        "along both axes.");
  }

  for (std::size_t i = 0; i < points.size(); ++i) {
    const PixelPoint fitted = PixelAt({us[i], vs[i]});
    worstResidual_ = std::max(worstResidual_, std::hypot(fitted.X - xs[i], fitted.Y - ys[i]));
  }
}

ChartValue AxisCalibration::ValueAt(PixelPoint pixel) const {
  return {fu_[0] * pixel.X + fu_[1] * pixel.Y + fu_[2],
          fv_[0] * pixel.X + fv_[1] * pixel.Y + fv_[2]};
}

PixelPoint AxisCalibration::PixelAt(ChartValue value) const {
  return {ix_[0] * value.U + ix_[1] * value.V + ix_[2],
          iy_[0] * value.U + iy_[1] * value.V + iy_[2]};
}

double AxisCalibration::FrequencyAt(PixelPoint pixel) const {
  return std::pow(10.0, ValueAt(pixel).U);
}

double AxisCalibration::PixelsPerDecade() const {
  return std::hypot(ix_[0], iy_[0]);
}

double AxisCalibration::PixelsPerDb() const {
  return std::hypot(ix_[1], iy_[1]);
}

}  // namespace trimscribe
