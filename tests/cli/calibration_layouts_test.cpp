// The calibration fixtures in tests/data/calibration, one per layout that
// other programs and locales write and per kind of damaged or non-text file,
// imported by the batch tool in the "C" and the German locale: the values on
// the grid, the summary and the refusals' messages. The locale must not change
// what a file reads as, except where the file itself leaves the decimal mark
// open.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "files/record_codec.h"
#include "model/units.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/calibration_shapes.h"

namespace trimscribe {
namespace {

using testing::Cli;
using testing::ExpectedPoint;
using testing::Result;

const std::vector<ExpectedPoint> kFivePoints = {
    {20, -1.5, 10}, {100, -0.5, 5}, {1000, 0.12, 0}, {10000, 1.25, -20}, {20000, 2.5, -45}};

// What a file reads as in one locale: its points on the grid and parts of
// the summary, or the refusal after "PATH: ".
struct Reading {
  std::vector<ExpectedPoint> points;
  std::vector<std::string> summary;
  std::string refusal = {};
};

struct Layout {
  const char* name;
  const char* file;
  Reading c;
  std::optional<Reading> german = {};  // when it differs from the "C" reading
};

struct Locale {
  const char* name;
  const char* environment;
  char decimal;
};

constexpr Locale kLocales[] = {{"C", "LC_ALL=C", '.'}, {"German", "LC_ALL=de_DE.UTF-8", ','}};

void PrintTo(const Layout& layout, std::ostream* out) {
  *out << layout.name;
}

const std::string kFiveRead = "Calibration file read: 5 points, 1 line skipped.";

const Layout kLayouts[] = {
    {"SemicolonsAndDecimalCommas",
     "semicolon-comma.csv",
     {kFivePoints,
      {kFiveRead,
       "Columns named in the file: level from column 2 (dB), phase from column 3 "
       "(Phase)."}}},
    {"TabsAndDecimalCommas",
     "tab-comma.txt",
     {kFivePoints,
      {kFiveRead, "level from column 2 (Pegel [dB]), phase from column 3 (Phase [deg])"}}},
    {"BlanksAndDecimalCommas",
     "space-comma.txt",
     {kFivePoints, {"Calibration file read: 5 points, 2 lines skipped."}}},
    {"CommaColumnsAndDecimalPoints", "comma-point.csv", {kFivePoints, {kFiveRead}}},
    {"CommaColumnsThatCouldBeDecimalCommas",
     "ambiguous.csv",
     {{{20, 5, 10}, {100, 5, 5}, {1000, 0, 0}, {10000, 1, 20}, {20000, 2, 45}},
      {"Calibration file read: 5 points, 0 lines skipped."}},
     Reading{{},
             {},
             "Line 1: \"20,5,10\" reads as 20 | 5 | 10 with commas between the columns, or as "
             "20,5 | 10 with decimal commas, and nothing in the file says which; save it with "
             "semicolons or tabs between the columns."}},
    {"PhaseInRadians",
     "phase-rad.txt",
     {kFivePoints, {"level from column 2 (SPL(dB)), phase from column 3 (Phase(rad))"}}},
    {"NanLevel", "nan-level.txt", {{}, {}, "Line 3: the level nan is not a number"}},
    {"InfiniteLevel", "inf-level.txt", {{}, {}, "Line 3: the level -inf is not a number"}},
    {"NulBytes",
     "nul-bytes.txt",
     {{}, {}, "Line 3: \"1000 0\\x00\\x00 0\" does not read as a frequency and a level"}},
    {"OnePoint",
     "one-point.txt",
     {{}, {}, "The file holds one calibration point only (line 2); a curve needs two at least."}},
    {"FitResponseTo100Kilohertz",
     "fit-response-100k.txt",
     // Checked apart: the points beyond the grid fall below -200 dB.
     {{}, {"Calibration file read: 41 points, 2 lines skipped.", "7 points above 23625 Hz"}}},
    {"CertificatePdf",
     "certificate.pdf",
     {{},
      {},
      "The file is a PDF document, not a text of calibration points; to read a chart in it, "
      "open it in the chart digitizer."}},
    {"ChartScanPng",
     "chart-scan.png",
     {{},
      {},
      "The file is a PNG image, not a text of calibration points; to read the chart on it, open "
      "it in the chart digitizer."}},
    {"ChartDrawingSvg",
     "../images/chart.svg",
     {{},
      {},
      "The file is an SVG drawing, not a text of calibration points; to read the chart on it, "
      "open it in the chart digitizer."}},
};

class CalibrationLayouts : public Cli, public ::testing::WithParamInterface<Layout> {};

TEST_P(CalibrationLayouts, ReadAlikeInTheCAndTheGermanLocale) {
  const Layout& layout = GetParam();
  const std::string input = std::string(TRIMSCRIBE_TEST_DATA "/calibration/") + layout.file;
  for (const Locale& locale : kLocales) {
    SCOPED_TRACE(locale.name);
    const Reading& reading = locale.decimal == ',' && layout.german ? *layout.german : layout.c;
    const std::string out = Path(std::string(locale.name) + ".KMC");
    const Result result = Run("import-cal '" + input + "' -o '" + out + "'", locale.environment);
    if (!reading.refusal.empty()) {
      EXPECT_EQ(result.exit, 1);
      EXPECT_EQ(result.err, input + ": " + reading.refusal + "\n");
      EXPECT_FALSE(testing::fs::exists(out));
      continue;
    }
    ASSERT_EQ(result.exit, 0) << result.err;
    for (const std::string& part : reading.summary)
      EXPECT_NE(result.out.find(part), std::string::npos) << part << "\n" << result.out;
    const Bytes bytes = ReadWholeFile(out, kBinaryFileLimit);
    ASSERT_EQ(bytes.size(), 311 * kRecordSize);
    if (reading.points.empty())
      continue;
    // Every grid point on the straight lines between the file's points.
    for (std::size_t at = kRecordSize; at + kRecordSize < bytes.size(); at += kRecordSize) {
      const GraphPoint record = DecodeRecord(bytes, at);
      const ExpectedPoint expected = testing::Formula(reading.points, record.Frequency);
      EXPECT_NEAR(record.Magnitude, expected.Level, 1e-9) << record.Frequency;
      EXPECT_NEAR(DegreesFromRadians(record.Phase), expected.Phase, 1e-4) << record.Frequency;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CalibrationLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// The fit runs on far above every grid: below -200 dB from 63 kHz. Each rate
// takes the points on its grid, and the curve runs toward the first point
// beyond up to the grid's end.
TEST_F(Cli, AFitResponseTo100KilohertzImportsAtEveryRate) {
  const std::string input = TRIMSCRIBE_TEST_DATA "/calibration/fit-response-100k.txt";
  for (const char* rate : {"24000", "44100", "48000"}) {
    SCOPED_TRACE(rate);
    const Result result =
        Run("import-cal '" + input + "' --rate " + rate + " -o '" + Path("fit.KMC") + "'");
    ASSERT_EQ(result.exit, 0) << result.err;
    EXPECT_NE(result.out.find("lie beyond the grid at this sample rate and are no part of the "
                              "curve."),
              std::string::npos)
        << result.out;
    const Bytes bytes = ReadWholeFile(Path("fit.KMC"), kBinaryFileLimit);
    const GraphPoint last = DecodeRecord(bytes, bytes.size() - 2 * kRecordSize);
    EXPECT_LT(last.Frequency, std::stod(rate) / 2);
    // The file's points around the grid's end, and the line between them.
    const double f0 = 19952.6231, l0 = -0.0, f1 = 25118.8643, l1 = -7.9821;
    double expected = l0;
    if (last.Frequency > f0)
      expected = l0 + (l1 - l0) * std::log(last.Frequency / f0) / std::log(f1 / f0);
    EXPECT_NEAR(last.Magnitude, expected, 1e-9);
  }
}

}  // namespace
}  // namespace trimscribe
