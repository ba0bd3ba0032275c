// Import of vendor calibration files and export of the curve as text. The
// import reads and checks the whole file before it asks anything more or
// changes anything, so a refused file leaves the work as it was.
#include <ctime>
#include <string>
#include <variant>

#include "editor/editor.h"
#include "files/calibration_file.h"
#include "files/file_io.h"
#include "files/text_export.h"
#include "model/interpolation.h"

namespace trimscribe {

namespace {

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (::localtime_r(&now, &local) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

Outcome Editor::ImportCalibration() {
  if (!ready() || !ConfirmDiscard())
    return Outcome::Cancelled();
  const auto path = host_.ChooseFile(
      {.Dialog = FileDialog::Load,
       .Title = "Import Calibration File",
       .Filter =
           "Calibration File|*.TXT|Frequency Response|*.FRD|Calibration Data|*.CAL|All Files|*",
       .DefaultExtension = "TXT"});
  if (!path)
    return Outcome::Cancelled();

  const Bytes bytes = ReadWholeFile(*path, kTextFileLimit);
  const auto parsed = ParseCalibrationFile(AsText(bytes), separators_);
  if (const auto* refusal = std::get_if<Refusal>(&parsed))
    return Refuse(refusal->Message);
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  const bool invert = host_.Ask(kCalibrationCaption, kInvertQuestion);

  UndoStep step(*this);
  // A fresh grid at the rate in force, then the file's curve on it.
  NewGraph(state_);
  CorrectionGraph& graph = *state_.Graph;
  const std::vector<GraphPoint> curve = CurveOnGrid(file.Curve(), state_.SampleRate, invert);
  for (std::size_t slot = 0; slot < curve.size(); ++slot)
    graph[static_cast<int>(slot)] = curve[slot];
  // The end points carry the curve's values at the grid's ends, so that
  // connection points added later join the imported curve there.
  ConnectionList& list = state_.Connections;
  list.Points.fill({0.0, 1.0, 0.0});
  list[1] = curve.front();
  list[2] = curve.back();
  list.Count = 2;
  list.Current = 1;
  state_.Dirty = true;
  host_.RepaintChart();
  Edit3Change();

  const auto number = [this](double value) { return FormatGeneral(value, separators_); };
  std::string summary = "Calibration file read: " + Counted(file.Points.size(), "point", "points") +
                        ", " +
                        Counted(static_cast<std::size_t>(file.SkippedLines), "line", "lines") +
                        " skipped.\nFrequency range: " + number(file.Points.front().Frequency) +
                        " Hz to " + number(file.Points.back().Frequency) + " Hz.";
  if (file.Sensitivity) {
    summary += "\nSensitivity: " + number(file.Sensitivity->Level) + " dB";
    if (file.Sensitivity->Frequency)
      summary += " at " + number(*file.Sensitivity->Frequency) + " Hz";
    summary += ".";
  }
  if (invert)
    summary += "\nLevel and phase inverted.";
  host_.ShowMessage(summary);
  return Outcome::Done(summary);
}

Outcome Editor::ExportText() {
  if (!ready())
    return Outcome::Cancelled();
  const auto path = host_.ChooseFile({.Dialog = FileDialog::Save,
                                      .Title = "Export as Text",
                                      .Filter = "Text File|*.TXT|Frequency Response|*.FRD",
                                      .DefaultExtension = "TXT"});
  if (!path)
    return Outcome::Cancelled();
  SaveWholeFile(*path, BuildTextExport(*state_.Graph, state_.SampleRate, LocalDateTime()));
  return Outcome::Done();
}

}  // namespace trimscribe
