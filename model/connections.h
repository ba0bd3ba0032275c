// Editing the connection list and keeping the graph in step with it: level
// and phase run in straight lines over ln(frequency) between neighbouring
// connection points. Callers validate their input; nothing here reports an
// error or touches anything but the graph, the list and the dirty flag.
#pragma once

#include <array>
#include <vector>

#include "model/editor_state.h"
#include "model/interpolation.h"

namespace trimscribe {

enum class PlaceResult { Inserted, Updated, Full };

// Frequency in Hz, level in dB, phase in degrees. Updates the point within
// 1 Hz of the frequency (the highest index when several are) or inserts a new
// point in frequency order, and makes it current. A matched point keeps its
// own frequency, which may differ from the one given: a caller that then
// re-interpolates must use list[Current].Frequency, so that the curve through
// the list stays consistent. With the list full and no match, returns Full and
// changes nothing. Leaves the graph and Dirty alone.
PlaceResult PlaceConnection(EditorState& state, double frequency, double level, double phase);

// Rewrites the grid from the frequency's lower neighbour in the list (its own
// grid point included) up to its upper neighbour (whose grid point is left
// alone), with the given level and phase at the frequency. The frequency is
// that of a point in the list. Sets Dirty; never wraps phases.
void InterpolateAround(EditorState& state, double frequency, double level, double phase);

// InterpolateAround for many points in turn, with the grid written once at
// the end: each grid point gets what the last call to reach it would have
// written, so the graph is the same, bit for bit, as after the calls one by
// one, but each grid point's level and phase are worked out once, not once
// per call. Only the list may change between calls (PlaceConnection); the
// grid is as before until Apply.
class BatchInterpolation {
 public:
  explicit BatchInterpolation(EditorState& state);

  // Records InterpolateAround(state, frequency, level, phase); sets Dirty.
  void Around(double frequency, double level, double phase);
  // Writes the grid; the batch is then empty again.
  void Apply();

 private:
  // One call's line over a stretch of the grid, or its exact value (the
  // lines' base values) at its own grid point.
  struct Write {
    bool Exact = false;
    LnLine Level;
    LnLine Phase;
  };

  EditorState& state_;
  // The end marker's grid point: the grid's frequencies stay as they are.
  int end_;
  std::vector<Write> writes_;
  // For each grid point, the index in writes_ of the last write to reach it;
  // -1 for none.
  std::array<int, kGraphSlots> lastWrite_;
};

// Removes the current point, re-interpolates across the gap and makes the
// preceding point current. Does nothing unless 1 < Current < Count: end points
// are never removed.
void RemoveConnection(EditorState& state);

bool IsEndpoint(const ConnectionList& list, int index);

}  // namespace trimscribe
