// Phase unwrapping and wrapping, the level of a point curve at any frequency
// and normalising point and grid curves, against values worked out by hand
// and the straight-line formula written out independently; smoothing against
// a fine numerical average.
#include "model/curve_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "model/grid.h"
#include "tests/support/calibration_shapes.h"
#include "tests/support/model_fixture.h"

namespace trimscribe {
namespace {

using testing::ExpectedPoint;
using testing::Formula;
using testing::Points;

struct UnwrapCase {
  const char* name;
  std::vector<double> phases;
  std::vector<double> unwrapped;
};

class Unwrap : public ::testing::TestWithParam<UnwrapCase> {};

TEST_P(Unwrap, AddsWholeTurnsFromEachWrapOn) {
  std::vector<double> phases = GetParam().phases;
  const bool wrapped = UnwrapPhases(phases, kHalfTurnDegrees);
  EXPECT_EQ(phases, GetParam().unwrapped);
  EXPECT_EQ(wrapped, GetParam().phases != GetParam().unwrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Degrees, Unwrap,
    ::testing::Values(
        UnwrapCase{"Empty", {}, {}},
        UnwrapCase{"NoStepAboveHalfATurnStaysAsItIs",
                   {-170, 10, 190, 370, 200, 30.5},
                   {-170, 10, 190, 370, 200, 30.5}},
        UnwrapCase{"AStepOfExactlyHalfATurnIsNoWrap", {0, 180, 0, -180}, {0, 180, 0, -180}},
        UnwrapCase{"FallingThroughMinus180", {-170, 175, 160, 145}, {-170, -185, -200, -215}},
        UnwrapCase{"RisingThroughPlus180", {170, -175, -160}, {170, 185, 200}},
        UnwrapCase{"SeveralTurns", {0, -150, 60, -90, 120}, {0, -150, -300, -450, -600}},
        UnwrapCase{"AStepOfMoreThanATurnAndAHalf", {0, 700}, {0, -20}},
        UnwrapCase{"BackAcrossTheSameWrap", {170, -170, 170}, {170, 190, 170}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Unwrap, WorksInRadiansToo) {
  std::vector<double> phases = {3.0, -3.0};
  EXPECT_TRUE(UnwrapPhases(phases, kHalfTurnRadians));
  EXPECT_NEAR(phases[1], 2 * kPi - 3.0, 1e-15);
}

TEST(WrapPhase, IntoTheHalfOpenTurnAroundZero) {
  struct Case {
    double phase, wrapped;
  };
  for (const Case c : {Case{0, 0},
                       {180, 180},
                       {-179.25, -179.25},
                       {-180, 180},
                       {190, -170},
                       {-190, 170},
                       {540, 180},
                       {720, 0},
                       {-900.5, 179.5},
                       {1e-300, 1e-300}}) {
    EXPECT_EQ(WrapPhase(c.phase, kHalfTurnDegrees), c.wrapped) << c.phase;
  }
  EXPECT_NEAR(WrapPhase(3.5, kHalfTurnRadians), 3.5 - 2 * kPi, 1e-15);
  // Inside the turn, bit for bit, including the edge as a double holds it.
  for (const double inside : {static_cast<double>(kPi), -3.14159, 0.1 + 0.2})
    EXPECT_EQ(WrapPhase(inside, kHalfTurnRadians), inside);
}

TEST(LevelAt, FollowsTheStraightLinesAndHoldsTheEnds) {
  const std::vector<LevelPoint> points = Points(testing::kWithPhase);
  for (const double f :
       {5.0, 20.0, 33.3, 100.0, 999.9, 1000.0, 1000.1, 4321.0, 19999.0, 2e4, 3e4}) {
    EXPECT_NEAR(LevelAt(points, f), Formula(testing::kWithPhase, f).Level, 1e-12) << f;
  }
  for (const LevelPoint& point : points)
    EXPECT_EQ(LevelAt(points, point.Frequency), point.Level) << point.Frequency;
  EXPECT_EQ(LevelAt(Points({{500, 94.5, 0}}), 1000), 94.5);
}

TEST(LevelAt, AgreesWithTheCurveOnTheGrid) {
  const std::vector<LevelPoint> points = Points(testing::kWithPhase);
  const std::vector<GraphPoint> grid = CurveOnGrid(points, 44100, false);
  for (const GraphPoint& point : grid)
    EXPECT_EQ(MagnitudeFromDb(LevelAt(points, point.Frequency)), point.Magnitude);
}

TEST(NormalisePoints, MakesTheLevelAtTheFrequencyZero) {
  // On a point: exactly 0 there; between points: 0 to rounding.
  for (const double f : {1000.0, 1500.0, 5.0, 25000.0}) {
    std::vector<LevelPoint> points = Points({{20, 92.5, 10}, {1000, 94, 0}, {20000, 97.5, -45}});
    const double before = LevelAt(points, f);
    EXPECT_EQ(NormalisePoints(points, f), before) << f;
    if (f == 1000.0) {
      EXPECT_EQ(LevelAt(points, f), 0.0);
    }
    EXPECT_NEAR(LevelAt(points, f), 0.0, 1e-12) << f;
    EXPECT_EQ(points[0].Level, 92.5 - before) << f;
    EXPECT_EQ(points[2].Phase, -45) << f;  // phase is no level
  }
}

TEST(NormaliseGrid, ShiftsTheGridCurveAndTheConnectionPointsAlike) {
  testing::ModelFixture m(48000);
  CorrectionGraph& graph = *m.state.Graph;
  const std::vector<GraphPoint> curve =
      CurveOnGrid(Points({{20, 80, 30}, {1000, 90, 0}, {20000, 100, -60}}), 48000, false);
  for (std::size_t slot = 0; slot < curve.size(); ++slot)
    graph[static_cast<int>(slot)] = curve[slot];
  ConnectionList& list = m.state.Connections;
  list[1] = curve.front();
  list[2] = curve.back();
  const CorrectionGraph before = graph;

  // 1000 Hz lies between two grid points.
  const double removed = NormaliseGrid(graph, list, 48000, 1000);
  EXPECT_NEAR(removed, 90, 0.02);
  std::vector<LevelPoint> after;
  for (int slot = 0; slot < kGridPoints; ++slot) {
    EXPECT_NEAR(DbFromMagnitude(graph[slot].Magnitude),
                DbFromMagnitude(before[slot].Magnitude) - removed, 1e-9)
        << slot;
    EXPECT_EQ(graph[slot].Phase, before[slot].Phase) << slot;
    after.push_back({graph[slot].Frequency, DbFromMagnitude(graph[slot].Magnitude), 0});
  }
  EXPECT_NEAR(LevelAt(after, 1000), 0.0, 1e-9);
  EXPECT_EQ(graph[kGridPoints], before[kGridPoints]);  // the end marker is no curve point
  EXPECT_EQ(list[1].Magnitude, graph[0].Magnitude);
  EXPECT_EQ(list[2].Magnitude, graph[kLastGridSlot].Magnitude);
}

// The 48 kHz grid below half the rate.
std::vector<double> Grid48k() {
  std::vector<double> f;
  for (int slot = 0; slot < kGridPoints && GridFrequency(slot, 48000) < 24000; ++slot)
    f.push_back(GridFrequency(slot, 48000));
  return f;
}

std::vector<double> Sampled(const std::vector<double>& f, const std::function<double(double)>& v) {
  std::vector<double> values;
  for (double x : f)
    values.push_back(v(x));
  return values;
}

// The straight lines over ln f through the grid values, evaluated anywhere
// inside the grid: the reference the exact averages are checked against.
double Piecewise(const std::vector<double>& f, const std::vector<double>& v, double at) {
  std::size_t k = 0;
  while (k + 2 < f.size() && f[k + 1] <= at)
    ++k;
  const double t = std::log(at / f[k]) / std::log(f[k + 1] / f[k]);
  return v[k] + t * (v[k + 1] - v[k]);
}

// The window average by the midpoint rule over ln f, fine enough to stand
// for the exact integral within 1e-6 dB.
double NumericAverage(const std::vector<double>& f, const std::vector<double>& v, double centre,
                      int n) {
  const double half = std::log(2.0) / (2 * n);
  const double from = std::max(std::log(centre) - half, std::log(f.front()));
  const double to = std::min(std::log(centre) + half, std::log(f.back()));
  constexpr int kSteps = 20000;
  double sum = 0;
  for (int i = 0; i < kSteps; ++i)
    sum += Piecewise(f, v, std::exp(from + (to - from) * (i + 0.5) / kSteps));
  return sum / kSteps;
}

TEST(Smoothing, ConstantStaysConstant) {
  const std::vector<double> f = Grid48k();
  const std::vector<double> v(f.size(), -2.75);
  for (int n : kSmoothingFractions) {
    const std::vector<double> smoothed = SmoothOverOctaveFraction(f, v, n);
    for (std::size_t k = 0; k < f.size(); ++k)
      EXPECT_NEAR(smoothed[k], -2.75, 1e-12) << "1/" << n << " at " << f[k];
  }
}

TEST(Smoothing, StraightLineOverLnFIsUnchangedAwayFromTheEnds) {
  const std::vector<double> f = Grid48k();
  const auto line = [](double x) { return 3.0 * std::log(x / 1000.0) - 1.0; };
  const std::vector<double> v = Sampled(f, line);
  for (int n : {1, 3, 12}) {
    const std::vector<double> smoothed = SmoothOverOctaveFraction(f, v, n);
    const double reach = std::pow(2.0, 1.0 / (2 * n));
    for (std::size_t k = 0; k < f.size(); ++k) {
      if (f[k] / reach < f.front() || f[k] * reach > f.back())
        continue;
      EXPECT_NEAR(smoothed[k], v[k], 1e-9) << "1/" << n << " at " << f[k];
    }
  }
}

TEST(Smoothing, WindowIsCutAtTheEnds) {
  // On a line of slope s over ln f, the window [x0, x0 + h] at the first
  // point averages to v0 + s h / 2; likewise at the last point, v - s h / 2.
  const std::vector<double> f = Grid48k();
  constexpr double kSlope = 2.0;
  const std::vector<double> v = Sampled(f, [](double x) { return kSlope * std::log(x); });
  for (int n : {1, 3, 48}) {
    const double h = std::numbers::ln2 / (2 * n);
    const std::vector<double> smoothed = SmoothOverOctaveFraction(f, v, n);
    EXPECT_NEAR(smoothed.front(), v.front() + kSlope * h / 2, 1e-9) << n;
    EXPECT_NEAR(smoothed.back(), v.back() - kSlope * h / 2, 1e-9) << n;
  }
}

TEST(Smoothing, ThirdOctaveOfA6DbStepGivesTheRampAtGridPoints) {
  const std::vector<double> f = Grid48k();
  const std::vector<double> v = Sampled(f, [](double x) { return x < 1000 ? 0.0 : 6.0; });
  const std::vector<double> smoothed = SmoothOverOctaveFraction(f, v, 3);
  const double reach = std::pow(2.0, 1.0 / 6);
  int rampPoints = 0;
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (f[k] < 1000 / reach / 1.1 || f[k] > 1000 * reach * 1.1)
      continue;
    EXPECT_NEAR(smoothed[k], NumericAverage(f, v, f[k], 3), 1e-6) << f[k];
    if (smoothed[k] > 0.01 && smoothed[k] < 5.99)
      ++rampPoints;
  }
  // A third of an octave around 1 kHz at 32 points per octave.
  EXPECT_GE(rampPoints, 10);
  // Far from the step nothing moves; the ramp rises steadily through it.
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (f[k] < 1000 / reach / 1.05) {
      EXPECT_NEAR(smoothed[k], 0.0, 1e-12) << f[k];
    }
    if (f[k] > 1000 * reach * 1.05) {
      EXPECT_NEAR(smoothed[k], 6.0, 1e-12) << f[k];
    }
    if (k > 0) {
      EXPECT_GE(smoothed[k], smoothed[k - 1] - 1e-12) << f[k];
    }
  }
}

TEST(Smoothing, OneOrNoPointIsLeftAlone) {
  EXPECT_EQ(SmoothOverOctaveFraction(std::vector<double>{1000}, std::vector<double>{4}, 3),
            std::vector<double>{4});
  EXPECT_TRUE(SmoothOverOctaveFraction({}, {}, 3).empty());
}

}  // namespace
}  // namespace trimscribe
