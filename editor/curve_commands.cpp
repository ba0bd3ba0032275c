// The curve tools: derive by comparison, smooth, normalise and the minimum
// phase. Every tool reads and checks all it needs before it changes anything;
// what they share with the other commands that replace the whole curve is in
// curve_changes.cpp.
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

namespace {

// The values as points in Hz, dB and degrees, for the range check.
std::vector<LevelPoint> LevelPointsOf(const GridValues& values) {
  // The three lists run in parallel and Frequency sets the length. Phase is held in radians, while
  // the range check reads degrees.
  std::vector<LevelPoint> points;
  for (std::size_t k = 0; k < values.Frequency.size(); ++k)
    points.push_back({values.Frequency[k], values.Level[k], DegreesFromRadians(values.Phase[k])});
  return points;
}

// 0 stands for no smoothing, and 3 gives "1/3 octave".
std::string SmoothingText(int n) {
  return n == 0 ? "none" : "1/" + std::to_string(n) + " octave";
}

}  // namespace

// Returns the first field that is not filled in, with its position in the order listed here, or
// nothing when all three are filled. Whether the files exist is not looked at.
std::optional<DeriveFieldProblem> CheckDeriveFields(const DeriveChoice& choice) {
  const std::pair<const std::string*, const char*> fields[] = {
      {&choice.ReferenceMeasurement, "Choose the measurement made with the reference microphone."},
      {&choice.TestMeasurement,
       "Choose the measurement made with the microphone being calibrated."},
      {&choice.ReferenceCalibration, "Choose the calibration file of the reference microphone."},
  };
  for (int index = 0; index < 3; ++index) {
    const std::string& path = *fields[index].first;
    // all_of is true for an empty string, so an empty path and one of blanks only are caught
    // alike. The cast is needed because isspace is undefined for negative char values.
    if (std::all_of(path.begin(), path.end(),
                    [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
      return DeriveFieldProblem{fields[index].second, index};
  }
  return std::nullopt;
}

// The result is built up in its own GridValues and reaches the editor's curve only through
// ReplaceCurve, after the last check. Until then each return leaves the curve as it was.
Outcome Editor::Derive() {
  if (!ready())
    return Outcome::Cancelled();
  const auto choice = host_.ChooseDerive(lastDerive_);
  if (!choice)
    return Outcome::Cancelled();
  // Kept before the checks, so that the dialog opens with the same entries after a refusal.
  lastDerive_ = *choice;
  // The dialog checks its fields itself; a host without one is checked here.
  if (const auto problem = CheckDeriveFields(*choice))
    return Refuse(problem->Message);
  if (choice->SmoothOctaveFraction != 0 && !IsSmoothingFraction(choice->SmoothOctaveFraction))
    return Refuse("Smoothing must be none or " + SmoothingFractionList("1/") + " octave");
  // Stays empty when no normalising was asked for. The frequency is checked against the present
  // grid, which has the same sample rate as the derived one.
  std::optional<double> normaliseAt;
  if (choice->NormaliseAt) {
    const auto frequency = ReadNormaliseFrequency(*choice->NormaliseAt);
    if (const auto* refusal = std::get_if<Refusal>(&frequency))
      return Refuse(refusal->Message);
    normaliseAt = std::get<double>(frequency);
  }
  // The order matters: inputs[0], inputs[1] and inputs[2] below are the reference measurement, the
  // test measurement and the calibration, as filled by this list.
  const std::string* paths[] = {&choice->ReferenceMeasurement, &choice->TestMeasurement,
                                &choice->ReferenceCalibration};
  std::vector<std::vector<LevelPoint>> inputs;
  for (const std::string* path : paths) {
    auto points = ReadCurveInput(*path);
    if (const auto* refusal = std::get_if<Refusal>(&points))
      return Refuse(refusal->Message);
    inputs.push_back(std::move(std::get<std::vector<LevelPoint>>(points)));
  }
  // Asked once the choice is made and its files are read, so that a
  // cancelled dialog or a refused file asks nothing.
  if (!ConfirmDiscard())
    return Outcome::Cancelled();

  // At a frequency where the test reads 92 dB, the reference 90 dB and the calibration 1 dB, the
  // result is 92 - 90 + 1 = 3 dB.
  GridValues result = DeriveByComparison(inputs[0], inputs[1], inputs[2], state_.SampleRate);
  if (choice->SmoothOctaveFraction != 0)
    SmoothValues(result, choice->SmoothOctaveFraction);
  // Normalising follows smoothing, because smoothing afterwards could move the level at the chosen
  // frequency away from 0 dB again.
  if (normaliseAt)
    NormaliseValues(result, *normaliseAt);
  if (choice->MinimumPhase) {
    // Taken from the finished level, so it comes after smoothing and normalising. The namespace is
    // spelled out because inside the class the plain name finds Editor::MinimumPhase. Degrees come
    // back, and Phase holds radians.
    const std::vector<double> degrees = trimscribe::MinimumPhase(result.Frequency, result.Level);
    for (std::size_t k = 0; k < degrees.size(); ++k)
      result.Phase[k] = RadiansFromDegrees(degrees[k]);
  }
  // Checked once, after all the steps, since each of them may push a value out of range.
  if (const auto outside = OutOfRange(LevelPointsOf(result))) {
    return Refuse("The derived curve (" + FileNameOf(choice->TestMeasurement) + " - " +
                  FileNameOf(choice->ReferenceMeasurement) + " + " +
                  FileNameOf(choice->ReferenceCalibration) + ") is out of range " + *outside +
                  "; nothing was changed.");
  }

  // The step captures the state when it is constructed and records it when it goes out of scope,
  // so it must exist before the curve is replaced.
  UndoStep step(*this);
  ReplaceCurve(GraphPointsOf(result));

  // Reads the first and the last point, so the list must not be empty.
  const auto describe = [this](const char* role, const std::string& path,
                               const std::vector<LevelPoint>& points) {
    return std::string(role) + ": " + FileNameOf(path) + " (" + std::to_string(points.size()) +
           (points.size() == 1 ? " point, " : " points, ") +
           SummaryFrequency(points.front().Frequency, separators_) + " Hz to " +
           SummaryFrequency(points.back().Frequency, separators_) + " Hz)\n";
  };
  std::string summary = "Derived by comparison: test - reference + calibration.\n";
  summary += describe("Reference measurement", choice->ReferenceMeasurement, inputs[0]);
  summary += describe("Test measurement", choice->TestMeasurement, inputs[1]);
  summary += describe("Reference calibration", choice->ReferenceCalibration, inputs[2]);
  summary += "Smoothing: " + SmoothingText(choice->SmoothOctaveFraction) + ".\n";
  summary += normaliseAt
                 ? "Normalised to 0 dB at " + FormatGeneral(*normaliseAt, separators_) + " Hz."
                 : std::string("Not normalised.");
  if (choice->MinimumPhase)
    summary += "\nPhase: the minimum phase of the result's level.";
  host_.ShowMessage(summary);
  return Outcome::Done(summary);
}

Outcome Editor::Smooth() {
  if (!ready())
    return Outcome::Cancelled();
  // Checked before the dialog opens: a point with a magnitude of 0 has no level in dB to smooth.
  if (const auto missing = MissingLevel())
    return Refuse(missing->Message);
  const auto n = host_.ChooseSmoothing(lastSmoothing_);
  if (!n)
    return Outcome::Cancelled();
  if (!IsSmoothingFraction(*n))
    return Refuse("Smoothing must be " + SmoothingFractionList("1/") + " octave");
  // Unlike Derive's choice, this one is remembered only once it has passed the check.
  lastSmoothing_ = *n;
  CorrectionGraph& graph = *state_.Graph;
  // Slots from the end marker on take no part: they are neither smoothed nor overwritten by the
  // copy below.
  const int end = EndMarker(graph, state_.SampleRate);
  GridValues values = GridValuesOf(std::span(graph.Slots.data(), static_cast<std::size_t>(end)));
  SmoothValues(values, *n);
  if (const auto outside = OutOfRange(LevelPointsOf(values))) {
    return Refuse("The curve smoothed over " + SmoothingText(*n) + " is out of range " + *outside +
                  "; nothing was changed.");
  }
  const std::vector<GraphPoint> smoothed = GraphPointsOf(values);

  UndoStep step(*this);
  std::copy(smoothed.begin(), smoothed.end(), graph.Slots.begin());
  // Connection points keep their frequencies and take the smoothed curve's
  // values, so that a point added later joins the curve as it now is.
  ConnectionList& list = state_.Connections;
  // Connection points are counted from 1. PointOnCurve gives the curve's point at the snapped
  // frequency, or its last point when the frequency lies beyond the end.
  for (int index = 1; index <= list.Count; ++index) {
    const GraphPoint& source = PointOnCurve(smoothed, list[index].Frequency);
    list[index].Magnitude = source.Magnitude;
    list[index].Phase = source.Phase;
  }
  CurveChanged();
  return Outcome::Done();
}

Outcome Editor::Normalise() {
  if (!ready())
    return Outcome::Cancelled();
  if (const auto missing = MissingLevel())
    return Refuse(missing->Message);
  const auto text = host_.ChooseNormaliseFrequency(lastNormaliseText_);
  if (!text)
    return Outcome::Cancelled();
  // The text is kept even if it turns out not to be a usable frequency, so the user can correct it
  // instead of typing it again.
  lastNormaliseText_ = *text;
  const auto frequency = ReadNormaliseFrequency(*text);
  if (const auto* refusal = std::get_if<Refusal>(&frequency))
    return Refuse(refusal->Message);
  // Normalised on copies first: a curve pushed out of range is refused whole.
  const double at = std::get<double>(frequency);
  CorrectionGraph graph = *state_.Graph;
  ConnectionList list = state_.Connections;
  // The curve and the connection points are normalised in one call, so that they still belong
  // together when both are stored below.
  NormaliseGrid(graph, list, state_.SampleRate, at);
  const int end = EndMarker(graph, state_.SampleRate);
  auto outside = OutOfRange(std::span(graph.Slots.data(), static_cast<std::size_t>(end)));
  // The connection points are checked as well, but only when the curve itself passed. A negative
  // count is taken as 0, since it would turn into a huge size when cast.
  if (!outside) {
    outside = OutOfRange(
        std::span(list.Points.data(), static_cast<std::size_t>(std::max(list.Count, 0))));
  }
  if (outside) {
    return Refuse("Normalising to 0 dB at " + FrequencyText(at) +
                  " Hz puts the curve out of range " + *outside + "; nothing was changed.");
  }
  // Made only after the checks, just before the two copies replace the editor's own.
  UndoStep step(*this);
  *state_.Graph = graph;
  state_.Connections = list;
  CurveChanged();
  return Outcome::Done();
}

Outcome Editor::MinimumPhase() {
  if (!ready())
    return Outcome::Cancelled();
  if (const auto missing = MissingLevel())
    return Refuse(missing->Message);
  // TakeMinimumPhase holds no step of its own, so the caller has to. It also updates the
  // connection points' phases and marks the work as changed.
  UndoStep step(*this);
  TakeMinimumPhase();
  return Outcome::Done();
}

}  // namespace trimscribe
