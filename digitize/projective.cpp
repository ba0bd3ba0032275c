// Homographies: the fit is OpenCV's, on plain point lists.
#include "digitize/projective.h"

#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

namespace trimscribe {

// The quotient rule gives the four partial derivatives, so the point must not lie where the
// denominator is 0. For an affine map with h8 = 1, this is h0·h4 − h1·h3 everywhere: scales 2 and
// 3 give 6.
double JacobianAt(const Homography& h, PlanePoint p) {
  const double w = Denominator(h, p);
  const double nx = h[0] * p.X + h[1] * p.Y + h[2];
  const double ny = h[3] * p.X + h[4] * p.Y + h[5];
  // d(n/w) = (dn·w − n·dw) / w²
  const double xx = (h[0] * w - nx * h[6]) / (w * w);
  const double xy = (h[1] * w - nx * h[7]) / (w * w);
  const double yx = (h[3] * w - ny * h[6]) / (w * w);
  const double yy = (h[4] * w - ny * h[7]) / (w * w);
  return xx * yy - xy * yx;
}

Homography Inverse(const Homography& h) {
  // The adjugate: the inverse up to a factor, which a homography ignores.
  Homography inverse = {
      h[4] * h[8] - h[5] * h[7], h[2] * h[7] - h[1] * h[8], h[1] * h[5] - h[2] * h[4],
      h[5] * h[6] - h[3] * h[8], h[0] * h[8] - h[2] * h[6], h[2] * h[3] - h[0] * h[5],
      h[3] * h[7] - h[4] * h[6], h[1] * h[6] - h[0] * h[7], h[0] * h[4] - h[1] * h[3]};
  // Brings the last entry to 1. When it is 0 the adjugate stays unscaled, still the same map,
  // where dividing would give infinities.
  const double scale = inverse[8] != 0 ? inverse[8] : 1;
  for (double& value : inverse)
    value /= scale;
  return inverse;
}

std::optional<Homography> FitHomography(const std::vector<PlanePoint>& from,
                                        const std::vector<PlanePoint>& to) {
  // Each pair gives two equations, and a homography has eight unknowns once its scale is set,
  // hence four pairs.
  if (from.size() < 4 || from.size() != to.size())
    return std::nullopt;
  std::vector<cv::Point2d> a;
  std::vector<cv::Point2d> b;
  for (std::size_t i = 0; i < from.size(); ++i) {
    a.emplace_back(from[i].X, from[i].Y);
    b.emplace_back(to[i].X, to[i].Y);
  }
  cv::Mat h;
  try {
    // Method 0 is least squares over all the pairs, with no outliers dropped.
    h = cv::findHomography(a, b, 0);
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
  if (h.empty() || h.rows != 3 || h.cols != 3)
    return std::nullopt;
  Homography result;
  for (int i = 0; i < 9; ++i) {
    // Row after row: i = 5 reads row 1, column 2.
    result[static_cast<std::size_t>(i)] = h.at<double>(i / 3, i % 3);
    if (!std::isfinite(result[static_cast<std::size_t>(i)]))
      return std::nullopt;
  }
  return result;
}

}  // namespace trimscribe
