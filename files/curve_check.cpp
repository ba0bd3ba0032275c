// The writers' check of a curve.
#include "files/curve_check.h"

#include <charconv>
#include <cmath>
#include <string>

#include "files/command_error.h"
#include "model/units.h"

namespace trimscribe {

namespace {

// The shortest digits that read back as the value, never in exponent form:
// a frequency of 8.6e43 Hz is written out, as every other number is.
std::string Shortest(double value) {
  // Infinity and NaN come out as short words such as "inf" or "-inf", so 16 characters are enough
  // here.
  if (!std::isfinite(value)) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
  }
  // Fixed form can need over 300 characters: the largest double has 309 digits before the point,
  // and the smallest has 323 zeros after it before its one digit. The result's error code is not
  // looked at because 400 characters hold either.
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

// Levels and phases as the editor writes any number in a message.
std::string Value(double value) {
  return std::isfinite(value) ? FormatGeneral(value) : Shortest(value);
}

// The bounds are symmetric, so one positive limit gives both ends: 200 becomes "-200 to 200".
std::string Bound(double limit) {
  return Value(-limit) + " to " + Value(limit);
}

}  // namespace

std::string FaultText(const GraphPoint& point, ValueFault fault) {
  switch (fault) {
    case ValueFault::Frequency:
      return "the frequency " + Shortest(point.Frequency) + " Hz is not above 0 Hz";
    case ValueFault::Order:
      return "the frequency " + Shortest(point.Frequency) +
             " Hz is not above the frequency of the point before";
    case ValueFault::Level:
      // Written as a negated comparison so that NaN is caught along with zero and negative
      // magnitudes. This has to come before the conversion to dB below, which then only sees a
      // positive, finite magnitude.
      if (!(point.Magnitude > 0) || !std::isfinite(point.Magnitude))
        return "the magnitude " + Value(point.Magnitude) + " has no level";
      return "the level " + Value(DbFromMagnitude(point.Magnitude)) + " dB is outside " +
             Bound(kLevelLimitDb) + " dB";
    case ValueFault::Phase:
      if (!std::isfinite(point.Phase))
        return "the phase " + Value(point.Phase) + " is not a finite number";
      return "the phase " + Value(point.Phase) + " radians is outside " +
             Bound(kPhaseLimitRadians) + " radians";
  }
  // Reached only when the fault is none of the four cases above, since each of them returns.
  return "the point is out of range";
}

void RequireWritableCurve(std::span<const GraphPoint> slots, bool lastIsEndMarker) {
  const auto fault = FirstFault(slots, lastIsEndMarker);
  if (!fault)
    return;
  // The index counts from 0 within the span, so it equals the grid slot only if the caller's span
  // starts at slot 0.
  const GraphPoint& point = slots[fault->Index];
  throw CommandError("The curve has no valid level or phase at grid point " +
                     std::to_string(fault->Index) + " (" + Shortest(point.Frequency) +
                     " Hz): " + FaultText(point, fault->Fault) + "; nothing was written.");
}

void RequireWritableConnections(std::span<const GraphPoint> points) {
  const auto fault = FirstFaultUnordered(points);
  if (!fault)
    return;
  // The index counts from 0 but the message from 1, so index 0 is reported as connection point 1.
  const GraphPoint& point = points[fault->Index];
  throw CommandError(
      "Connection point " + std::to_string(fault->Index + 1) + " (" + Shortest(point.Frequency) +
      " Hz) cannot be saved: " + FaultText(point, fault->Fault) + "; nothing was written.");
}

}  // namespace trimscribe
