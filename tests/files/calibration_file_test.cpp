// The calibration file parser over every file shape and its refusals.
#include "files/calibration_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/calibration_shapes.h"

namespace trimscribe {
namespace {

using testing::CalibrationShape;
using testing::ExpectedPoint;

// The table comes from CalibrationShapes() in the support folder, so a new file shape is added
// there and runs here without a change to this file.
class Shapes : public ::testing::TestWithParam<CalibrationShape> {};

TEST_P(Shapes, ReadAsTheirPointsSkippedLinesAndSensitivity) {
  const CalibrationShape& shape = GetParam();
  const auto parsed = ParseCalibrationFile(shape.text, shape.separators);
  // The streamed message is evaluated only when the assertion fails. At that point the variant
  // holds a Refusal, so std::get does not throw; moved out of the stream, it would throw on each
  // file that parses.
  ASSERT_TRUE(std::holds_alternative<CalibrationFile>(parsed)) << std::get<Refusal>(parsed).Message;
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  // Stops the test on a wrong count, because the loop below indexes both lists by the expected
  // size.
  ASSERT_EQ(file.Points.size(), shape.points.size());
  for (std::size_t i = 0; i < shape.points.size(); ++i) {
    // Compared exactly, without a tolerance: the numbers in the table must be the very doubles the
    // parser yields.
    EXPECT_EQ(file.Points[i].Frequency, shape.points[i].Frequency) << i;
    EXPECT_EQ(file.Points[i].Level, shape.points[i].Level) << i;
    EXPECT_EQ(file.Points[i].Phase, shape.points[i].Phase) << i;
  }
  EXPECT_EQ(file.SkippedLines, shape.skipped);
  // Both must have a sensitivity or both lack one; only then may the block below dereference the
  // two optionals.
  ASSERT_EQ(file.Sensitivity.has_value(), shape.sensitivity.has_value());
  if (shape.sensitivity) {
    EXPECT_EQ(file.Sensitivity->Level, *shape.sensitivity);
    EXPECT_EQ(file.Sensitivity->Frequency, shape.sensitivityFrequency);
  }
}

// The generator turns the name into part of the test's name, so it must be unique in the table and
// hold only characters that GoogleTest accepts there.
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
  const auto first = ParseCalibrationFile("\n  \nsens factor = 1.5 dB\n20 1\n30 2\n", {});
  // Two lines without text come first, the second holding only spaces. The keyword is also read in
  // lower case and without quotes here.
  EXPECT_EQ(std::get<CalibrationFile>(first).Sensitivity->Level, 1.5);
  const auto later = ParseCalibrationFile("20 1\n*1000Hz\t-41.1\n30 2\n", {});
  EXPECT_FALSE(std::get<CalibrationFile>(later).Sensitivity);
  // The starred line stands between two points, yet it counts as a skipped comment and does not
  // refuse the file as damaged data.
  EXPECT_EQ(std::get<CalibrationFile>(later).SkippedLines, 1);
  // A comment that merely starts like one is skipped as a comment.
  for (const char* line : {"* 20 Hz to 20 kHz", "*Freq(Hz) SPL(dB)", "\"Sens Factor unknown\""}) {
    // Three near misses: a comment that opens with a number and a unit, a column header, and the
    // keyword with no number behind it. Two points follow because a file with fewer is refused.
    const auto parsed = ParseCalibrationFile(std::string(line) + "\n20 1\n30 2\n", {});
    EXPECT_FALSE(std::get<CalibrationFile>(parsed).Sensitivity) << line;
    EXPECT_EQ(std::get<CalibrationFile>(parsed).SkippedLines, 1) << line;
  }
}

struct RefusalCase {
  const char* name;
  std::string text;
  std::string message;
  // 0 means that the refusal carries no line. Lines are counted from 1, so it cannot be mistaken
  // for a real one.
  int line;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, NameTheLineAndTheReason) {
  const auto parsed = ParseCalibrationFile(GetParam().text, {});
  ASSERT_TRUE(std::holds_alternative<Refusal>(parsed));
  const Refusal& refusal = std::get<Refusal>(parsed);
  // The whole message is compared, so a change of wording in the parser has to be made in the
  // table too.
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
        RefusalCase{"ZeroFrequencyAfterData", "0 1\n20 1\n0 1\n",
                    "Line 3: frequencies must be above 0 Hz", 3},
        RefusalCase{"NegativeFrequencyAfterData", "20 1\n-30 1\n",
                    "Line 2: frequencies must be above 0 Hz", 2},
        RefusalCase{"OnlyLinesAt0Hz", "0 -80\n0 -80\n",
                    "The file holds no calibration points: no line reads as a frequency and a "
                    "level.",
                    0},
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
        RefusalCase{"OnePoint", "* x\n1000 0.5 0\n",
                    "The file holds one calibration point only (line 2); a curve needs two at "
                    "least.",
                    2},
        // A report or a PDF's text, with a number pair here and there.
        RefusalCase{"NumberLinesScatteredAmongText",
                    "Report\n30 1\nmeasured today\nby us\n40 2\nsee page 2\n50 3\n",
                    "The file is no table of calibration points: its 3 number lines, from line 2 "
                    "to line 7, are scattered among 3 lines of other text.",
                    0},
        RefusalCase{"SingleNumbersAreNoPoints", "20\n1000\n",
                    "The file holds no calibration points: no line reads as a frequency and a "
                    "level.",
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// Before the data such a line is a comment; inside it the data is damaged,
// and the file is refused at that line. A value a program could not compute
// is refused wherever it stands.
TEST(CalibrationFile, NumbersThatAreNotQuiteNumbersAreDamagedDataInsideIt) {
  struct Case {
    // A std::string and not a C string, because one case has a zero byte in the middle.
    std::string line;
    // True where the line is skipped as a comment when no point has come before it; false where it
    // is refused even there.
    bool commentBefore;
    std::string message;
  };
  // 1e999 is too large for a double and is treated as text that does not read, not as infinity, so
  // before the data it is a comment while a written inf is refused. The case with the zero byte
  // passes its length of 5, since a plain literal would end after "20"; the message shows that
  // byte as \x00.
  const Case cases[] = {
      {"20 1.2.3", true, "\"20 1.2.3\" does not read as a frequency and a level"},
      {"0x10 1", true, "\"0x10 1\" does not read as a frequency and a level"},
      {"20 1e999", true, "\"20 1e999\" does not read as a frequency and a level"},
      {"20 .", true, "\"20 .\" does not read as a frequency and a level"},
      {"20 -", true, "\"20 -\" does not read as a frequency and a level"},
      {"25", true, "\"25\" does not read as a frequency and a level"},
      {std::string("20\0 1", 5), false, "\"20\\x00 1\" does not read as a frequency and a level"},
      {"20 inf", false, "the level inf is not a number"},
      {"20 nan", false, "the level nan is not a number"},
      {"NaN 1", false, "the frequency NaN is not a number"},
      {"20 -1.#IND 0", false, "the level -1.#IND is not a number"},
      {"20 1 nan", false, "the phase nan is not a number"},
  };
  for (const Case& c : cases) {
    const std::string& line = c.line;
    // The line comes first and two good points follow, so a file whose odd line is skipped still
    // has the two points a curve needs.
    const auto before = ParseCalibrationFile(line + "\n30 2\n40 3\n", {});
    if (c.commentBefore) {
      ASSERT_TRUE(std::holds_alternative<CalibrationFile>(before)) << line;
      EXPECT_EQ(std::get<CalibrationFile>(before).SkippedLines, 1) << line;
    } else {
      ASSERT_TRUE(std::holds_alternative<Refusal>(before)) << line;
      EXPECT_EQ(std::get<Refusal>(before).Message, "Line 1: " + c.message) << line;
    }
    // The point at 10 Hz starts the data, which makes the same line damage. Without it 10 Hz and
    // 30 Hz would still form a curve, so the refusal can only come from the line itself.
    const auto inside = ParseCalibrationFile("10 1\n" + line + "\n30 2\n", {});
    ASSERT_TRUE(std::holds_alternative<Refusal>(inside)) << line;
    EXPECT_EQ(std::get<Refusal>(inside).Message, "Line 2: " + c.message) << line;
    EXPECT_EQ(std::get<Refusal>(inside).Line, 2) << line;
  }
}

TEST(CalibrationFile, ALocaleDecimalThatIsNoColumnSeparatorIsReadBesideThePoint) {
  // The Arabic decimal and thousands separators, in that order. Only the first occurs in the text.
  const NumberSeparators momayyez{"\u066B", "\u066C"};
  const auto parsed = ParseCalibrationFile("20\u066B5 -1\u066B25\n30.5 -2.5\n", momayyez);
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  ASSERT_EQ(file.Points.size(), 2u);
  // The first line uses the locale's decimal sign and the second a plain point, and both must read
  // in one file. The values are exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(file.Points[0].Frequency, 20.5);
  EXPECT_EQ(file.Points[0].Level, -1.25);
  EXPECT_EQ(file.Points[1].Frequency, 30.5);
}

TEST(CalibrationFile, LinesAt0HzBeforeTheDataAreSkippedAndCounted) {
  // An FFT export's DC line, with an out-of-range level that must not matter.
  const auto parsed =
      ParseCalibrationFile("* bins\n0 -9999 0\n-1 0\n23.4375 -1.5 10\n46.875 -1 5\n", {});
  ASSERT_TRUE(std::holds_alternative<CalibrationFile>(parsed)) << std::get<Refusal>(parsed).Message;
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  // Counts the line at 0 Hz and the one at -1 Hz: before the data, negative frequencies are passed
  // over in the same way. The same lines after a point are refused, as the refusal cases show.
  EXPECT_EQ(file.ZeroFrequencyLines, 2);
  // Just the "* bins" comment; the lines at or below 0 Hz have their own count and must not appear
  // in both.
  EXPECT_EQ(file.SkippedLines, 1);
  ASSERT_EQ(file.Points.size(), 2u);
  EXPECT_EQ(file.Points[0].Frequency, 23.4375);
  // Still the line in the file, with the three lines before it counted.
  EXPECT_EQ(file.Points[0].Line, 4);
}

struct ColumnsCase {
  const char* name;
  std::string text;
  int level;                 // 0-based column of the level
  std::optional<int> phase;  // 0-based column of the phase
  // The names as the header writes them, units included. A header that names only the data columns
  // leaves the frequency's name empty, as in FrdWithGroupDelay.
  std::vector<std::string> names;
};

class NamedColumns : public ::testing::TestWithParam<ColumnsCase> {};

// Every file holds the same curve: -1.5 dB, 10 degrees at 20 Hz and 0 dB,
// -45 degrees at 1 kHz, with the columns where its header says, and other
// numbers where it names something else.
TEST_P(NamedColumns, DecideWhichColumnIsTheLevelAndWhichThePhase) {
  const ColumnsCase& c = GetParam();
  const auto parsed = ParseCalibrationFile(c.text, {});
  ASSERT_TRUE(std::holds_alternative<CalibrationFile>(parsed)) << std::get<Refusal>(parsed).Message;
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  // Set only when a line was taken for a column header; the plain rule leaves it empty.
  ASSERT_TRUE(file.Columns);
  EXPECT_EQ(file.Columns->Frequency, 0);
  EXPECT_EQ(file.Columns->Level, c.level);
  EXPECT_EQ(file.Columns->Phase, c.phase);
  EXPECT_EQ(file.Columns->Names, c.names);
  ASSERT_EQ(file.Points.size(), 2u);
  EXPECT_EQ(file.Points[0].Level, -1.5);
  EXPECT_EQ(file.Points[1].Level, 0);
  // Tests whether a phase column is expected, not its index. Without one the phase must be 0, not
  // the number in the third column, such as a coherence of 0.99 or an impedance of 8.2.
  EXPECT_EQ(file.Points[0].Phase, c.phase ? 10 : 0);
  EXPECT_EQ(file.Points[1].Phase, c.phase ? -45 : 0);
}

// Single spaces separate names in "Freq(Hz) SPL(dB)", but in "Freq [Hz]  dBSPL" the double space
// does, so the unit stays with its name. In the last case "response" names column 1 as the level
// and nothing names column 2, which is then read as phase.
INSTANTIATE_TEST_SUITE_P(
    Headers, NamedColumns,
    ::testing::Values(
        ColumnsCase{"FrdWithGroupDelay",
                    "* Data: db(Response), Group Delay (sec)\n20 -1.5 0.0012\n1000 0 0.0003\n",
                    1,
                    std::nullopt,
                    {"", "db(Response)", "Group Delay (sec)"}},
        ColumnsCase{"CoherenceAfterPhase",
                    "frequency,magnitude,phase,coherence\n20,-1.5,10,0.99\n1000,0,-45,1\n",
                    1,
                    2,
                    {"frequency", "magnitude", "phase", "coherence"}},
        ColumnsCase{"CoherenceBeforePhase",
                    "frequency,magnitude,coherence,phase\n20,-1.5,0.99,10\n1000,0,1,-45\n",
                    1,
                    3,
                    {"frequency", "magnitude", "coherence", "phase"}},
        ColumnsCase{"CoherenceWithoutPhase",
                    "Freq[Hz]\tdBSPL\tCoherence\n20\t-1.5\t0.99\n1000\t0\t1\n",
                    1,
                    std::nullopt,
                    {"Freq[Hz]", "dBSPL", "Coherence"}},
        ColumnsCase{"StarCommentWithUnits",
                    "* Freq(Hz) SPL(dB) Phase(degrees)\n20 -1.5 10\n1000 0 -45\n",
                    1,
                    2,
                    {"Freq(Hz)", "SPL(dB)", "Phase(degrees)"}},
        ColumnsCase{"PlainLineWithBracketedUnitsApart",
                    "Freq [Hz]  dBSPL  Phase [Deg]\n20 -1.5 10\n1000 0 -45\n",
                    1,
                    2,
                    {"Freq [Hz]", "dBSPL", "Phase [Deg]"}},
        ColumnsCase{"PhaseBeforeLevel",
                    "\"Hz\";\"deg\";\"dB\"\n20;10;-1.5\n1000;-45;0\n",
                    2,
                    1,
                    {"Hz", "deg", "dB"}},
        ColumnsCase{"ImpedanceNamedIsNoPhase",
                    "% Freq SPL Impedance\n20 -1.5 8.2\n1000 0 6.1\n",
                    1,
                    std::nullopt,
                    {"Freq", "SPL", "Impedance"}},
        ColumnsCase{"TheLastHeaderBeforeTheDataCounts",
                    "* Data: db(Response), Group Delay (sec)\n* Freq SPL Phase\n20 -1.5 "
                    "10\n1000 0 -45\n",
                    1,
                    2,
                    {"Freq", "SPL", "Phase"}},
        ColumnsCase{"ALevelOnlyHeaderLeavesTheThirdColumnAsPhase",
                    "Frequency response\n20 -1.5 10\n1000 0 -45\n",
                    1,
                    2,
                    {"Frequency", "response"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationFile, CommentsThatAreNoColumnHeadersLeaveThePlainRule) {
  // Each text holds a word or unit that also occurs in real headers, such as phase, level,
  // frequency or dB, but within a sentence, a range or a setting with its value. Taking one for a
  // header could drop or swap the columns.
  for (const char* comment :
       {"* Measured at 1 kHz, phase not calibrated", "* Level re 94 dB SPL",
        "* Trimscribe curve: level and phase per frequency", "# response of mic 1234",
        "* 20 Hz to 20 kHz", "*  Target level: 75.0 dB", "* Start Frequency: 2.0 Hz",
        "* Source: Umik-1  Gain: 18dB", "* Level: -38 dBFS"}) {
    const auto parsed = ParseCalibrationFile(std::string(comment) + "\n20 -1.5 10\n30 -1 5\n", {});
    const CalibrationFile& file = std::get<CalibrationFile>(parsed);
    EXPECT_FALSE(file.Columns) << comment;
    ASSERT_EQ(file.Points.size(), 2u) << comment;
    // The plain rule takes the third column as the phase.
    EXPECT_EQ(file.Points[0].Phase, 10) << comment;
  }
  // A header after the first point names nothing.
  const auto late = ParseCalibrationFile("20 -1.5 10\n* Freq SPL Coherence\n30 -1 5\n", {});
  EXPECT_FALSE(std::get<CalibrationFile>(late).Columns);
  // The line between the points names the third column Coherence, but the value after it is still
  // read as phase: the columns are settled once the data has begun.
  EXPECT_EQ(std::get<CalibrationFile>(late).Points[1].Phase, 5);
}

struct SensitivityCase {
  const char* name;
  std::string text;  // lines before the points
  double level;      // dB
  // The value and unit as they stand in the file, without the frequency. Empty for a bare dB
  // value, which has no reference to quote.
  std::string written;
  std::optional<double> frequency;
  std::string shown;  // as the summary and the text export show it
};

class SensitivityForms : public ::testing::TestWithParam<SensitivityCase> {};

TEST_P(SensitivityForms, ReadInDbRe1VoltPerPascal) {
  const SensitivityCase& c = GetParam();
  const auto parsed = ParseCalibrationFile(c.text + "\n20 -1.5 10\n30 -1 5\n", {});
  const CalibrationFile& file = std::get<CalibrationFile>(parsed);
  ASSERT_TRUE(file.Sensitivity);
  // A tolerance, because volts go through a logarithm: 11.84 mV/Pa is 0.01184 V/Pa, and 20 *
  // log10(0.01184) is about -38.53 dB.
  EXPECT_NEAR(file.Sensitivity->Level, c.level, 1e-12);
  EXPECT_EQ(file.Sensitivity->Written, c.written);
  EXPECT_EQ(file.Sensitivity->Frequency, c.frequency);
  EXPECT_EQ(file.Points.size(), 2u);
  // With a written form, the text quotes it and adds the level in brackets with two decimals; a
  // bare dB value is shown alone, as in "-2.79 dB".
  EXPECT_EQ(SensitivityText(*file.Sensitivity, {}), c.shown);
}

// The second case has another comment above its sensitivity, so this form need not stand on the
// first line that holds text. The bare dB case reads back a line in the form the text export
// writes, which keeps the value and its frequency through an export and a new import.
INSTANTIATE_TEST_SUITE_P(
    Lines, SensitivityForms,
    ::testing::Values(
        SensitivityCase{"MillivoltsPerPascal", "sensitivity = 11.84 mV/Pa",
                        20 * std::log10(0.01184), "11.84 mV/Pa", std::nullopt,
                        "11.84 mV/Pa (-38.53 dB re 1 V/Pa)"},
        SensitivityCase{"VoltsPerPascalInAStarCommentAfterAnother",
                        "* Serial 1234\n* Sensitivity: 0.01184V/Pa", 20 * std::log10(0.01184),
                        "0.01184V/Pa", std::nullopt, "0.01184V/Pa (-38.53 dB re 1 V/Pa)"},
        SensitivityCase{"DbV", "; Sensitivity -38.5 dBV", -38.5, "-38.5 dBV", std::nullopt,
                        "-38.5 dBV (-38.50 dB re 1 V/Pa)"},
        SensitivityCase{"DbRe1VoltPerPascalAtAFrequency",
                        "# SENSITIVITY = -38.5 dB re 1V/Pa at 1000 Hz", -38.5, "-38.5 dB re 1V/Pa",
                        1000, "-38.5 dB re 1V/Pa at 1000 Hz (-38.50 dB re 1 V/Pa)"},
        SensitivityCase{"DbRe1VoltPerPascalSpaced", "Sensitivity: -38.5 dB re 1 V/Pa", -38.5,
                        "-38.5 dB re 1 V/Pa", std::nullopt,
                        "-38.5 dB re 1 V/Pa (-38.50 dB re 1 V/Pa)"},
        SensitivityCase{"BareDbAsTheTextExportWritesIt", "* Sensitivity: -41.1 dB at 1000 Hz",
                        -41.1, "", 1000, "-41.1 dB at 1000 Hz"},
        SensitivityCase{"SensFactorLine", "\"Sens Factor =-2.790dB, SERNO: 7033921\"", -2.79, "",
                        std::nullopt, "-2.79 dB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationFile, SensitivityLinesThatDoNotReadAreComments) {
  // Zero and negative values have no logarithm, 12 mV lacks the pressure it refers to, and dBFS is
  // relative to full scale, not to a volt. The last text has a valid line, but after the first
  // point.
  for (const char* text :
       {"sensitivity = 0 mV/Pa\n20 1\n30 1\n", "sensitivity = -3 V/Pa\n20 1\n30 1\n",
        "Sensitivity unknown\n20 1\n30 1\n", "sensitivity = 12 mV\n20 1\n30 1\n",
        "* Sensitivity: -38 dBFS\n20 1\n30 1\n", "20 1\nsensitivity = 11.84 mV/Pa\n30 1\n"}) {
    const auto parsed = ParseCalibrationFile(text, {});
    const CalibrationFile& file = std::get<CalibrationFile>(parsed);
    EXPECT_FALSE(file.Sensitivity) << text;
    // The line is skipped and counted, and the file is still read. This holds even for the one
    // between two points, which does not count as damaged data.
    EXPECT_EQ(file.SkippedLines, 1) << text;
  }
}

// Units the header gives: kHz scales the frequencies, radians are turned
// into degrees, and a unit the values contradict is named.
TEST(CalibrationFile, HeaderUnitsScaleAndTurnTheValues) {
  // The lambda returns a value, so it must use EXPECT: a fatal ASSERT is allowed only in functions
  // returning void. If the text is refused, std::get then throws, which GoogleTest reports as a
  // failure.
  const auto read = [](const std::string& text) {
    const auto parsed = ParseCalibrationFile(text, {});
    EXPECT_TRUE(std::holds_alternative<CalibrationFile>(parsed)) << text;
    return std::get<CalibrationFile>(parsed);
  };
  const CalibrationFile kilohertz = read("Freq(kHz);dB\n0,02;-1\n1;0\n20;2\n");
  // The semicolon separates the columns, which leaves the comma as the decimal sign: 0,02 kHz is
  // 0.02 * 1000 = 20 Hz.
  EXPECT_EQ(kilohertz.Points[0].Frequency, 20);
  EXPECT_EQ(kilohertz.Points[2].Frequency, 20000);
  const CalibrationFile radians = read("f\tdB\trad\n20\t-1\t0.5\n1000\t0\t-1\n");
  // 0.5 radians is about 28.65 degrees; points hold their phase in degrees whatever the header's
  // unit.
  EXPECT_NEAR(radians.Points[0].Phase, DegreesFromRadians(0.5), 1e-12);
  // Small values raise no doubt here, since the header itself says radians.
  EXPECT_EQ(radians.UnitDoubt, "");
  const CalibrationFile doubtful =
      read("Hz dB Phase[deg]\n20 -1 0.5\n100 0 0.2\n1000 0 -1\n10000 1 -2.9\n");
  // The largest value is 2.9 in size, below 3.14. The doubt is only reported: the file still
  // parses.
  EXPECT_EQ(doubtful.UnitDoubt,
            "the phase column is headed in degrees, but every value lies within +-3.14, as in "
            "radians");
  const CalibrationFile degreesInRadians =
      read("Hz dB Phase(rad)\n20 -1 10\n100 0 45\n1000 0 -90\n");
  // The reach is the largest absolute value, so -90 is reported as 90.
  EXPECT_EQ(degreesInRadians.UnitDoubt,
            "the phase column is headed in radians, but its values reach 90, as in degrees");
}

struct FitCase {
  const char* name;
  std::string text;
  std::vector<ExpectedPoint> points;  // what is laid on the grid
  // How many of the file's points lie under and over the grid, whether or not they are kept.
  int below, above;
  // Empty when the points are expected to fit; otherwise the other expectations are not looked at.
  std::string refusal;
};

class FitToTheGrid : public ::testing::TestWithParam<FitCase> {};

// A grid from 20 Hz to 20 kHz.
TEST_P(FitToTheGrid, HoldsOnlyThePointsOnItToTheBounds) {
  const FitCase& c = GetParam();
  const auto parsed = ParseCalibrationFile(c.text, {});
  ASSERT_TRUE(std::holds_alternative<CalibrationFile>(parsed)) << std::get<Refusal>(parsed).Message;
  // Takes the parsed points, whose line numbers let a refusal name the line, and the lowest and
  // highest grid frequency.
  const auto fitted = FitToGrid(std::get<CalibrationFile>(parsed).Points, {20, 20000}, {});
  if (!c.refusal.empty()) {
    ASSERT_TRUE(std::holds_alternative<Refusal>(fitted));
    EXPECT_EQ(std::get<Refusal>(fitted).Message, c.refusal);
    // There are no fitted points after a refusal, so the checks below must not run.
    return;
  }
  ASSERT_TRUE(std::holds_alternative<GridPoints>(fitted)) << std::get<Refusal>(fitted).Message;
  const GridPoints& points = std::get<GridPoints>(fitted);
  // The count is separate from what is kept: with points at 10, 1000, 40000 and 80000 Hz one is
  // below and two are above, yet all four stay.
  EXPECT_EQ(points.Below, c.below);
  EXPECT_EQ(points.Above, c.above);
  ASSERT_EQ(points.Points.size(), c.points.size());
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    // A tolerance, because a point cut at the edge is computed through logarithms.
    EXPECT_NEAR(points.Points[i].Frequency, c.points[i].Frequency, 1e-9) << i;
    EXPECT_NEAR(points.Points[i].Level, c.points[i].Level, 1e-9) << i;
    EXPECT_NEAR(points.Points[i].Phase, c.points[i].Phase, 1e-9) << i;
  }
}

// In the cut case, -250 dB at 100000 Hz is out of bounds, so the curve ends at 20000 Hz.
// ln(20000/10000) / ln(40000/10000) is 0.5, which gives -2 + 0.5 * -4 = -4 dB and 10 + 0.5 * 20 =
// 20 degrees. The point at 40000 Hz only gives the direction and is dropped, but both points still
// count as above. A level of 250 dB passes the parser and is refused only here, because its point
// lies on the grid.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitToTheGrid,
    ::testing::Values(
        FitCase{"AllOnTheGrid", "20 1 0\n20000 2 0\n", {{20, 1, 0}, {20000, 2, 0}}, 0, 0, ""},
        // Within the bounds beyond the grid, the points stay as they are.
        FitCase{"BeyondWithinTheBounds",
                "10 5 0\n1000 0 0\n40000 -20 0\n80000 -40 0\n",
                {{10, 5, 0}, {1000, 0, 0}, {40000, -20, 0}, {80000, -40, 0}},
                1,
                2,
                ""},
        // Beyond the bounds, the end is cut at the grid's edge on the line
        // toward the first point beyond: halfway in ln f from 10 kHz to 40 kHz.
        FitCase{"BeyondTheBoundsIsCutAtTheEdge",
                "1000 0 0\n10000 -2 10\n40000 -6 30\n100000 -250 0\n",
                {{1000, 0, 0}, {10000, -2, 10}, {20000, -4, 20}},
                0,
                2,
                ""},
        FitCase{"OnTheGridBeyondTheBounds",
                "100 0 0\n1000 250 0\n",
                {},
                0,
                0,
                "Line 2: the level 250 dB is out of range"},
        FitCase{"NothingOnTheGrid",
                "30000 0 0\n40000 1 0\n",
                {},
                0,
                0,
                "No calibration point lies on the grid at this sample rate, 20 Hz to 20000 Hz: "
                "the file runs from 30000 Hz to 40000 Hz."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trimscribe
