// The check every writer makes before it writes a curve: a value that is not
// a finite number, or lies outside what a correction curve can mean
// (model/value_range.h), must never reach a file another program, or this
// one, reads.
#pragma once

#include <span>
#include <string>

#include "files/command_error.h"

#include "model/editor_state.h"
#include "model/value_range.h"

namespace trimscribe {

// Why the point breaks the bounds, as a clause: "the level 6000 dB is outside
// -200 to 200 dB". The phase is in radians.
std::string FaultText(const GraphPoint& point, ValueFault fault);

// Throws CommandError naming the first grid point (slot 0 first) a file must
// not hold; nothing is written then. See FirstFault for `lastIsEndMarker`.
void RequireWritableCurve(std::span<const GraphPoint> slots, bool lastIsEndMarker);

// The same for connection points, numbered from 1.
void RequireWritableConnections(std::span<const GraphPoint> points);

// The bytes `build` makes for the file at `path`; a refusal while they are
// made names that file, as a failure to write it would.
template <typename Build>
auto BuildFor(const std::string& path, const Build& build) {
  try {
    return build();
  } catch (const CommandError& refusal) {
    throw CommandError(path + ": " + refusal.what());
  }
}

}  // namespace trimscribe
