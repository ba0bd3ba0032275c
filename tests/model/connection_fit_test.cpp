/*
 * Checks that a curve can be thinned to a few connection points without straying beyond a set
 * tolerance. Each case turns a level function into a grid curve, thins it, then draws straight
 * lines between the points that remain and puts those on the same grid. The two curves are
 * compared slot by slot in dB, so both have to use the 48 kHz grid.
 */
#include "model/connection_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/interpolation.h"
#include "model/units.h"

namespace trimscribe {
namespace {

// A curve on the 48 kHz grid from a level function of frequency.
std::vector<GraphPoint> OnGrid(const std::function<double(double)>& level) {
  std::vector<LevelPoint> points;
  // Steps of 1% give about 780 samples from 10 Hz to 24 kHz, equally spaced over ln f.
  for (double f = 10; f <= 24000; f *= 1.01)
    points.push_back({f, level(f), 0});
  return CurveOnGrid(points, 48000, false);
}

// The largest difference between the curve and its connection points'
// straight lines over ln f.
double WorstDeviation(const std::vector<GraphPoint>& curve,
                      const std::vector<GraphPoint>& connections) {
  std::vector<LevelPoint> points;
  for (const GraphPoint& point : connections)
    points.push_back({point.Frequency, DbFromMagnitude(point.Magnitude), 0});
  const std::vector<GraphPoint> rebuilt = CurveOnGrid(points, 48000, false);
  double worst = 0;
  for (std::size_t i = 0; i < curve.size() && i < rebuilt.size(); ++i)
    worst = std::max(worst, std::abs(DbFromMagnitude(curve[i].Magnitude) -
                                     DbFromMagnitude(rebuilt[i].Magnitude)));
  return worst;
}

TEST(FewestConnections, KeepsTheEndsAndAsFewPointsAsTheToleranceAllows) {
  struct Case {
    const char* name;
    std::function<double(double)> level;
    std::size_t most;  // connection points at most
  };
  // The bend can fall between two grid points, which leaves two corners: with both ends that makes
  // 4.
  const Case cases[] = {
      {"flat", [](double) { return 1.5; }, 2},
      {"straight over ln f", [](double f) { return 2 * std::log(f / 1000); }, 2},
      {"a bend at 1 kHz", [](double f) { return f < 1000 ? 0.0 : 3 * std::log(f / 1000); }, 4},
      {"a wave", [](double f) { return 4 * std::sin(2 * std::log10(f)); }, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<GraphPoint> curve = OnGrid(c.level);
    const std::vector<GraphPoint> connections = FewestConnections(curve);
    ASSERT_GE(connections.size(), 2U);
    EXPECT_LE(connections.size(), c.most);
    EXPECT_EQ(connections.front().Frequency, curve.front().Frequency);
    EXPECT_EQ(connections.back().Frequency, curve.back().Frequency);
    // The small extra allows for rounding when levels go to magnitudes and back.
    EXPECT_LE(WorstDeviation(curve, connections), kConnectionToleranceDb + 1e-9);
  }
}

}  // namespace
}  // namespace trimscribe
