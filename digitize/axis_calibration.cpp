// The fit of the map between pixels and (log10 f, level): affine from three
// points, projective by least squares from more, with each point's residual.
#include "digitize/axis_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "digitize/digitize_error.h"
#include "digitize/projective.h"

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

namespace {

// Checks that need only the values: each finite, frequencies above 0, not
// all on one line.
void CheckValues(const std::vector<ReferencePoint>& points, std::vector<double>& xs,
                 std::vector<double>& ys, std::vector<double>& us, std::vector<double>& vs) {
  if (points.size() < 3) {
    throw DigitizeError("At least three reference points are needed; " +
                        std::to_string(points.size()) + " given.");
  }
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
  CheckPixelSpread(SpreadOf(xs, ys));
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
}

// The affine least-squares map from values to pixels, as a homography.
Homography AffineFit(const std::vector<double>& xs, const std::vector<double>& ys,
                     const std::vector<double>& us, const std::vector<double>& vs) {
  const double n = static_cast<double>(xs.size());
  double meanX = 0, meanY = 0, meanU = 0, meanV = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    meanX += xs[i] / n;
    meanY += ys[i] / n;
    meanU += us[i] / n;
    meanV += vs[i] / n;
  }
  double suu = 0, suv = 0, svv = 0, sux = 0, svx = 0, suy = 0, svy = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double du = us[i] - meanU, dv = vs[i] - meanV;
    suu += du * du;
    suv += du * dv;
    svv += dv * dv;
    sux += du * (xs[i] - meanX);
    svx += dv * (xs[i] - meanX);
    suy += du * (ys[i] - meanY);
    svy += dv * (ys[i] - meanY);
  }
  const double det = suu * svv - suv * suv;
  const double a = (sux * svv - svx * suv) / det;
  const double b = (svx * suu - sux * suv) / det;
  const double d = (suy * svv - svy * suv) / det;
  const double e = (svy * suu - suy * suv) / det;
  return {a, b, meanX - a * meanU - b * meanV, d, e, meanY - d * meanU - e * meanV, 0, 0, 1};
}

// Whether no three of the values lie nearly on one line, measured in units
// of their own spread along each axis: four such points fix a homography
// well.
bool WellApart(const std::vector<double>& us, const std::vector<double>& vs) {
  const auto [lowU, highU] = std::minmax_element(us.begin(), us.end());
  const auto [lowV, highV] = std::minmax_element(vs.begin(), vs.end());
  const double su = *highU - *lowU, sv = *highV - *lowV;
  if (!(su > 0) || !(sv > 0))
    return false;
  for (std::size_t a = 0; a < us.size(); ++a)
    for (std::size_t b = a + 1; b < us.size(); ++b)
      for (std::size_t c = b + 1; c < us.size(); ++c) {
        const double area =
            ((us[b] - us[a]) * (vs[c] - vs[a]) - (us[c] - us[a]) * (vs[b] - vs[a])) / (su * sv);
        if (std::abs(area) < 0.15)
          return false;
      }
  return true;
}

Homography Fit(const std::vector<double>& xs, const std::vector<double>& ys,
               const std::vector<double>& us, const std::vector<double>& vs) {
  if (xs.size() < 4)
    return AffineFit(xs, ys, us, vs);
  std::vector<PlanePoint> from;
  std::vector<PlanePoint> to;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    from.push_back({us[i], vs[i]});
    to.push_back({xs[i], ys[i]});
  }
  return FitHomography(from, to).value_or(AffineFit(xs, ys, us, vs));
}

}  // namespace

AxisCalibration::AxisCalibration(const std::vector<ReferencePoint>& points) {
  std::vector<double> xs, ys, us, vs;
  CheckValues(points, xs, ys, us, vs);
  projective_ = points.size() >= 4;
  toPixel_ = Fit(xs, ys, us, vs);
  const double n = static_cast<double>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    middle_.U += us[i] / n;
    middle_.V += vs[i] / n;
  }
  Finish();

  // Points that make the map fold, or put the horizon between them, do not
  // describe a page.
  const double middleSign = JacobianAt(toPixel_, {middle_.U, middle_.V});
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!(JacobianAt(toPixel_, {us[i], vs[i]}) * middleSign > 0) ||
        !(Denominator(toPixel_, {us[i], vs[i]}) * Denominator(toPixel_, {middle_.U, middle_.V}) >
          0)) {
      throw DigitizeError(
          "The reference points do not describe two axes: check the values typed for them.");
    }
  }

  // Points nearly in a row, in the image or in their values, pass the tests
  // above yet give axes that run almost along each other: the map then
  // stretches a fraction of a pixel over the whole chart, and nothing read
  // through it means anything. A scan is never sheared by more than a few
  // degrees, so the axes must cross at a good angle.
  const PixelPoint origin = PixelAt(middle_);
  const PixelPoint alongU = PixelAt({middle_.U + 1e-3, middle_.V});
  const PixelPoint alongV = PixelAt({middle_.U, middle_.V + 1e-3});
  const double ux = alongU.X - origin.X, uy = alongU.Y - origin.Y;
  const double vx = alongV.X - origin.X, vy = alongV.Y - origin.Y;
  const double cross = ux * vy - uy * vx;
  const double scale = std::hypot(ux, uy) * std::hypot(vx, vy);
  if (!(std::abs(cross) > 1e-6 * scale)) {
    throw DigitizeError(
        "The reference points do not describe two axes: check the values typed for them.");
  }
  if (!(std::abs(cross) >= kSmallestAxisSine * scale)) {
    throw DigitizeError("The reference points " + PointList(points) +
                        " are too nearly in a row, in the image or in their values, to fix the "
                        "axes: choose points far apart along both axes.");
  }

  // One pixel must not span more than the points do: a frequency axis of
  // three decades squeezed into a pixel reads every column as the whole chart.
  const auto [lowU, highU] = std::minmax_element(us.begin(), us.end());
  const auto [lowV, highV] = std::minmax_element(vs.begin(), vs.end());
  if (!(PixelsPerDecade() * (*highU - *lowU) >= 1) || !(PixelsPerDb() * (*highV - *lowV) >= 1)) {
    throw DigitizeError("The reference points " + PointList(points) +
                        " are less than a pixel apart along an axis: choose points far apart "
                        "along both axes.");
  }

  const auto distance = [&](const Homography& map, std::size_t i) {
    const PlanePoint fitted = Apply(map, {us[i], vs[i]});
    return std::hypot(fitted.X - xs[i], fitted.Y - ys[i]);
  };
  for (std::size_t i = 0; i < points.size(); ++i)
    worstResidual_ = std::max(worstResidual_, distance(toPixel_, i));
  // Each point against the map the others make, where they fix one with a
  // point to spare (five points for a projective map) and lie well apart;
  // otherwise against the map of all.
  residuals_.assign(points.size(), 0.0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    residuals_[i] = distance(toPixel_, i);
    if (!projective_ || points.size() < 5)
      continue;
    std::vector<double> ox, oy, ou, ov;
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (k == i)
        continue;
      ox.push_back(xs[k]);
      oy.push_back(ys[k]);
      ou.push_back(us[k]);
      ov.push_back(vs[k]);
    }
    if (WellApart(ou, ov))
      residuals_[i] = distance(Fit(ox, oy, ou, ov), i);
  }
}

AxisCalibration AxisCalibration::FromFrame(const Quad& frame, double lowFrequency,
                                           double highFrequency, double bottomLevel,
                                           double topLevel) {
  const double lowU = std::log10(lowFrequency), highU = std::log10(highFrequency);
  const std::vector<ReferencePoint> corners = {
      {frame.TopLeft().X, frame.TopLeft().Y, lowFrequency, topLevel},
      {frame.TopRight().X, frame.TopRight().Y, highFrequency, topLevel},
      {frame.BottomRight().X, frame.BottomRight().Y, highFrequency, bottomLevel},
      {frame.BottomLeft().X, frame.BottomLeft().Y, lowFrequency, bottomLevel}};
  AxisCalibration calibration(corners);
  calibration.middle_ = {(lowU + highU) / 2, (bottomLevel + topLevel) / 2};
  return calibration;
}

void AxisCalibration::Finish() {
  toValue_ = Inverse(toPixel_);
}

ChartValue AxisCalibration::ValueAt(PixelPoint pixel) const {
  const PlanePoint value = Apply(toValue_, {pixel.X, pixel.Y});
  return {value.X, value.Y};
}

PixelPoint AxisCalibration::PixelAt(ChartValue value) const {
  const PlanePoint pixel = Apply(toPixel_, {value.U, value.V});
  return {pixel.X, pixel.Y};
}

double AxisCalibration::FrequencyAt(PixelPoint pixel) const {
  return std::pow(10.0, ValueAt(pixel).U);
}

namespace {

// The length of the map's derivative along u (column 0) or v (column 1).
double Stretch(const Homography& h, ChartValue value, int column) {
  const double w = Denominator(h, {value.U, value.V});
  const double nx = h[0] * value.U + h[1] * value.V + h[2];
  const double ny = h[3] * value.U + h[4] * value.V + h[5];
  const std::size_t c = static_cast<std::size_t>(column);
  return std::hypot(h[c] * w - nx * h[6 + c], h[3 + c] * w - ny * h[6 + c]) / (w * w);
}

}  // namespace

double AxisCalibration::PixelsPerDecadeAt(ChartValue value) const {
  return Stretch(toPixel_, value, 0);
}

double AxisCalibration::PixelsPerDbAt(ChartValue value) const {
  return Stretch(toPixel_, value, 1);
}

double AxisCalibration::PixelsPerDecade() const {
  return PixelsPerDecadeAt(middle_);
}

double AxisCalibration::PixelsPerDb() const {
  return PixelsPerDbAt(middle_);
}

std::optional<std::string> MisfitText(const AxisCalibration& calibration, double tolerance) {
  const std::vector<double>& residuals = calibration.Residuals();
  if (residuals.empty())
    return std::nullopt;
  const auto worst = std::max_element(residuals.begin(), residuals.end());
  if (!(*worst > tolerance))
    return std::nullopt;
  char size[32];
  std::snprintf(size, sizeof size, "%.1f", *worst);
  return PointName(static_cast<std::size_t>(worst - residuals.begin())) + " is " + size +
         " px off the map the others make: check where it was clicked and the values typed "
         "for it.";
}

}  // namespace trimscribe
