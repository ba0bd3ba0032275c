// Import of vendor calibration files and export of the curve as text. The
// import reads and checks the whole file before it asks anything more or
// changes anything, so a refused file leaves the work as it was.
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "digitize/digitize_error.h"
#include "editor/editor.h"
#include "files/calibration_file.h"
#include "files/curve_check.h"
#include "files/file_io.h"
#include "files/text_export.h"
#include "model/curve_tools.h"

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

// A PDF document begins so, whatever its name.
bool StartsAsPdf(const std::string& path) {
  // Only a regular file is looked into: opening a pipe would wait for it.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return false;
  std::ifstream in(path, std::ios::binary);
  char magic[5] = {};
  return in.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "%PDF-";
}

}  // namespace

std::string InvertQuestion(const std::string& path) {
  return AboutFile(path, kInvertQuestion);
}

std::string NormaliseQuestion(const std::string& level) {
  return "The levels look absolute (" + level + " dB at " + NormaliseFrequencyInKhz() +
         "). Normalise them to 0 dB at " + NormaliseFrequencyInKhz() + "?";
}

namespace {

// "level from column 2 (SPL(dB)), phase from column 3 (Phase(degrees))".
std::string ColumnsText(const CalibrationColumns& columns) {
  const auto column = [&columns](int index) {
    const std::size_t at = static_cast<std::size_t>(index);
    std::string text = "column " + std::to_string(index + 1);
    if (at < columns.Names.size() && !columns.Names[at].empty())
      text += " (" + columns.Names[at] + ")";
    return text;
  };
  return "level from " + column(columns.Level) + ", " +
         (columns.Phase ? "phase from " + column(*columns.Phase) : std::string("no phase column"));
}

}  // namespace

Outcome Editor::ImportCalibration(const CalibrationImport& options) {
  if (!ready() || !ConfirmDiscard())
    return Outcome::Cancelled();
  const auto path = host_.ChooseFile(
      {.Dialog = FileDialog::Load,
       .Title = "Import Calibration File",
       .Filter = documentTableReader_
                     ? "Calibration File|*.TXT|Frequency Response|*.FRD|Calibration Data|*.CAL|"
                       "Calibration Certificate|*.PDF|All Files|*"
                     : "Calibration File|*.TXT|Frequency Response|*.FRD|Calibration Data|*.CAL|"
                       "All Files|*",
       .DefaultExtension = "TXT"});
  if (!path)
    return Outcome::Cancelled();

  CalibrationFile file;
  std::string documentNote;
  if (documentTableReader_ && StartsAsPdf(*path)) {
    try {
      file = documentTableReader_(*path, &documentNote);
    } catch (const DigitizeError& refusal) {
      return Refuse(refusal.what());
    }
  } else {
    const Bytes bytes = ReadWholeFile(*path, kTextFileLimit);
    auto parsed = ParseCalibrationFile(AsText(bytes), separators_);
    if (const auto* refusal = std::get_if<Refusal>(&parsed))
      return Refuse(AboutFile(*path, refusal->Message));
    file = std::move(std::get<CalibrationFile>(parsed));
  }
  std::vector<LevelPoint> points = file.Curve();
  const auto number = [this](double value) { return FormatGeneral(value, separators_); };

  // Levels in dB SPL rather than deviations: normalising on the file's own
  // points makes its level at the frequency exactly 0 dB there.
  const double atKilohertz = LevelAt(points, kNormaliseFrequency);
  const bool absolute = std::fabs(atKilohertz) > kAbsoluteLevelDb;
  const std::string shownLevel = Format(atKilohertz, 15, 1);
  std::optional<double> normaliseAt = options.NormaliseAt;
  if (!normaliseAt && absolute && options.AskToNormalise &&
      host_.Ask(kCalibrationCaption, NormaliseQuestion(shownLevel)))
    normaliseAt = kNormaliseFrequency;
  const bool invert = host_.Ask(kCalibrationCaption, InvertQuestion(*path));
  const double removed = normaliseAt ? NormalisePoints(points, *normaliseAt) : 0;

  // Phase wrapped into +-180 degrees is unwrapped before it is interpolated,
  // and the curve wrapped back after; a file without wraps is left alone.
  std::vector<GraphPoint> curve = LayOnGrid(points, state_.SampleRate, invert);

  if (const auto outside = OutOfRange(curve)) {
    return Refuse(
        "The calibration file gives a curve out of range " + *outside +
        (normaliseAt ? " once normalised to 0 dB at " + number(*normaliseAt) + " Hz" : "") +
        "; nothing was changed.");
  }

  UndoStep step(*this);
  ReplaceCurve(curve);
  state_.Sensitivity = file.Sensitivity;

  std::string summary =
      *path + ": Calibration file read: " + Counted(file.Points.size(), "point", "points") + ", " +
      Counted(static_cast<std::size_t>(file.SkippedLines), "line", "lines") + " skipped";
  if (file.ZeroFrequencyLines > 0) {
    summary += ", " + Counted(static_cast<std::size_t>(file.ZeroFrequencyLines), "line", "lines") +
               " at or below 0 Hz skipped";
  }
  summary += ".\nFrequency range: " + number(file.Points.front().Frequency) + " Hz to " +
             number(file.Points.back().Frequency) + " Hz.";
  if (!documentNote.empty())
    summary += "\n" + documentNote;
  if (file.Columns)
    summary += "\nColumns named in the file: " + ColumnsText(*file.Columns) + ".";
  if (file.Sensitivity)
    summary += "\nSensitivity: " + SensitivityText(*file.Sensitivity, separators_) + ".";
  if (normaliseAt) {
    summary += "\nNormalised to 0 dB at " + number(*normaliseAt) + " Hz (" +
               Format(removed, 15, 2) + " dB removed).";
  } else if (absolute) {
    summary += "\nThe levels look absolute (" + shownLevel + " dB at " + NormaliseFrequencyInKhz() +
               "); they were left as read.";
  }
  if (invert)
    summary += "\nLevel and phase inverted.";
  if (ShowSummary(kCalibrationCaption, summary, file.PhaseLines == 0)) {
    TakeMinimumPhase();
    summary += "\nPhase: the minimum phase of the levels.";
  }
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
  SaveWholeFile(*path, BuildFor(*path, [&] {
    return BuildTextExport(*state_.Graph, state_.SampleRate, LocalDateTime(), state_.Sensitivity);
  }));
  return Outcome::Done();
}

}  // namespace trimscribe
