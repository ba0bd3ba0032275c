// The frequency grid: building it for a sample rate, snapping frequencies to
// it and moving the cursor along it.
#pragma once

#include "model/editor_state.h"

namespace trimscribe {

// Half the sample rate: the highest frequency the grid reaches, and where
// the graph's end marker lies.
double HalfRate(std::int32_t sampleRate);

// Frequency of grid slot 0..309 at the given rate. Each is an integer times
// the rate divided by a power of two, so it is exact in a double.
double GridFrequency(int slot, std::int32_t sampleRate);

// The first slot whose frequency is at or above half the sample rate, or
// kGraphSlots when no slot is.
int EndMarker(const CorrectionGraph& graph, std::int32_t sampleRate);

// Builds the grid for state.SampleRate and resets the list to its two end
// points (the upper one at half the rate, the lower one current).
void NewGraph(EditorState& state);

// Switches the rate; a new rate resets the list and rebuilds the grid with the
// upper end point on the last grid point, which becomes current.
void SetSampleRate(EditorState& state, std::int32_t rate);

// The grid frequency nearest to f on a log scale, or -10 above the last grid
// point below half the rate.
double SnapToGrid(const EditorState& state, double f);

void MoveCursorTo(EditorState& state, double f);

enum class CursorStep { Down, Up };
void StepCursor(EditorState& state, CursorStep step);

// Frequency under chart column x, for a chart starting at slot 0's frequency.
double FrequencyAtX(const EditorState& state, int x);

}  // namespace trimscribe
