// Quadrilaterals of the page.
#include "digitize/geometry.h"

#include <algorithm>
#include <cmath>

namespace trimscribe {

bool Quad::Contains(PixelPoint point) const {
  // Clockwise on screen (y down): every edge has the point on its right.
  for (std::size_t i = 0; i < 4; ++i) {
    const PixelPoint& a = Corners[i];
    const PixelPoint& b = Corners[(i + 1) % 4];
    const double cross = (b.X - a.X) * (point.Y - a.Y) - (b.Y - a.Y) * (point.X - a.X);
    if (cross < 0)
      return false;
  }
  return true;
}

PixelRect Quad::Bounds() const {
  double left = Corners[0].X, right = Corners[0].X, top = Corners[0].Y, bottom = Corners[0].Y;
  for (const PixelPoint& corner : Corners) {
    left = std::min(left, corner.X);
    right = std::max(right, corner.X);
    top = std::min(top, corner.Y);
    bottom = std::max(bottom, corner.Y);
  }
  return {static_cast<int>(std::floor(left + 0.5)), static_cast<int>(std::floor(top + 0.5)),
          static_cast<int>(std::ceil(right - 0.5)), static_cast<int>(std::ceil(bottom - 0.5))};
}

}  // namespace trimscribe
