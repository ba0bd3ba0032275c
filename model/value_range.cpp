// The bounds on a curve's values.
#include "model/value_range.h"

#include <cmath>

#include "model/units.h"

namespace trimscribe {

// The limit itself passes, on either side; NaN and the infinities do not.
bool LevelInRange(double level) {
  return std::isfinite(level) && std::fabs(level) <= kLevelLimitDb;
}

bool PhaseInRange(double radians) {
  return std::isfinite(radians) && std::fabs(radians) <= kPhaseLimitRadians;
}

bool PhaseInRangeDegrees(double degrees) {
  return std::isfinite(degrees) && std::fabs(degrees) <= kPhaseLimitDegrees;
}

namespace {

// Tests frequency, then level, then phase, so a point with several faults reports the first in
// that order.
std::optional<ValueFault> GraphPointFault(const GraphPoint& point, bool endMarker) {
  if (!std::isfinite(point.Frequency) || !(point.Frequency > 0))
    return ValueFault::Frequency;
  // Zero or a negative magnitude has no level in dB, so an end marker holding one skips the level
  // test. A positive magnitude there is still tested, and NaN or an infinity is still a fault.
  const bool noLevel = endMarker && !(point.Magnitude > 0) && std::isfinite(point.Magnitude);
  // Testing for above 0 first keeps the logarithm defined. A magnitude of 10 is 20 dB and passes;
  // 1e11 is 220 dB and fails.
  if (!noLevel && !(point.Magnitude > 0 && LevelInRange(DbFromMagnitude(point.Magnitude))))
    return ValueFault::Level;
  if (!PhaseInRange(point.Phase))
    return ValueFault::Phase;
  return std::nullopt;
}

}  // namespace

std::optional<PointFault> FirstFault(std::span<const GraphPoint> points, bool lastIsEndMarker) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool endMarker = lastIsEndMarker && i + 1 == points.size();
    if (const auto fault = GraphPointFault(points[i], endMarker))
      return PointFault{i, *fault};
    // Equal frequencies are a fault too: 1000, 1000 reports index 1. The point's own values were
    // tested first and take precedence.
    if (i > 0 && !(points[i].Frequency > points[i - 1].Frequency))
      return PointFault{i, ValueFault::Order};
  }
  return std::nullopt;
}

std::optional<PointFault> FirstFault(std::span<const LevelPoint> points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const LevelPoint& point = points[i];
    if (!std::isfinite(point.Frequency) || !(point.Frequency > 0))
      return PointFault{i, ValueFault::Frequency};
    // Here order is tested before level and phase, unlike in the grid overload.
    if (i > 0 && !(point.Frequency > points[i - 1].Frequency))
      return PointFault{i, ValueFault::Order};
    if (!LevelInRange(point.Level))
      return PointFault{i, ValueFault::Level};
    if (!PhaseInRangeDegrees(point.Phase))
      return PointFault{i, ValueFault::Phase};
  }
  return std::nullopt;
}

std::optional<PointFault> FirstFaultUnordered(std::span<const GraphPoint> points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Passing false holds each point to a magnitude above 0.
    if (const auto fault = GraphPointFault(points[i], false))
      return PointFault{i, *fault};
  }
  return std::nullopt;
}

}  // namespace trimscribe
