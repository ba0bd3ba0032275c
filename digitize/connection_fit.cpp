// The fewest connection points as a shortest path: grid point j can follow
// grid point i when the straight line between them stays within the
// tolerance, and the path from the first grid point to the last with the
// fewest steps is the answer. Each candidate line is drawn by the editor's
// own InterpolateAround on a scratch graph, so what is checked here is
// exactly what the editor will later compute between the same two points.
//
// Drawing every pair would be slow, so the lines from i are screened first:
// the slopes (dB per ln Hz) that pass within the tolerance of every point
// passed so far narrow to an interval as j moves away from i; a line whose
// slope lies outside it cannot fit, and once the interval is empty no
// further line from i can.
#include "digitize/connection_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/connections.h"
#include "model/grid.h"
#include "model/units.h"

namespace trimscribe {

namespace {

class SegmentCheck {
 public:
  SegmentCheck(const std::vector<GraphPoint>& curve, std::int32_t sampleRate, double toleranceDb)
      : curve_(curve), toleranceDb_(toleranceDb) {
    for (const GraphPoint& point : curve)
      levels_.push_back(DbFromMagnitude(point.Magnitude));
    scratch_.SampleRate = sampleRate;
    scratch_.Graph = &graph_;
    NewGraph(scratch_);
  }

  // Whether the line from grid point i to grid point j keeps every grid point
  // between them within the tolerance.
  bool Fits(int i, int j) {
    ConnectionList& list = scratch_.Connections;
    list.Count = 2;
    list.Current = 1;
    list[1] = {curve_[Index(i)].Frequency, curve_[Index(i)].Magnitude, 0};
    list[2] = {curve_[Index(j)].Frequency, curve_[Index(j)].Magnitude, 0};
    InterpolateAround(scratch_, list[2].Frequency, levels_[Index(j)], 0);
    for (int k = i + 1; k < j; ++k) {
      if (std::abs(DbFromMagnitude(graph_[k].Magnitude) - levels_[Index(k)]) > toleranceDb_)
        return false;
    }
    return true;
  }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

  const std::vector<GraphPoint>& curve_;
  double toleranceDb_;
  std::vector<double> levels_;
  CorrectionGraph graph_{};
  EditorState scratch_;
};

}  // namespace

std::vector<GraphPoint> FewestConnections(const std::vector<GraphPoint>& curve,
                                          std::int32_t sampleRate, double toleranceDb) {
  const int count = static_cast<int>(curve.size());
  if (count <= 2) {
    std::vector<GraphPoint> ends;
    for (const GraphPoint& point : curve)
      ends.push_back({point.Frequency, point.Magnitude, 0});
    return ends;
  }
  SegmentCheck check(curve, sampleRate, toleranceDb);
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
