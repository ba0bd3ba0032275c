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
#include "files/curve_file.h"
#include "files/file_io.h"
#include "files/text_export.h"
#include "model/curve_tools.h"

namespace trimscribe {

namespace {

// Only a count of exactly 1 takes the singular, so 0 reads as "0 points". The caller passes both
// forms, because no plural is built here.
std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Starting from an empty string means a failed localtime_r gives empty text instead of
  // uninitialised bytes. With a four-digit year the format needs 19 characters and the terminator,
  // which fits the buffer.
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

// "level from column 2 (SPL(dB)), phase from column 3 (Phase(degrees))": the
// columns the header names, and a phase read from a column it does not name.
std::string ColumnsText(const CalibrationColumns& columns, int phaseLines) {
  const auto named = [&columns](int index) {
    const std::size_t at = static_cast<std::size_t>(index);
    return at < columns.Names.size() && !columns.Names[at].empty();
  };
  const auto column = [&](int index) {
    std::string text = "column " + std::to_string(index + 1);
    if (named(index))
      text += " (" + columns.Names[static_cast<std::size_t>(index)] + ")";
    return text;
  };
  std::string phase = "no phase column";
  if (columns.Phase && named(*columns.Phase))
    phase = "phase from " + column(*columns.Phase);
  else if (columns.Phase && phaseLines > 0)
    phase = "phase from " + column(*columns.Phase) + ", which the header does not name";
  return "level from " + column(columns.Level) + ", " + phase;
}

}  // namespace

namespace {

// A calibration file as the import takes it: the points to lay on the grid
// and the summary's account of the reading.
struct CalibrationRead {
  std::vector<LevelPoint> Points;
  std::string Summary;
  // A curve file of the editor's or the analyzer's, which holds the curve as
  // the editor does: nothing to invert or normalise, and its own phase.
  bool Curve = false;
  bool HasPhase = true;
  std::optional<CalibrationSensitivity> Sensitivity;
};

std::variant<CalibrationRead, Refusal> ReadCalibrationPoints(const CalibrationFile& file,
                                                             const NumberSeparators& separators,
                                                             GridRange grid,
                                                             const std::string& note);

std::variant<CalibrationRead, Refusal> ReadCalibration(const std::string& path, const Bytes& bytes,
                                                       const NumberSeparators& separators,
                                                       GridRange grid) {
  CalibrationRead read;
  if (IsBinaryCurveName(path)) {
    auto parsed = ParseCurveFile(path, bytes, separators, grid);
    if (auto* refusal = std::get_if<Refusal>(&parsed))
      return *refusal;
    CurveFile& curve = std::get<CurveFile>(parsed);
    read.Curve = true;
    read.Points = std::move(curve.Points);
    const auto hz = [&separators](double f) { return SummaryFrequency(f, separators); };
    read.Summary = std::string(curve.Kind == CurveFileKind::AnalyzerCorrection
                                   ? "Analyzer correction file read: "
                                   : "Metafile curve read: ") +
                   Counted(read.Points.size(), "point", "points") +
                   ".\nFrequency range: " + hz(read.Points.front().Frequency) + " Hz to " +
                   hz(read.Points.back().Frequency) + " Hz.";
    // A curve made at another rate reaches past this one's grid.
    GridPoints beyond;
    for (const LevelPoint& point : read.Points) {
      beyond.Below += point.Frequency < grid.Lowest ? 1 : 0;
      beyond.Above += point.Frequency > grid.Highest ? 1 : 0;
    }
    if (const std::string note = BeyondGridText(beyond, grid, separators); !note.empty())
      read.Summary += "\n" + note;
    return read;
  }
  const auto parsed = ParseCalibrationFile(AsText(bytes), separators);
  if (const auto* refusal = std::get_if<Refusal>(&parsed))
    return *refusal;
  return ReadCalibrationPoints(std::get<CalibrationFile>(parsed), separators, grid, "");
}

// The points of a calibration file or a certificate's table, fitted to the
// grid, with the summary's account; `note` (where a table was found, how its
// chart compares) follows the frequency range.
std::variant<CalibrationRead, Refusal> ReadCalibrationPoints(const CalibrationFile& file,
                                                             const NumberSeparators& separators,
                                                             GridRange grid,
                                                             const std::string& note) {
  const auto number = [&separators](double value) { return FormatGeneral(value, separators); };
  CalibrationRead read;
  auto fitted = FitToGrid(file.Points, grid, separators);
  if (auto* refusal = std::get_if<Refusal>(&fitted))
    return *refusal;
  const GridPoints& points = std::get<GridPoints>(fitted);
  read.Points = points.Points;
  read.HasPhase = file.PhaseLines > 0;
  read.Sensitivity = file.Sensitivity;

  std::string& summary = read.Summary;
  summary = "Calibration file read: " + Counted(file.Points.size(), "point", "points") + ", " +
            Counted(static_cast<std::size_t>(file.SkippedLines), "line", "lines") + " skipped";
  if (file.ZeroFrequencyLines > 0) {
    summary += ", " + Counted(static_cast<std::size_t>(file.ZeroFrequencyLines), "line", "lines") +
               " at or below 0 Hz skipped";
  }
  summary += ".\nFrequency range: " + number(file.Points.front().Frequency) + " Hz to " +
             number(file.Points.back().Frequency) + " Hz.";
  if (!note.empty())
    summary += "\n" + note;
  if (const std::string beyond = BeyondGridText(points, grid, separators); !beyond.empty())
    summary += "\n" + beyond;
  if (file.Columns)
    summary += "\nColumns named in the file: " + ColumnsText(*file.Columns, file.PhaseLines) + ".";
  if (!file.UnitDoubt.empty())
    summary += "\nCheck the file: " + file.UnitDoubt + ".";
  if (file.Sensitivity)
    summary += "\nSensitivity: " + SensitivityText(*file.Sensitivity, separators) + ".";
  return read;
}

}  // namespace

Outcome Editor::ImportCalibration(const CalibrationImport& options) {
  if (!ready() || !ConfirmDiscard())
    return Outcome::Cancelled();
  const auto path = host_.ChooseFile(
      {.Dialog = FileDialog::Load,
       .Title = "Import Calibration File",
       .Filter = documentTableReader_
                     ? "Calibration File|*.TXT|Frequency Response|*.FRD|Calibration Data|*.CAL|Mic "
                       "Correction|*.KMC|Calibration Certificate|*.PDF|All Files|*"
                     : "Calibration File|*.TXT|Frequency Response|*.FRD|Calibration Data|*.CAL|Mic "
                       "Correction|*.KMC|All Files|*",
       .DefaultExtension = "TXT"});
  if (!path)
    return Outcome::Cancelled();

  const GridRange grid = GridRangeOf(*state_.Graph, state_.SampleRate);
  std::variant<CalibrationRead, Refusal> parsed = Refusal("");
  if (documentTableReader_ && StartsAsPdf(*path)) {
    // A certificate's table of values: its refusals name the file already.
    std::string note;
    CalibrationFile table;
    try {
      table = documentTableReader_(*path, &note);
    } catch (const DigitizeError& refusal) {
      return Refuse(refusal.what());
    }
    parsed = ReadCalibrationPoints(table, separators_, grid, note);
  } else {
    const Bytes bytes = ReadWholeFile(*path, kTextFileLimit);
    parsed = ReadCalibration(*path, bytes, separators_, grid);
  }
  if (const auto* refusal = std::get_if<Refusal>(&parsed))
    return Refuse(AboutFile(*path, refusal->Message));
  CalibrationRead& file = std::get<CalibrationRead>(parsed);
  std::vector<LevelPoint> points = std::move(file.Points);
  const auto number = [this](double value) { return FormatGeneral(value, separators_); };

  // Levels in dB SPL rather than deviations: normalising on the file's own
  // points makes its level at the frequency exactly 0 dB there.
  const double atKilohertz = LevelAt(points, kNormaliseFrequency);
  const bool absolute = std::fabs(atKilohertz) > kAbsoluteLevelDb;
  const std::string shownLevel = Format(atKilohertz, 15, 1);
  std::optional<double> normaliseAt = options.NormaliseAt;
  if (!normaliseAt && absolute && !file.Curve && options.AskToNormalise &&
      host_.Ask(kCalibrationCaption, NormaliseQuestion(shownLevel)))
    normaliseAt = kNormaliseFrequency;
  const double removed = normaliseAt ? NormalisePoints(points, *normaliseAt) : 0;

  // Phase wrapped into +-180 degrees is unwrapped before it is interpolated,
  // and the curve wrapped back after; a file without wraps is left alone.
  // The range is the same either way up.
  std::vector<GraphPoint> curve = LayOnGrid(points, state_.SampleRate, false);

  if (const auto outside = OutOfRange(curve)) {
    return Refuse(
        "The calibration file gives a curve out of range " + *outside +
        (normaliseAt ? " once normalised to 0 dB at " + number(*normaliseAt) + " Hz" : "") +
        "; nothing was changed.");
  }

  UndoStep step(*this);
  ReplaceCurve(curve);
  state_.Sensitivity = file.Sensitivity;

  std::string summary = *path + ": " + file.Summary;
  if (normaliseAt) {
    summary += "\nNormalised to 0 dB at " + number(*normaliseAt) + " Hz (" +
               Format(removed, 15, 2) + " dB removed).";
  } else if (absolute) {
    summary += "\nThe levels look absolute (" + shownLevel + " dB at " + NormaliseFrequencyInKhz() +
               "); they were left as read.";
  }
  const bool minimumPhase = ShowSummary(kCalibrationCaption, summary, !file.HasPhase);
  if (minimumPhase)
    TakeMinimumPhase();
  // Asked with the curve as read on the chart, so the user sees which way up
  // it is; Enter keeps it. An analyzer correction file is a curve already.
  if (!file.Curve && host_.Ask(kCalibrationCaption, InvertQuestion(*path), DefaultAnswer::No)) {
    ReplaceCurve(LayOnGrid(points, state_.SampleRate, true));
    if (minimumPhase)
      TakeMinimumPhase();
    summary += "\nLevel and phase inverted.";
  }
  if (minimumPhase)
    summary += "\nPhase: the minimum phase of the levels.";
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
  // The whole text is built before SaveWholeFile is entered, so an exception while building it
  // leaves nothing half written.
  SaveWholeFile(*path, BuildFor(*path, [&] {
    return BuildTextExport(*state_.Graph, state_.SampleRate, LocalDateTime(), state_.Sensitivity);
  }));
  return Outcome::Done();
}

}  // namespace trimscribe
