// Calibration files in the shapes vendors and measurement tools write, each
// with the points, skipped lines and sensitivity it must read as. The files
// tests check the parse; the editor tests import each onto the grid.
#pragma once

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/interpolation.h"
#include "model/units.h"

namespace trimscribe::testing {

struct ExpectedPoint {
  double Frequency, Level, Phase;
};

struct CalibrationShape {
  const char* name;
  std::string text;
  NumberSeparators separators;
  std::vector<ExpectedPoint> points;
  int skipped = 0;
  std::optional<double> sensitivity;
  std::optional<double> sensitivityFrequency;
};

inline void PrintTo(const CalibrationShape& shape, std::ostream* out) {
  *out << shape.name;
}

// The lines joined by `end`, with or without a final line end.
inline std::string Joined(const std::vector<std::string>& lines, const std::string& end,
                          bool finalEnd = true) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || finalEnd)
      text += end;
  }
  return text;
}

inline const NumberSeparators kCommaLocale{",", "."};

// Points that span the 48 kHz grid from inside, so that grid points lie
// below the first, between every pair and above the last.
inline const std::vector<ExpectedPoint> kWithPhase = {
    {20, -1.5, 10}, {100, -0.5, 5}, {1000, 0, 0}, {10000, 1.25, -20}, {20000, 2.5, -45}};
inline const std::vector<ExpectedPoint> kLevelOnly = {
    {20, -1.5, 0}, {100, -0.5, 0}, {1000, 0, 0}, {10000, 1.25, 0}, {20000, 2.5, 0}};

inline std::vector<CalibrationShape> CalibrationShapes() {
  return {
      {"QuotedSensitivityLineTabsCrLf",
       Joined({"\"Sens Factor =-2.790dB, SERNO: 7033921\"", "20\t-1.5", "100\t-0.5", "1000\t0",
               "10000\t1.25", "20000\t2.5"},
              "\r\n"),
       {},
       kLevelOnly,
       0,
       -2.79,
       std::nullopt},
      {"UnquotedSensitivityWithoutLeadingZeroAndMoreFieldsLf",
       Joined({"Sens Factor =-.790dB, AGain =18dB, SERNO: 7033921", "20 -1.5 10", "100 -0.5 5",
               "1000 0 0", "10000 1.25 -20", "20000 2.5 -45"},
              "\n"),
       {},
       kWithPhase,
       0,
       -0.79,
       std::nullopt},
      {"StarHzLineThenATabOnlyLineCr",
       Joined({"*1000Hz\t-41.1", "\t", "20\t-1.5", "100\t-0.5", "1000\t0", "10000\t1.25",
               "20000\t2.5"},
              "\r"),
       {},
       kLevelOnly,
       0,
       -41.1,
       1000},
      {"FrdWithStarCommentsExponentsAndNoFinalLineEnd",
       Joined({"* Measured with a calibrated reference", "* Freq(Hz) SPL(dB) Phase(degrees)",
               "2.000000e+01 -1.500000e+00 1.000000e+01", "100.0 -0.50 5.0", "1000.0 0.00 0.0",
               "10000.0 1.25 -20.0", "20000.0 2.50 -45.0"},
              "\r\n", false),
       {},
       kWithPhase,
       2,
       std::nullopt,
       std::nullopt},
      {"CommaSeparatedWithAHeader",
       Joined({"Frequency,Level,Phase", "20,-1.5,10", "100, -0.5, 5", "1000,0,0", "10000,1.25,-20",
               "20000,2.5,-45"},
              "\n"),
       {},
       kWithPhase,
       1,
       std::nullopt,
       std::nullopt},
      {"SemicolonSeparatedAfterCommentsOfEveryKind",
       Joined({"; exported calibration", "# serial 1234", "\"Freq\";\"dB\";\"deg\"",
               "Frequency response", "20;-1.5;10", "100;-0.5;5", "", "1000;0;0", "10000;1.25;-20",
               "20000;2.5;-45"},
              "\r\n"),
       {},
       kWithPhase,
       4,
       std::nullopt,
       std::nullopt},
      {"SemicolonsWithCommaDecimalsInACommaLocale",
       Joined(
           {"Hz;dB;deg", "20;-1,5;10", "100;-0,5;5", "1000;0;0", "10000;1,25;-20", "20000;2,5;-45"},
           "\r\n"),
       kCommaLocale, kWithPhase, 1, std::nullopt, std::nullopt},
      {"BlanksWithCommaDecimalsInACommaLocale",
       Joined({"20 -1,5 10", "100 -0,5 5", "1000 0 0", "10000 1,25 -20", "20000 2,5 -45"}, "\n"),
       kCommaLocale, kWithPhase, 0, std::nullopt, std::nullopt},
      {"CommasSeparateColumnsInACommaLocaleToo",
       Joined({"20,-1.5,10", "100, -0.5, 5", "1000,0,0", "10000,1.25,-20", "20000,2.5,-45"}, "\n"),
       kCommaLocale, kWithPhase, 0, std::nullopt, std::nullopt},
      {"ByteOrderMarkMixedLineEndsExtraColumnsIgnored",
       "\xEF\xBB\xBF"
       "20 -1.5 10 0.99\r\n100 -0.5 5 0.98\n1000 0 0 1\r10000 1.25 -20 1\r\n20000 2.5 -45 1",
       {},
       kWithPhase,
       0,
       std::nullopt,
       std::nullopt},
      {"TextInThePhaseColumnMeansNoPhase",
       Joined({"20 -1.5 dB", "100 -0.5 dB", "1000 0 dB", "10000 1.25 dB", "20000 2.5 dB"}, "\n"),
       {},
       kLevelOnly,
       0,
       std::nullopt,
       std::nullopt},
  };
}

// The points as the model's curve functions take them.
inline std::vector<LevelPoint> Points(const std::vector<ExpectedPoint>& points) {
  std::vector<LevelPoint> result;
  for (const ExpectedPoint& p : points)
    result.push_back({p.Frequency, p.Level, p.Phase});
  return result;
}

// The straight line over ln(f) through the points, flat beyond the ends.
inline ExpectedPoint Formula(const std::vector<ExpectedPoint>& points, double f) {
  if (f <= points.front().Frequency)
    return points.front();
  if (f >= points.back().Frequency)
    return points.back();
  std::size_t i = 0;
  while (points[i + 1].Frequency <= f)
    ++i;
  const ExpectedPoint& a = points[i];
  const ExpectedPoint& b = points[i + 1];
  const double t = std::log(f / a.Frequency) / std::log(b.Frequency / a.Frequency);
  return {f, a.Level + t * (b.Level - a.Level), a.Phase + t * (b.Phase - a.Phase)};
}

// A grid point's level in dB and phase in degrees, as the tests compare them.
inline double LevelOf(const GraphPoint& point) {
  return DbFromMagnitude(point.Magnitude);
}

inline double DegreesOf(const GraphPoint& point) {
  return DegreesFromRadians(point.Phase);
}

}  // namespace trimscribe::testing
