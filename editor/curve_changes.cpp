// What the commands that replace the whole curve share (the curve tools, the
// calibration import, applying a digitized trace): reading a curve file or a
// frequency field, the range checks with their messages, replacing the curve
// and its connection points, the minimum phase, and the summary they show.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "editor/editor.h"
#include "files/curve_file.h"
#include "files/file_io.h"
#include "model/curve_tools.h"
#include "model/grid.h"
#include "model/interpolation.h"
#include "model/minimum_phase.h"
#include "model/value_range.h"

namespace trimscribe {

std::variant<std::vector<LevelPoint>, Refusal> Editor::ReadCurveInput(const std::string& path) {
  // Text files are the largest kind; a binary one that size is refused by
  // its reader.
  const Bytes bytes = ReadWholeFile(path, kTextFileLimit);
  auto parsed =
      ParseCurveFile(path, bytes, separators_, GridRangeOf(*state_.Graph, state_.SampleRate));
  if (const auto* refusal = std::get_if<Refusal>(&parsed))
    return Refusal(path + ": " + refusal->Message);
  return std::move(std::get<CurveFile>(parsed).Points);
}

std::variant<double, Refusal> Editor::ReadFrequencyText(const std::string& text) const {
  const std::optional<double> frequency = ParseGroupedFloat(text, separators_);
  if (!frequency || !std::isfinite(*frequency) || !(*frequency > 0))
    return Refusal(text + " is not a frequency above 0 Hz");
  return *frequency;
}

std::variant<double, Refusal> Editor::ReadNormaliseFrequency(const std::string& text) const {
  auto frequency = ReadFrequencyText(text);
  if (std::holds_alternative<Refusal>(frequency))
    return frequency;
  const double f = std::get<double>(frequency);
  const CorrectionGraph& graph = *state_.Graph;
  const double lowest = graph[0].Frequency;
  const double highest = graph[std::max(0, EndMarker(graph, state_.SampleRate) - 1)].Frequency;
  if (f < lowest || f > highest) {
    return Refusal(text + " Hz is outside the curve's range at this sample rate, " +
                   FrequencyText(lowest) + " Hz to " + FrequencyText(highest) + " Hz");
  }
  return f;
}

std::optional<Refusal> Editor::MissingLevel() const {
  const CorrectionGraph& graph = *state_.Graph;
  const int end = EndMarker(graph, state_.SampleRate);
  for (int slot = 0; slot < end; ++slot) {
    const GraphPoint& point = graph[slot];
    if (!(point.Magnitude > 0) || !std::isfinite(DbFromMagnitude(point.Magnitude)) ||
        !std::isfinite(point.Phase)) {
      return Refusal("The curve has no level or phase at " + Format(point.Frequency, 5, 1) + " Hz");
    }
  }
  if (const auto outside = OutOfRange(std::span(graph.Slots.data(), static_cast<std::size_t>(end))))
    return Refusal("The curve is out of range " + *outside);
  return std::nullopt;
}

std::optional<std::string> Editor::OutOfRange(std::span<const LevelPoint> curve) const {
  const std::optional<PointFault> fault = FirstFault(curve);
  if (!fault)
    return std::nullopt;
  const LevelPoint& point = curve[fault->Index];
  const std::string where = "at " + FrequencyText(point.Frequency) + " Hz: ";
  switch (fault->Fault) {
    case ValueFault::Frequency:
    case ValueFault::Order:
      return where + "the frequency is out of place";
    case ValueFault::Level:
      if (!std::isfinite(point.Level))
        return where + "the level is beyond any a curve can hold";
      return where + "the level " + Format(point.Level, 5, 1) + " dB is outside " +
             Format(-kLevelLimitDb, 5, 0) + " to " + Format(kLevelLimitDb, 5, 0) + " dB";
    case ValueFault::Phase:
      return where + "the phase " + Format(point.Phase, 5, 0) + " degrees is out of range";
  }
  return where + "the curve is out of range";
}

std::optional<std::string> Editor::OutOfRange(std::span<const GraphPoint> points) const {
  for (const GraphPoint& point : points) {
    const LevelPoint one[] = {{point.Frequency,
                               point.Magnitude > 0 ? DbFromMagnitude(point.Magnitude) : -INFINITY,
                               DegreesFromRadians(point.Phase)}};
    if (auto outside = OutOfRange(one))
      return outside;
  }
  return std::nullopt;
}

void Editor::ReplaceCurve(const std::vector<GraphPoint>& curve,
                          std::span<const GraphPoint> connections) {
  // A fresh grid at the rate in force, then the curve on it.
  NewGraph(state_);
  CorrectionGraph& graph = *state_.Graph;
  for (std::size_t slot = 0; slot < curve.size(); ++slot)
    graph[static_cast<int>(slot)] = curve[slot];
  ConnectionList& list = state_.Connections;
  list.Points.fill({0.0, 1.0, 0.0});
  for (std::size_t i = 0; i < connections.size(); ++i)
    list[static_cast<int>(i) + 1] = connections[i];
  list.Count = static_cast<std::int32_t>(connections.size());
  list.Current = 1;
  CurveChanged();
}

void Editor::ReplaceCurve(const std::vector<GraphPoint>& curve) {
  // The end points carry the curve's values at the grid's ends, so that
  // connection points added later join the curve there.
  const GraphPoint ends[] = {curve.front(), curve.back()};
  ReplaceCurve(curve, ends);
}

void Editor::CurveChanged() {
  state_.Dirty = true;
  host_.RepaintChart();
  Edit3Change();
}

const GraphPoint& Editor::PointOnCurve(std::span<const GraphPoint> curve, double f) const {
  const double snapped = SnapToGrid(state_, f);
  const auto slot = std::find_if(curve.begin(), curve.end(),
                                 [&](const GraphPoint& p) { return p.Frequency >= snapped; });
  return snapped < 0 || slot == curve.end() ? curve.back() : *slot;
}

void Editor::TakeMinimumPhase() {
  CorrectionGraph& graph = *state_.Graph;
  const std::span curve(graph.Slots.data(),
                        static_cast<std::size_t>(EndMarker(graph, state_.SampleRate)));
  SetMinimumPhase(curve);
  // As after smoothing, a connection point added later joins the curve as it
  // now is.
  ConnectionList& list = state_.Connections;
  for (int index = 1; index <= list.Count; ++index)
    list[index].Phase = PointOnCurve(curve, list[index].Frequency).Phase;
  CurveChanged();
}

bool Editor::ShowSummary(const char* caption, const std::string& summary, bool withoutPhase) {
  if (withoutPhase)
    return host_.Ask(caption, summary + "\n" + kMinimumPhaseQuestion);
  host_.ShowMessage(summary);
  return false;
}

}  // namespace trimscribe
