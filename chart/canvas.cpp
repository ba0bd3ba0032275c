// The canvas's one drawing with a default: real positions rounded for a
// raster canvas.
#include "chart/canvas.h"

#include <vector>

#include "chart/pixel.h"

namespace trimscribe {

void Canvas::PolylineF(std::span<const CanvasPointF> points) {
  std::vector<CanvasPoint> rounded;
  rounded.reserve(points.size());
  for (const CanvasPointF& p : points) {
    const auto x = chart_detail::RoundToPixel(p.X);
    const auto y = chart_detail::RoundToPixel(p.Y);
    if (x && y)
      rounded.push_back({*x, *y});
  }
  Polyline(rounded);
}

}  // namespace trimscribe
