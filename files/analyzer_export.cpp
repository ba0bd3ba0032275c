// Analyzer export writer.
#include "files/analyzer_export.h"

#include <algorithm>

#include "files/curve_check.h"
#include "model/grid.h"
#include "model/units.h"

namespace trimscribe {

Bytes BuildAnalyzerExport(const EditorState& state) {
  const CorrectionGraph& graph = *state.Graph;
  const auto rate = static_cast<double>(state.SampleRate);
  const int last = std::min(EndMarker(graph, state.SampleRate), kGraphSlots - 1);
  Bytes bytes;
  bytes.reserve(kRecordSize * static_cast<std::size_t>(last + 2));
  AppendRecord(bytes, {rate, rate, rate});
  // Every slot the analyzer gets must be a point of a curve; the end marker
  // alone may have no level, and is written as 0 dB.
  RequireWritableCurve(std::span(graph.Slots.data(), static_cast<std::size_t>(last + 1)),
                       last == EndMarker(graph, state.SampleRate));
  for (int slot = 0; slot <= last; ++slot) {
    const GraphPoint& point = graph[slot];
    // A magnitude of 0 or below (the end marker's) gets a flat 0 dB.
    const double level = point.Magnitude > 0 ? DbFromMagnitude(point.Magnitude) : 0.0;
    AppendRecord(bytes, {point.Frequency, level, point.Phase});
  }
  return bytes;
}

}  // namespace trimscribe
