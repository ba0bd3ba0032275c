// The one law by which level and phase vary between two known points: a
// straight line over the natural logarithm of frequency,
//
//   slope      = (v1 - v0) / ln(f1 / f0)          rounded to double
//   value at g = slope * ln(g / fb) + vb           rounded to double
//
// where (fb, vb) is one of the two points. Quotients and logarithms are taken
// in long double; rounding the slope and each value to double as soon as it
// is computed keeps results independent of how long a value stays in a
// register. Connection editing and the calibration import both use it, so a
// curve read from a file joins points added by hand without a seam.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "model/editor_state.h"

namespace trimscribe {

// The slope per ln Hz from (f0, v0) to (f1, v1); the frequencies differ and
// are above 0. Which point is first matters for the last bit: callers keep
// the order their results were defined with.
double LnSlope(double f0, double v0, double f1, double v1);

// A straight line over ln f through a base point.
struct LnLine {
  double Slope = 0;
  double BaseFrequency = 0;
  double BaseValue = 0;

  // The value at frequency g (above 0).
  double At(double g) const;
};

// A point of a curve in the units the user reads: Hz, dB, degrees.
struct LevelPoint {
  double Frequency = 0;
  double Level = 0;
  double Phase = 0;
};

// Points (anything with a Frequency and a Level) sorted by frequency, those
// at one frequency merged into their mean level, and those without a finite,
// positive frequency or a finite level dropped: a traced curve as the grid
// takes it. The first point at a frequency keeps its other fields.
template <typename Point>
std::vector<Point> SortAndMerge(std::vector<Point> points) {
  std::erase_if(points, [](const Point& point) {
    return !(point.Frequency > 0) || !std::isfinite(point.Frequency) || !std::isfinite(point.Level);
  });
  std::stable_sort(points.begin(), points.end(),
                   [](const Point& a, const Point& b) { return a.Frequency < b.Frequency; });
  std::vector<Point> merged;
  int count = 1;
  for (const Point& point : points) {
    if (!merged.empty() && merged.back().Frequency == point.Frequency) {
      ++count;
      merged.back().Level += (point.Level - merged.back().Level) / count;
      continue;
    }
    count = 1;
    merged.push_back(point);
  }
  return merged;
}

// The curve through points (ascending by frequency) on the grid slots below
// half the sample rate: straight lines over ln f between neighbouring points;
// grid points below the first point or above the last take that point's
// values. `invert` negates level and phase. Empty when there are no points.
std::vector<GraphPoint> CurveOnGrid(std::span<const LevelPoint> points, std::int32_t sampleRate,
                                    bool invert);

}  // namespace trimscribe
