// Whole-curve operations: phase unwrapping, levels between points, normalising.
#include "model/curve_tools.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/grid.h"

namespace trimscribe {

bool UnwrapPhases(std::span<double> phases, long double halfTurn) {
  const long double turn = 2 * halfTurn;
  long double offset = 0;  // whole turns added so far
  bool wrapped = false;
  // Steps are taken between the input's own neighbours, before any turn was
  // added.
  double previous = phases.empty() ? 0.0 : phases[0];
  for (std::size_t i = 1; i < phases.size(); ++i) {
    const double original = phases[i];
    const long double step = static_cast<long double>(original) - previous;
    previous = original;
    if (std::fabs(step) > halfTurn) {
      offset -= turn * std::nearbyint(step / turn);
      wrapped = true;
    }
    if (offset != 0)
      phases[i] = static_cast<double>(original + offset);
  }
  return wrapped;
}

double WrapPhase(double phase, long double halfTurn) {
  if (phase > -halfTurn && phase <= halfTurn)
    return phase;
  const long double turn = 2 * halfTurn;
  long double shifted = std::fmod(static_cast<long double>(phase) + halfTurn, turn);
  if (shifted <= 0)
    shifted += turn;
  return static_cast<double>(shifted - halfTurn);
}

double LevelAt(std::span<const LevelPoint> points, double f) {
  const LevelPoint& first = points.front();
  const LevelPoint& last = points.back();
  if (f <= first.Frequency)
    return first.Level;
  if (f >= last.Frequency)
    return last.Level;
  // The first point above f; its predecessor is at or below f.
  const auto high = std::upper_bound(points.begin(), points.end(), f,
                                     [](double g, const LevelPoint& p) { return g < p.Frequency; });
  const LevelPoint& low = *(high - 1);
  if (low.Frequency == f)
    return low.Level;
  return LnLine{LnSlope(low.Frequency, low.Level, high->Frequency, high->Level), low.Frequency,
                low.Level}
      .At(f);
}

double NormalizePoints(std::span<LevelPoint> points, double f) {
  const double level = LevelAt(points, f);
  for (LevelPoint& point : points)
    point.Level -= level;
  return level;
}

double NormalizeGrid(CorrectionGraph& graph, ConnectionList& list, std::int32_t sampleRate,
                     double f) {
  const int end = EndMarker(graph, sampleRate);
  std::vector<LevelPoint> curve;
  curve.reserve(static_cast<std::size_t>(end));
  for (int slot = 0; slot < end; ++slot)
    curve.push_back({graph[slot].Frequency, DbFromMagnitude(graph[slot].Magnitude), 0.0});
  if (curve.empty())
    return 0;
  const double level = LevelAt(curve, f);
  const auto lower = [level](GraphPoint& point) {
    point.Magnitude = MagnitudeFromDb(DbFromMagnitude(point.Magnitude) - level);
  };
  for (int slot = 0; slot < end; ++slot)
    lower(graph[slot]);
  for (int index = 1; index <= list.Count; ++index)
    lower(list[index]);
  return level;
}

}  // namespace trimscribe
