// Showing a curve the digitizer read over the chart, beside the one applied.
#include <algorithm>
#include <cmath>

#include "chart/legend.h"
#include "editor/editor.h"

namespace trimscribe {

Outcome Editor::AddTraceOverlay(const std::string& name, std::vector<LevelPoint> points) {
  if (!ready())
    return Outcome::Cancelled();
  if (overlays_.size() >= kOverlayColors.size()) {
    return Refuse("At most " + std::to_string(kOverlayColors.size()) +
                  " overlays can be shown; remove them first");
  }
  // Runs before the sort, since a NaN frequency would break the strict ordering its comparison
  // needs.
  std::erase_if(points, [](const LevelPoint& point) {
    return !(point.Frequency > 0) || !std::isfinite(point.Frequency) || !std::isfinite(point.Level);
  });
  // Stable, so points at equal frequencies keep the order they came in.
  std::stable_sort(points.begin(), points.end(), [](const LevelPoint& a, const LevelPoint& b) {
    return a.Frequency < b.Frequency;
  });
  if (points.size() < 2)
    return Refuse("The curve is too short to show: it needs points at two different frequencies.");
  // No shift: the levels stay as given. A grid rate of 0 differs from any real sample rate, so
  // OverlayGrid fills the empty grid at first use.
  overlays_.push_back({name, std::move(points), 0, 0, {}});
  host_.RepaintChart();
  return Outcome::Done();
}

}  // namespace trimscribe
