// The frequency grid and the cursor.
#include "model/grid.h"
#include "model/axis.h"

#include <algorithm>
#include <cmath>

namespace trimscribe {

double HalfRate(std::int32_t sampleRate) {
  return sampleRate / 2.0;
}

double GridFrequency(int slot, std::int32_t sampleRate) {
  const std::int64_t rate = sampleRate;
  // Slots past the grid report the full rate, which is above half of it and so ends the curve for
  // EndMarker.
  if (slot >= kGridPoints)
    return static_cast<double>(rate);
  // The lowest slots are evenly spaced, rate / 32768 apart. Slot 20 is 31 of these steps and slot
  // 21 is 32, so the octaves below join without a gap.
  if (slot <= 20)
    return static_cast<double>((slot + 11) * rate) / 32768.0;
  // From here each octave has 32 even steps, and the spacing doubles per octave. Slot 308 gives
  // octave 8 and step 31: 63 * 48000 / 128 = 23625 Hz, the last one below half the rate.
  const int octave = (slot - 21) / 32;
  const int step = (slot - 21) % 32;
  return static_cast<double>((32 + step) * rate) / static_cast<double>(1 << (15 - octave));
}

int EndMarker(const CorrectionGraph& graph, std::int32_t sampleRate) {
  const double half = HalfRate(sampleRate);
  for (int slot = 0; slot < kGraphSlots; ++slot) {
    if (graph[slot].Frequency >= half)
      return slot;
  }
  // With no marker every slot counts as curve, so callers must not use the result as an index
  // unchecked.
  return kGraphSlots;
}

void NewGraph(EditorState& state) {
  CorrectionGraph& graph = *state.Graph;
  state.Dirty = false;
  // Only the marker's frequency is set; at the full rate it stops every scan for half the rate.
  graph[kGridPoints].Frequency = state.SampleRate;
  for (int slot = 0; slot < kGridPoints; ++slot) {
    graph[slot] = {GridFrequency(slot, state.SampleRate), 1.0, 0.0};
  }
  ConnectionList& list = state.Connections;
  list.Count = 2;
  list.Current = 1;
  list[1] = {graph[0].Frequency, 1.0, 0.0};
  list[2] = {HalfRate(state.SampleRate), 1.0, 0.0};
  state.GraphReady = true;
  state.Sensitivity.reset();
}

void SetSampleRate(EditorState& state, std::int32_t rate) {
  const std::int32_t oldRate = state.SampleRate;
  state.SampleRate = rate;
  // Setting the same rate again keeps the curve; a different rate replaces it with a flat one.
  if (rate == oldRate)
    return;
  ConnectionList& list = state.Connections;
  list.Points.fill({0.0, 1.0, 0.0});
  NewGraph(state);
  const CorrectionGraph& graph = *state.Graph;
  list[1].Frequency = graph[0].Frequency;
  // Moves the upper end point from half the rate, where NewGraph put it, to the last grid point
  // below: 23625 instead of 24000 Hz at a rate of 48000.
  list[2].Frequency = graph[std::max(0, EndMarker(graph, rate) - 1)].Frequency;
  list.Count = 2;
  list.Current = 2;
}

double SnapToGrid(const EditorState& state, double f) {
  const CorrectionGraph& graph = *state.Graph;
  const double half = HalfRate(state.SampleRate);
  int slot = 0;
  while (slot < kGraphSlots - 1 && graph[slot].Frequency < f && graph[slot].Frequency < half) {
    ++slot;
  }
  // Also reached when f lies between the last grid point and half the rate. The negative result
  // means there is no point to snap to, and MoveCursorTo tests for it.
  if (graph[slot].Frequency >= half)
    return -10.0;
  if (slot == 0)
    return graph[0].Frequency;
  const double lo = graph[slot - 1].Frequency;
  const double hi = graph[slot].Frequency;
  // The geometric mean is the midpoint over ln f. Between 46.875 and 48.34 it is about 47.60, so
  // 47.5 snaps down and 47.7 up; a tie goes down.
  const long double mean = std::sqrt(static_cast<long double>(lo) * hi);
  return mean >= f ? lo : hi;
}

void MoveCursorTo(EditorState& state, double f) {
  const CorrectionGraph& graph = *state.Graph;
  const int lastBelowHalf = std::max(0, EndMarker(graph, state.SampleRate) - 1);
  const double snapped = SnapToGrid(state, f);
  if (snapped < 0) {
    state.Cursor = lastBelowHalf;
    return;
  }
  int slot = 0;
  while (slot < lastBelowHalf && graph[slot].Frequency < snapped)
    ++slot;
  state.Cursor = slot;
}

void StepCursor(EditorState& state, CursorStep step) {
  const CorrectionGraph& graph = *state.Graph;
  if (step == CursorStep::Down) {
    // Tests the frequency being left, not the one reached: at 48000 Hz the cursor still steps from
    // 17.58 to 16.11.
    if (state.Cursor > 0 && graph[state.Cursor].Frequency > 17.0)
      --state.Cursor;
  } else {
    const int next = state.Cursor + 1;
    if (next < kGraphSlots && graph[next].Frequency <= HalfRate(state.SampleRate)) {
      state.Cursor = next;
    }
  }
}

double FrequencyAtX(const EditorState& state, int x) {
  const double lowest = (*state.Graph)[0].Frequency;
  // The test below is written as !(scale > 0) so that NaN is turned away as well.
  const double scale = state.Scales.PixelsPerLnHz;
  // No chart has been painted yet: there is no axis to read.
  if (!(scale > 0) || !std::isfinite(scale))
    return lowest;
  return static_cast<double>(FrequencyAxis::FromLowest(lowest, scale).FrequencyAt(x));
}

}  // namespace trimscribe
