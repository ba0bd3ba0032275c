// What a correction curve's values may be. Every reader that takes a curve in,
// every command that makes one and every writer that puts one in a file holds
// the curve to these bounds, so a file the editor writes is always one it
// reads back, and no analyzer is handed a value that corrects nothing.
//
// Levels: within +-200 dB. A microphone's deviation is tens of dB at most, and
// absolute levels (dB SPL, dBV, dBFS) all lie well inside +-200 dB, which spans
// more than any sound in air or any converter's range; beyond it a level can
// only come from a mistake (a wrong column, a sum of two curves gone wrong),
// and it keeps magnitudes between 1e-10 and 1e10, far from where a double
// loses them.
// Phases: within 1e6 radians. An unwrapped phase grows with the delay in the
// measurement; 1e6 radians is a delay of several seconds at the highest grid
// frequency, far beyond any microphone set-up.
// Frequencies: above 0 Hz and increasing from point to point.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "model/editor_state.h"
#include "model/interpolation.h"

namespace trimscribe {

inline constexpr double kLevelLimitDb = 200.0;
inline constexpr double kPhaseLimitRadians = 1e6;
inline constexpr double kPhaseLimitDegrees = kPhaseLimitRadians * 180.0 / 3.14159265358979323846;

bool LevelInRange(double level);
bool PhaseInRange(double radians);
bool PhaseInRangeDegrees(double degrees);

enum class ValueFault {
  Frequency,  // not above 0 Hz, or not a number
  Order,      // not above the frequency of the point before
  Level,      // magnitude not above 0, or level out of range
  Phase,      // not a number, or out of range
};

struct PointFault {
  std::size_t Index = 0;
  ValueFault Fault = ValueFault::Frequency;
};

// The first point of a curve on the grid (frequency in Hz, linear magnitude,
// phase in radians) that breaks the bounds. When `lastIsEndMarker`, the last
// point is the grid's end marker, which is never drawn or interpolated from:
// a magnitude of 0 or below is allowed there.
std::optional<PointFault> FirstFault(std::span<const GraphPoint> points, bool lastIsEndMarker);

// The same for a curve in Hz, dB and degrees.
std::optional<PointFault> FirstFault(std::span<const LevelPoint> points);

// The first of some connection points (in any order) whose values break the
// bounds; their order is not checked.
std::optional<PointFault> FirstFaultUnordered(std::span<const GraphPoint> points);

}  // namespace trimscribe
