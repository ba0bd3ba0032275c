// Connection editing; between points the grid follows the straight lines
// over ln f of model/interpolation.h.
#include "model/connections.h"

#include <cmath>

#include "model/grid.h"
#include "model/interpolation.h"
#include "model/units.h"

namespace trimscribe {

// Looks for a point to update first and inserts only when none is near. MagnitudeFromDb and
// RadiansFromDegrees convert on the way in, as the list holds linear factors and radians.
PlaceResult PlaceConnection(EditorState& state, double frequency, double level, double phase) {
  ConnectionList& list = state.Connections;
  int match = 0;
  for (int k = 1; k <= list.Count; ++k) {
    // The bound is strict: with a point at 1000 Hz, 1000.5 updates it, while 1001 becomes a point
    // of its own.
    if (std::fabs(static_cast<long double>(frequency) - list[k].Frequency) < 1.0L)
      match = k;
  }
  if (match != 0) {
    list.Current = match;
    list[match].Magnitude = MagnitudeFromDb(level);
    list[match].Phase = RadiansFromDegrees(phase);
    return PlaceResult::Updated;
  }
  // Tested only after the search, so a full list can still have its points updated. It also keeps
  // the shift below, which writes slot Count + 1, inside the array.
  if (list.Count >= kMaxConnections)
    return PlaceResult::Full;

  // Stays one past the end when no point is at or above the frequency; the new point is then the
  // last one.
  int insertAt = list.Count + 1;
  for (int k = 1; k <= list.Count; ++k) {
    if (list[k].Frequency >= frequency) {
      insertAt = k;
      break;
    }
  }
  // Runs from the top down so that each point is copied before its slot is overwritten: with Count
  // 4 and insertAt 3, slot 4 goes to 5, then 3 to 4.
  for (int k = list.Count; k >= insertAt; --k)
    list[k + 1] = list[k];
  ++list.Count;
  list[insertAt] = {frequency, MagnitudeFromDb(level), RadiansFromDegrees(phase)};
  list.Current = insertAt;
  return PlaceResult::Inserted;
}

// The end marker is looked up once here, so the sample rate and the grid's frequencies must not
// change while the batch is in use. The state is held by reference and must outlive it.
BatchInterpolation::BatchInterpolation(EditorState& state)
    : state_(state), end_(EndMarker(*state.Graph, state.SampleRate)) {
  lastWrite_.fill(-1);
}

void BatchInterpolation::Around(double frequency, double level, double phase) {
  state_.Dirty = true;
  const CorrectionGraph& graph = *state_.Graph;
  const ConnectionList& list = state_.Connections;
  const double f = frequency;
  const double phi = RadiansFromDegrees(phase);

  // One pass; strict comparisons keep the starting candidate, then the
  // lowest index, among points of equal frequency.
  int lower = 1;
  // The search starts from the two end points. At an end point's own frequency that side finds no
  // neighbour, and the matching line below is skipped.
  int upper = list.Count;
  for (int k = 1; k <= list.Count; ++k) {
    const double fk = list[k].Frequency;
    if (fk < f && fk > list[lower].Frequency)
      lower = k;
    if (fk > f && fk < list[upper].Frequency)
      upper = k;
  }
  const GraphPoint low = list[lower];
  const GraphPoint high = list[upper];

  const int end = end_;
  int slot = 0;
  while (slot < end && graph[slot].Frequency < low.Frequency)
    ++slot;
  // Hands out an index, not a pointer, because push_back may move the elements; many grid points
  // share one entry.
  const auto write = [&](const Write& what) {
    writes_.push_back(what);
    return static_cast<int>(writes_.size()) - 1;
  };

  if (f > low.Frequency) {
    const double levelL = DbFromMagnitude(low.Magnitude);
    const int line =
        write({.Level = {LnSlope(f, level, low.Frequency, levelL), low.Frequency, levelL},
               .Phase = {LnSlope(f, phi, low.Frequency, low.Phase), low.Frequency, low.Phase}});
    for (; slot < end && graph[slot].Frequency < f; ++slot)
      lastWrite_[static_cast<std::size_t>(slot)] = line;
  }

  // Above every grid frequency this is the end marker itself.
  if (slot >= kGraphSlots)
    return;
  // The exact value goes to the first grid point at or above f. At 48000 Hz, f = 47 lies between
  // 46.875 and 48.34, so the point at 48.34 gets it.
  lastWrite_[static_cast<std::size_t>(slot)] =
      write({.Exact = true, .Level = {0, 0, level}, .Phase = {0, 0, phi}});
  ++slot;

  if (f < high.Frequency) {
    const double levelU = DbFromMagnitude(high.Magnitude);
    const int line = write({.Level = {LnSlope(f, level, high.Frequency, levelU), f, level},
                            .Phase = {LnSlope(f, phi, high.Frequency, high.Phase), f, phi}});
    for (; slot < end && graph[slot].Frequency < high.Frequency; ++slot)
      lastWrite_[static_cast<std::size_t>(slot)] = line;
  }
}

void BatchInterpolation::Apply() {
  CorrectionGraph& graph = *state_.Graph;
  for (int slot = 0; slot < kGraphSlots; ++slot) {
    int& last = lastWrite_[static_cast<std::size_t>(slot)];
    if (last < 0)
      continue;
    const Write& what = writes_[static_cast<std::size_t>(last)];
    GraphPoint& point = graph[slot];
    if (what.Exact) {
      point.Magnitude = MagnitudeFromDb(what.Level.BaseValue);
      point.Phase = what.Phase.BaseValue;
    } else {
      point.Magnitude = MagnitudeFromDb(what.Level.At(point.Frequency));
      point.Phase = what.Phase.At(point.Frequency);
    }
    // Reset together with writes_, or a later Apply would index entries that are gone.
    last = -1;
  }
  writes_.clear();
}

void InterpolateAround(EditorState& state, double frequency, double level, double phase) {
  BatchInterpolation batch(state);
  batch.Around(frequency, level, phase);
  batch.Apply();
}

void RemoveConnection(EditorState& state) {
  ConnectionList& list = state.Connections;
  const int current = list.Current;
  if (current <= 1 || current >= list.Count)
    return;
  for (int k = current; k < list.Count; ++k)
    list[k] = list[k + 1];
  --list.Count;
  // After the shift this is the removed point's successor, and its lower neighbour is now the
  // point before the gap. Interpolating around it with its own values therefore draws one line
  // across the gap, and also sets Dirty.
  const GraphPoint next = list[current];
  InterpolateAround(state, next.Frequency, DbFromMagnitude(next.Magnitude),
                    DegreesFromRadians(next.Phase));
  list.Current = current - 1;
}

bool IsEndpoint(const ConnectionList& list, int index) {
  return index == 1 || index == list.Count;
}

}  // namespace trimscribe
