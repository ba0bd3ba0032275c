// Plane maps as 3x3 matrices, row after row: a point (x, y) goes to
// ((h0·x + h1·y + h2) / w, (h3·x + h4·y + h5) / w), w = h6·x + h7·y + h8. An
// affine map has h6 = h7 = 0.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace trimscribe {

using Homography = std::array<double, 9>;

struct PlanePoint {
  double X = 0;
  double Y = 0;
};

inline double Denominator(const Homography& h, PlanePoint p) {
  return h[6] * p.X + h[7] * p.Y + h[8];
}

inline PlanePoint Apply(const Homography& h, PlanePoint p) {
  const double w = Denominator(h, p);
  return {(h[0] * p.X + h[1] * p.Y + h[2]) / w, (h[3] * p.X + h[4] * p.Y + h[5]) / w};
}

// The determinant of the map's derivative at a point: its sign tells which
// way the map turns the plane there, 0 where it folds it.
double JacobianAt(const Homography& h, PlanePoint p);

Homography Inverse(const Homography& h);

// The homography that takes each `from` point nearest its `to` point, least
// squares in the `to` plane; four points or more. Nothing when the points do
// not fix one.
std::optional<Homography> FitHomography(const std::vector<PlanePoint>& from,
                                        const std::vector<PlanePoint>& to);

}  // namespace trimscribe
