// The calibration file parser over every file shape and its refusals.
#include "files/calibration_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/calibration_shapes.h"

namespace trimscribe {
namespace {

using testing::CalibrationShape;
using testing::ExpectedPoint;

class Shapes : public ::testing::TestWithParam<CalibrationShape> {};

TEST_P(Shapes, ReadAsTheirPointsSkippedLinesAndSensitivity) {
  const CalibrationShape& shape = GetParam();
  const auto parsed = ParseCalibrationFile(shape.text, shape.separators);
  ASSERT_TRUE(std::holds_alternative<CalibrationFile>(parsed)) << std::get<Refusal>(parsed).Message;
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  ASSERT_EQ(file.Points.size(), shape.points.size());
  for (std::size_t i = 0; i < shape.points.size(); ++i) {
    EXPECT_EQ(file.Points[i].Frequency, shape.points[i].Frequency) << i;
    EXPECT_EQ(file.Points[i].Level, shape.points[i].Level) << i;
    EXPECT_EQ(file.Points[i].Phase, shape.points[i].Phase) << i;
  }
  EXPECT_EQ(file.SkippedLines, shape.skipped);
  ASSERT_EQ(file.Sensitivity.has_value(), shape.sensitivity.has_value());
  if (shape.sensitivity) {
    EXPECT_EQ(file.Sensitivity->Level, *shape.sensitivity);
    EXPECT_EQ(file.Sensitivity->Frequency, shape.sensitivityFrequency);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Shapes, ::testing::ValuesIn(testing::CalibrationShapes()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationFile, PointsKeepTheirLineNumbers) {
  const auto parsed = ParseCalibrationFile("* a\r\n\r\n20 1\r\n# b\r\n30 2", {});
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  ASSERT_EQ(file.Points.size(), 2u);
  EXPECT_EQ(file.Points[0].Line, 3);
  EXPECT_EQ(file.Points[1].Line, 5);
}

TEST(CalibrationFile, SensitivityOnlyOnTheFirstLineThatHoldsText) {
  // After a blank line it is still the first; after a point it is a comment.
  const auto first = ParseCalibrationFile("\n  \nsens factor = 1.5 dB\n20 1\n", {});
  EXPECT_EQ(std::get<CalibrationFile>(first).Sensitivity->Level, 1.5);
  const auto later = ParseCalibrationFile("20 1\n*1000Hz\t-41.1\n30 2\n", {});
  EXPECT_FALSE(std::get<CalibrationFile>(later).Sensitivity);
  EXPECT_EQ(std::get<CalibrationFile>(later).SkippedLines, 1);
  // A comment that merely starts like one is skipped as a comment.
  for (const char* line : {"* 20 Hz to 20 kHz", "*Freq(Hz) SPL(dB)", "\"Sens Factor unknown\""}) {
    const auto parsed = ParseCalibrationFile(std::string(line) + "\n20 1\n", {});
    EXPECT_FALSE(std::get<CalibrationFile>(parsed).Sensitivity) << line;
    EXPECT_EQ(std::get<CalibrationFile>(parsed).SkippedLines, 1) << line;
  }
}

struct RefusalCase {
  const char* name;
  std::string text;
  std::string message;
  int line;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, NameTheLineAndTheReason) {
  const auto parsed = ParseCalibrationFile(GetParam().text, {});
  ASSERT_TRUE(std::holds_alternative<Refusal>(parsed));
  const Refusal& refusal = std::get<Refusal>(parsed);
  EXPECT_EQ(refusal.Message, GetParam().message);
  EXPECT_EQ(refusal.Line.value_or(0), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"Descending", "* x\n20 0\n1000 1\n900 2\n2000 3\n",
                    "Line 4: the frequencies must ascend, but 900 Hz follows 1000 Hz (line 3)", 4},
        RefusalCase{"RepeatedFrequency", "20 0\r\n\r\n20 1\r\n",
                    "Line 3: the frequencies must ascend, but 20 Hz follows 20 Hz (line 1)", 3},
        RefusalCase{"ZeroFrequency", "0 1\n", "Line 1: the frequency 0 Hz is not above 0 Hz", 1},
        RefusalCase{"NegativeFrequency", "20 1\n-30 1\n",
                    "Line 2: the frequency -30 Hz is not above 0 Hz", 2},
        RefusalCase{"LevelWithoutAMagnitude", "20 1\n30 7000\n",
                    "Line 2: the level 7000 dB is out of range", 2},
        RefusalCase{"Empty", "", "The file is empty: it holds no calibration points.", 0},
        RefusalCase{"OnlyBlankLines", "\r\n \t\r\n\n",
                    "The file is empty: it holds no calibration points.", 0},
        RefusalCase{"OnlyComments", "* a\r\n; b\r\n# c\r\n\"d\"\r\nFreq SPL\r\n",
                    "The file holds no calibration points: no line reads as a frequency and a "
                    "level.",
                    0},
        RefusalCase{"OnlyTheSensitivityLine", "\"Sens Factor =-2.790dB, SERNO: 7033921\"\r\n",
                    "The file holds no calibration points: no line reads as a frequency and a "
                    "level.",
                    0},
        RefusalCase{"SingleNumbersAreNoPoints", "20\n1000\n",
                    "The file holds no calibration points: no line reads as a frequency and a "
                    "level.",
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationFile, NumbersThatAreNotQuiteNumbersMakeTheLineAComment) {
  for (const char* line :
       {"20 1.2.3", "20 inf", "20 nan", "0x10 1", "20 1e999", "20 .", "20 -", "20 1,5"}) {
    const auto parsed = ParseCalibrationFile(std::string(line) + "\n30 2\n", {});
    ASSERT_TRUE(std::holds_alternative<CalibrationFile>(parsed)) << line;
    const CalibrationFile& file = std::get<CalibrationFile>(parsed);
    // "20 1,5" reads with the comma between columns: 20 Hz, 1 dB, 5 degrees.
    if (std::string(line) == "20 1,5") {
      ASSERT_EQ(file.Points.size(), 2u);
      EXPECT_EQ(file.Points[0].Phase, 5);
      continue;
    }
    EXPECT_EQ(file.Points.size(), 1u) << line;
    EXPECT_EQ(file.SkippedLines, 1) << line;
  }
}

TEST(CalibrationFile, ALocaleDecimalThatIsNoColumnSeparatorIsReadBesideThePoint) {
  const NumberSeparators momayyez{"\u066B", "\u066C"};
  const auto parsed = ParseCalibrationFile("20\u066B5 -1\u066B25\n30.5 -2.5\n", momayyez);
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  ASSERT_EQ(file.Points.size(), 2u);
  EXPECT_EQ(file.Points[0].Frequency, 20.5);
  EXPECT_EQ(file.Points[0].Level, -1.25);
  EXPECT_EQ(file.Points[1].Frequency, 30.5);
}

}  // namespace
}  // namespace trimscribe
