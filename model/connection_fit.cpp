// The fewest connection points as a shortest path: grid point j can follow
// grid point i when the straight line between them stays within the
// tolerance, and the path from the first grid point to the last with the
// fewest steps is the answer. Each candidate line is the editor's own
// straight line over ln f, so what is checked here is what the editor will
// later compute between the same two points.
//
// Drawing every pair would be slow, so the lines from i are screened first:
// the slopes (dB per ln Hz) that pass within the tolerance of every point
// passed so far narrow to an interval as j moves away from i; a line whose
// slope lies outside it cannot fit, and once the interval is empty no
// further line from i can.
#include "model/connection_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/interpolation.h"
#include "model/units.h"

namespace trimscribe {

namespace {

class SegmentCheck {
 public:
  SegmentCheck(const std::vector<GraphPoint>& curve, double toleranceDb)
      : curve_(curve), toleranceDb_(toleranceDb) {
    for (const GraphPoint& point : curve)
      levels_.push_back(DbFromMagnitude(point.Magnitude));
  }

  // Whether the line from grid point i to grid point j keeps every grid point
  // between them within the tolerance. The line is the one InterpolateAround
  // draws when i is the lower neighbour of a point placed at j.
  bool Fits(int i, int j) const {
    const double from = curve_[Index(i)].Frequency;
    const LnLine line{
        LnSlope(curve_[Index(j)].Frequency, levels_[Index(j)], from, levels_[Index(i)]), from,
        levels_[Index(i)]};
    for (int k = i + 1; k < j; ++k) {
      if (std::abs(line.At(curve_[Index(k)].Frequency) - levels_[Index(k)]) > toleranceDb_)
        return false;
    }
    return true;
  }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

  const std::vector<GraphPoint>& curve_;
  double toleranceDb_;
  std::vector<double> levels_;
};

}  // namespace

std::vector<GraphPoint> FewestConnections(const std::vector<GraphPoint>& curve,
                                          double toleranceDb) {
  const int count = static_cast<int>(curve.size());
  if (count <= 2) {
    std::vector<GraphPoint> ends;
    for (const GraphPoint& point : curve)
      ends.push_back({point.Frequency, point.Magnitude, 0});
    return ends;
  }
  const SegmentCheck check(curve, toleranceDb);
  constexpr int kUnreached = std::numeric_limits<int>::max();
  std::vector<int> steps(curve.size(), kUnreached);
  std::vector<int> previous(curve.size(), -1);
  steps[0] = 0;
  // Grid points in ascending order are a topological order of the lines, so
  // one sweep settles every shortest path. A line is checked only when it
  // would shorten the path to its end.
  // Slack in the screen, so that rounding never screens out a line that the
  // interpolation itself would accept.
  const double slack = toleranceDb * 1e-3;
  for (int i = 0; i < count - 1; ++i) {
    const GraphPoint& from = curve[static_cast<std::size_t>(i)];
    const double fromLevel = DbFromMagnitude(from.Magnitude);
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
    for (int j = i + 1; j < count && lowest <= highest; ++j) {
      const auto at = static_cast<std::size_t>(j);
      const double span = std::log(curve[at].Frequency / from.Frequency);
      const double rise = DbFromMagnitude(curve[at].Magnitude) - fromLevel;
      const double slope = rise / span;
      if (steps[static_cast<std::size_t>(i)] + 1 < steps[at] && slope >= lowest - slack / span &&
          slope <= highest + slack / span && check.Fits(i, j)) {
        steps[at] = steps[static_cast<std::size_t>(i)] + 1;
        previous[at] = i;
      }
      lowest = std::max(lowest, (rise - toleranceDb - slack) / span);
      highest = std::min(highest, (rise + toleranceDb + slack) / span);
    }
  }
  std::vector<GraphPoint> points;
  for (int k = count - 1; k >= 0; k = previous[static_cast<std::size_t>(k)]) {
    const GraphPoint& point = curve[static_cast<std::size_t>(k)];
    points.insert(points.begin(), {point.Frequency, point.Magnitude, 0});
  }
  return points;
}

}  // namespace trimscribe
