// Straight lines over ln f, and a curve laid onto the grid through them.
#include "model/interpolation.h"

#include <cmath>

#include "model/grid.h"
#include "model/units.h"

namespace trimscribe {

namespace {

double Rounded(long double value) {
  return static_cast<double>(value);
}

}  // namespace

double LnSlope(double f0, double v0, double f1, double v1) {
  const long double span = std::log(static_cast<long double>(f1) / f0);
  return Rounded((static_cast<long double>(v1) - v0) / span);
}

double LnLine::At(double g) const {
  const long double x = std::log(static_cast<long double>(g) / BaseFrequency);
  return Rounded(Slope * x + BaseValue);
}

std::vector<GraphPoint> CurveOnGrid(std::span<const LevelPoint> points, std::int32_t sampleRate,
                                    bool invert) {
  std::vector<GraphPoint> grid;
  if (points.empty())
    return grid;
  const double half = HalfRate(sampleRate);
  const long double sign = invert ? -1.0L : 1.0L;
  const LevelPoint& first = points.front();
  const LevelPoint& last = points.back();
  std::size_t below = 0;  // points[below] is the last point at or below the grid frequency
  for (int slot = 0; slot < kGridPoints; ++slot) {
    const double frequency = GridFrequency(slot, sampleRate);
    if (frequency >= half)
      break;
    double level = 0;
    double phase = 0;
    if (frequency <= first.Frequency) {
      level = first.Level;
      phase = RadiansFromDegrees(first.Phase);
    } else if (frequency >= last.Frequency) {
      level = last.Level;
      phase = RadiansFromDegrees(last.Phase);
    } else {
      while (points[below + 1].Frequency <= frequency)
        ++below;
      const LevelPoint& low = points[below];
      const LevelPoint& high = points[below + 1];
      const double lowPhase = RadiansFromDegrees(low.Phase);
      const LnLine levelLine{LnSlope(low.Frequency, low.Level, high.Frequency, high.Level),
                             low.Frequency, low.Level};
      const LnLine phaseLine{
          LnSlope(low.Frequency, lowPhase, high.Frequency, RadiansFromDegrees(high.Phase)),
          low.Frequency, lowPhase};
      level = levelLine.At(frequency);
      phase = phaseLine.At(frequency);
    }
    // Adding 0.0 turns a negative zero into zero, so an inverted flat curve
    // has the same bytes as a flat one.
    grid.push_back(
        {frequency, MagnitudeFromDb(Rounded(sign * level) + 0.0), Rounded(sign * phase) + 0.0});
  }
  return grid;
}

}  // namespace trimscribe
