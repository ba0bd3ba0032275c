#include "model/curve_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "model/grid.h"

namespace trimscribe {
namespace {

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

TEST(Phase, UnwrapTakesOutJumpsAndWrapGoesIntoHalfOpenRange) {
  const double pi = std::numbers::pi;
  // A ramp falling through -180 degrees, stored wrapped.
  const std::vector<double> wrapped = {-2.5, -3.0, 3.0, 2.5, -3.1 + 2 * pi - 2 * pi};
  const std::vector<double> unwrapped = UnwrapRadians(wrapped);
  EXPECT_DOUBLE_EQ(unwrapped[2], 3.0 - 2 * pi);
  EXPECT_DOUBLE_EQ(unwrapped[3], 2.5 - 2 * pi);
  EXPECT_DOUBLE_EQ(unwrapped[4], -3.1);
  struct Row {
    double in, out;
  } rows[] = {{pi, pi}, {-pi, pi}, {3 * pi, pi}, {0.5, 0.5}, {-0.5 - 4 * pi, -0.5}, {-0.0, 0.0}};
  for (const Row& row : rows) {
    EXPECT_NEAR(WrapRadians(row.in), row.out, 1e-12) << row.in;
    EXPECT_FALSE(std::signbit(WrapRadians(0.0 * row.in)));
  }
}

}  // namespace
}  // namespace trimscribe
