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
#include "model/interpolation.h"
#include "model/units.h"

namespace trimscribe {

struct CalibrationPoint {
  int Line = 0;          // 1-based, counting every line of the text
  double Frequency = 0;  // Hz, above 0
  double Level = 0;      // dB
  double Phase = 0;      // degrees; 0 where the line has none
};

// The sensitivity a first line such as "Sens Factor =-2.790dB, SERNO: ..." or
// "*1000Hz<TAB>-41.1" states. It is shown to the user, never applied.
struct CalibrationSensitivity {
  double Level = 0;                 // dB
  std::optional<double> Frequency;  // Hz, when the line names one
};

struct CalibrationFile {
  // Ascending by frequency, at least one.
  std::vector<CalibrationPoint> Points;
  // Lines that are neither blank, nor points, nor the sensitivity line:
  // comments, headers and anything else that does not read as numbers.
  int SkippedLines = 0;
  std::optional<CalibrationSensitivity> Sensitivity;

  // The points without their line numbers, for CurveOnGrid.
  std::vector<LevelPoint> Curve() const;
};

// Columns are separated by blanks, tabs, commas or semicolons. The decimal
// point is always "."; the user's decimal separator is read too, and where it
// is itself a column separator (a comma) a line is first read with it as the
// decimal point and only then, if that does not give two numbers, with it as a
// separator. Lines end at LF, CR LF or CR; a UTF-8 byte order mark is ignored.
// Points must ascend strictly in frequency; a level so large that it has no
// magnitude, a phase too large to interpolate, or a frequency of 0 Hz or
// below, is refused with its line.
std::variant<CalibrationFile, Refusal> ParseCalibrationFile(std::string_view text,
                                                            const NumberSeparators& separators);

}  // namespace trimscribe
