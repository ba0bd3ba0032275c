// Microphone calibration files as vendors and measurement tools ship them:
// plain text, one "frequency level [phase]" line per point, recognised by
// content rather than by name. The parser reads the whole text and returns
// what it found or why it refuses the file; it never touches the editor
// state. model/interpolation.h lays the points onto the grid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/refusal.h"
#include "model/editor_state.h"
#include "model/interpolation.h"
#include "model/units.h"

namespace trimscribe {

struct CalibrationPoint {
  int Line = 0;          // 1-based, counting every line of the text
  double Frequency = 0;  // Hz, above 0
  double Level = 0;      // dB
  double Phase = 0;      // degrees; 0 where the line has none
};

// The sensitivity a file states, on its first line as "Sens Factor
// =-2.790dB, SERNO: ..." or "*1000Hz<TAB>-41.1" (dB, no reference), or on any
// line before the first point as "sensitivity = 11.84 mV/Pa" (also V/Pa, dBV
// and "dB re 1V/Pa", with ":" or nothing for "=", optionally "at 1000 Hz"),
// whose level is then in dB re 1 V/Pa.
using CalibrationSensitivity = MicSensitivity;

// The sensitivity as the import's summary and the text export show it:
// "11.84 mV/Pa (-38.53 dB re 1 V/Pa)", "-41.1 dB at 1000 Hz".
std::string SensitivityText(const CalibrationSensitivity& sensitivity,
                            const NumberSeparators& separators);

// The unit a header gives the phase column; degrees when it gives none.
enum class PhaseUnit { Unnamed, Degrees, Radians };

// Which column (0-based) holds what, as a header line named them.
struct CalibrationColumns {
  int Frequency = 0;
  int Level = 1;
  std::optional<int> Phase = 2;  // nothing: no column is read as phase
  // 1000 for a frequency column headed in kHz.
  double FrequencyScale = 1;
  PhaseUnit PhaseIn = PhaseUnit::Unnamed;
  // The header's name of each column, "" for one it does not name.
  std::vector<std::string> Names;
};

struct CalibrationFile {
  // Ascending by frequency, at least one.
  std::vector<CalibrationPoint> Points;
  // Lines that are neither blank, nor points, nor the sensitivity line:
  // comments, headers and anything else that does not read as numbers.
  int SkippedLines = 0;
  // Points at 0 Hz or below before the first point (the DC line of an FFT
  // export), left out.
  int ZeroFrequencyLines = 0;
  // Points whose line gave a phase; 0 when the file has no phase column.
  int PhaseLines = 0;
  std::optional<CalibrationSensitivity> Sensitivity;
  // Set when a header line named the columns; without one the second column
  // is the level and the third the phase.
  std::optional<CalibrationColumns> Columns;
  // Set when the values do not fit the unit the header gives them: "the
  // phase column is headed in degrees, but every value lies within +-3.14,
  // as radians would".
  std::string UnitDoubt;

  // The points without their line numbers, for CurveOnGrid.
  std::vector<LevelPoint> Curve() const;
};

// Columns are separated by blanks, tabs, commas or semicolons. The decimal
// point is always "."; the user's decimal separator is read too, and where it
// is itself a column separator (a comma) a line is first read with it as the
// decimal point and only then, if that does not give two numbers, with it as a
// separator. Lines end at LF, CR LF or CR; a UTF-8 byte order mark is ignored.
// The last line before the first point that names the columns ("* Freq(Hz)
// SPL(dB) Phase(degrees)", "Data: db(Response), Group Delay (sec)",
// "frequency,magnitude,phase,coherence") decides which is the level and which
// the phase; a column it names as anything else is never read as phase.
// Points must ascend strictly in frequency; a level or phase outside a curve's
// bounds (model/value_range.h), or a frequency of 0 Hz or below after the
// first point, is refused with its line. UTF-16 and UTF-32 text is refused as
// such.
std::variant<CalibrationFile, Refusal> ParseCalibrationFile(std::string_view text,
                                                            const NumberSeparators& separators);

// The points of a file as they meet a grid from `Lowest` to `Highest` (Hz):
// points beyond it do not land on it, so only those on it are held to a
// curve's bounds. Beyond either end, the points stay where they all lie within
// the bounds (the curve runs on toward the nearest one); otherwise the point
// on the line toward the nearest one at the grid's end takes their place.
struct GridRange {
  double Lowest = 0;
  double Highest = 0;
};

// The grid's range at a rate: its first slot to the last below half the rate.
GridRange GridRangeOf(const CorrectionGraph& graph, std::int32_t sampleRate);

struct GridPoints {
  std::vector<LevelPoint> Points;
  int Below = 0;  // points below the grid's lowest frequency
  int Above = 0;  // points above its highest
};

std::variant<GridPoints, Refusal> FitToGrid(const std::vector<CalibrationPoint>& points,
                                            GridRange grid, const NumberSeparators& separators);

// A frequency as the summaries show one computed rather than read: 6
// significant digits, "23661.6" for 23661.623232.
std::string SummaryFrequency(double hz, const NumberSeparators& separators);

// The summary's note on the points beyond the grid, "" when there are none:
// "3 points above 11,813 Hz lie beyond the grid at this sample rate and are
// no part of the curve."
std::string BeyondGridText(const GridPoints& fitted, GridRange grid,
                           const NumberSeparators& separators);

}  // namespace trimscribe
