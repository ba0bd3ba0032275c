/*
 * Draws chart grids onto a canvas that records the calls, then checks the recorded lines, labels,
 * fills and pen state against figures worked out beforehand. Most of the drawing tests go through
 * one fixture that paints as it is constructed, leaving the test to read the recording and the two
 * scales handed back. The parameterised suites cover the widths at which the set of frequency
 * lines changes, the level ranges, and inputs that stop the drawing early. Order matters in many
 * checks, because lines and labels are compared in the sequence they were drawn. The single
 * frequency line and the level ticks are also tested on their own.
 */
#include "chart/chart_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "model/grid.h"
#include "tests/support/recording_canvas.h"

namespace trimscribe {
namespace {

using testing::RecordingCanvas;

// Six different values, so an expectation on a colour also shows which entry was used: here 0 is
// the background, 2 the lines and 3 the label text.
constexpr DisplayColors kColors = {0x000011, 0x000022, 0x000033, 0x000044, 0x000055, 0x000066};
constexpr int kWidth = 746;
constexpr int kHeight = 215;
const std::string kDegree = "\xC2\xB0";

// The span of a fresh graph at a rate: slot 0 up to half the rate.
double Lowest(std::int32_t rate) {
  return GridFrequency(0, rate);
}
// The rate is halved as a whole number before the conversion; the rates used here are even, so
// nothing is lost.
double Highest(std::int32_t rate) {
  return static_cast<double>(rate / 2);
}

// Drawing happens in the constructor, after the canvas and scales are initialised. The scales
// start at -7 and -9, which no drawing produces, so a scale that was never written can be told
// from a computed one.
struct Grid {
  RecordingCanvas canvas;
  ChartScales scales{-7, -9};

  Grid(int width, int height, std::int32_t rate, int range = 5, int step = 1) {
    DrawChartGrid(canvas, width, height, range, step, Lowest(rate), Highest(rate), kColors, scales);
  }

  // Labels along the bottom edge, in drawing order, joined by blanks.
  std::string BottomLabels(int height) const {
    // Labels are picked by their top: the last row less the text height of 11, which is 203 at
    // height 215. The lowest level label there has its top at 188 and stays out. `height` must be
    // the height the grid was drawn with.
    std::string result;
    for (const auto& t : canvas.texts) {
      if (t.Top == height - 1 - 11)
        result += (result.empty() ? "" : " ") + t.Text;
    }
    return result;
  }
};

TEST(ChartGrid, ChartOf746PixelsAt48kUsesTheSetFrom70AndSkips10Hz) {
  Grid g(kWidth, kHeight, 48000);
  // The width divided by the natural logarithm of highest over lowest frequency: 746 / 102.1055 is
  // about 7.306, which puts slot 0 near 16.11 Hz. That is why 20 Hz is the first line. The level
  // scale is 215 pixels over 2 * 5 dB.
  EXPECT_NEAR(g.scales.PixelsPerLnHz, 102.1055, 1e-4);
  EXPECT_DOUBLE_EQ(g.scales.PixelsPerDb, 21.5);
  EXPECT_EQ(FrequencySetFor(g.scales.PixelsPerLnHz), 1);

  const auto lines = g.canvas.VerticalLines();
  ASSERT_EQ(lines.size(), 25u);  // 26 entries in the set, 10 Hz below the chart
  const struct {
    std::size_t index;  // position in drawing order
    int column;
    const char* label;
  } expected[] = {{0, 22, "20"},    {1, 63, "30"},    {2, 93, "40"},
                  {3, 116, "50"},   {4, 186, "100"},  {9, 422, "1k"},
                  {18, 657, "10k"}, {19, 698, "15k"}, {20, 727, "20k"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.label);
    const auto& line = lines[e.index];
    EXPECT_EQ(line.X0, e.column);
    EXPECT_EQ(line.Y1, kHeight - 1);
    EXPECT_EQ(line.Color, kColors[2]);
  }
  // 600 to 900 Hz come last, after 20 kHz, between the 500 Hz and 1 kHz lines.
  for (std::size_t i = 21; i < 25; ++i) {
    // The 600 Hz line at index 21 is compared with the 500 Hz line at index 8, since the line
    // drawn just before it is 20 kHz at the far right. The other three follow their neighbour.
    EXPECT_GT(lines[i].X0, lines[i == 21 ? 8 : i - 1].X0) << i;
    EXPECT_LT(lines[i].X0, lines[9].X0) << i;
  }

  // 40 Hz has a line but no label in this set, and 700 stands last because its line is drawn after
  // 20 kHz.
  EXPECT_EQ(g.BottomLabels(kHeight), "20 30 50 100 300 500 1k 3k 5k 7k 10k 15k 20k 700");
  // A label is centred under its line: "100" is 18 pixels wide here.
  for (const auto& t : g.canvas.texts) {
    if (t.Text == "100") {
      EXPECT_EQ(t.Left, 186 - 9);
      EXPECT_EQ(t.Top, kHeight - 1 - 11);
      EXPECT_EQ(t.Color, kColors[3]);
      EXPECT_EQ(t.Background, kColors[0]);
    }
  }
}

// `set` is the index FrequencySetFor should return; `lines` counts unlabelled lines too, so it can
// exceed the number of labels.
struct SetRow {
  const char* name;
  int width;
  int set;
  std::size_t lines;
  const char* labels;
};

class FrequencySets : public ::testing::TestWithParam<SetRow> {};

TEST_P(FrequencySets, WidthOfAFreshGraphChoosesTheSet) {
  const SetRow& row = GetParam();
  Grid g(row.width, kHeight, 48000);
  EXPECT_EQ(FrequencySetFor(g.scales.PixelsPerLnHz), row.set);
  EXPECT_EQ(g.canvas.VerticalLines().size(), row.lines);
  EXPECT_EQ(g.BottomLabels(kHeight), row.labels);
}

// The widths lie on either side of each change. With a logarithmic span of about 7.306, 511 pixels
// give 69.94 per ln Hz and 512 give 70.08; the bounds 180 and 300 fall in the same way between
// 1315 and 1316 and between 2191 and 2192. The densest set draws 37 lines with 33 labels, as 600
// to 900 Hz go unlabelled.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, FrequencySets,
    ::testing::Values(
        SetRow{"Sparsest511", 511, 0, 25, "20 50 100 500 1k 5k 10k 15k 20k"},
        SetRow{"From70At512", 512, 1, 25, "20 30 50 100 300 500 1k 3k 5k 7k 10k 15k 20k 700"},
        SetRow{"From70At1315", 1315, 1, 25, "20 30 50 100 300 500 1k 3k 5k 7k 10k 15k 20k 700"},
        SetRow{"From180At1316", 1316, 2, 25,
               "20 30 40 50 100 200 300 400 500 1k 2k 3k 4k 5k 6k 7k 8k 9k 10k 15k 20k "
               "600 700 800 900"},
        SetRow{"From180At2191", 2191, 2, 25,
               "20 30 40 50 100 200 300 400 500 1k 2k 3k 4k 5k 6k 7k 8k 9k 10k 15k 20k "
               "600 700 800 900"},
        SetRow{"DensestAt2192", 2192, 3, 37,
               "20 30 40 50 60 70 80 90 100 200 300 400 500 1k 2k 3k 4k 5k 6k 7k 8k 9k "
               "10k 11k 12k 13k 14k 15k 16k 17k 18k 19k 20k"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrequencySetFor, EachBoundBelongsToTheDenserSet) {
  EXPECT_EQ(FrequencySetFor(69.999), 0);
  EXPECT_EQ(FrequencySetFor(70), 1);
  EXPECT_EQ(FrequencySetFor(179.999), 1);
  EXPECT_EQ(FrequencySetFor(180), 2);
  EXPECT_EQ(FrequencySetFor(299.999), 2);
  EXPECT_EQ(FrequencySetFor(300), 3);
}

// The first 34 entries, 10 Hz to 20 kHz, must ascend; index 34 is then 600 Hz, 35 is 700 Hz and so
// on. Tests that address lines by position depend on this order.
TEST(FrequencyLineTable, AscendsWith600To900LastAndTheDensestSetLeavesThemUnlabelled) {
  for (std::size_t i = 1; i < 34; ++i)
    EXPECT_LT(kFrequencyLines[i - 1].Frequency, kFrequencyLines[i].Frequency) << i;
  EXPECT_EQ(kFrequencyLines[33].Frequency, 20000);
  for (std::size_t i = 34; i < kFrequencyLines.size(); ++i) {
    const FrequencyLineEntry& e = kFrequencyLines[i];
    EXPECT_EQ(e.Frequency, 600.0 + 100.0 * static_cast<double>(i - 34));
    EXPECT_EQ(e.Marks[2], LineMark::Labelled) << e.Label;
    EXPECT_EQ(e.Marks[3], LineMark::Line) << e.Label;
  }
  // A denser set never drops a line that a sparser one draws.
  for (const FrequencyLineEntry& e : kFrequencyLines) {
    // Comparing neighbouring sets is enough: if no step from one set to the next loses a line,
    // none is lost across several steps.
    for (int set = 1; set < kFrequencySets; ++set) {
      if (e.Marks[set - 1] != LineMark::Absent) {
        EXPECT_NE(e.Marks[set], LineMark::Absent) << e.Label;
      }
    }
  }
}

struct RateRow {
  std::int32_t rate;
  const char* firstLabel;
};

class TenHertz : public ::testing::TestWithParam<RateRow> {};

TEST_P(TenHertz, DrawnOnlyWhenAboveTheLowestFrequency) {
  Grid g(kWidth, kHeight, GetParam().rate);
  // Reading up to the first blank gives the label drawn first, which is 10 Hz when it lies on the
  // chart and 20 Hz otherwise.
  std::istringstream labels(g.BottomLabels(kHeight));
  std::string first;
  labels >> first;
  EXPECT_EQ(first, GetParam().firstLabel);
}

INSTANTIATE_TEST_SUITE_P(Rates, TenHertz,
                         ::testing::Values(RateRow{24000, "10"}, RateRow{44100, "20"},
                                           RateRow{48000, "20"}),
                         [](const auto& info) { return std::to_string(info.param.rate); });

TEST(ChartGrid, LinesBeyondTheRightEdgeAreDrawnAllTheSame) {
  // At 24 kHz the chart ends at 12 kHz; 15k and 20k fall past column 745.
  Grid g(kWidth, kHeight, 24000);
  const auto lines = g.canvas.VerticalLines();
  // One line more than at 48 kHz, because 10 Hz is now on the chart. The indices shift by one with
  // it, so 20 is 15 kHz and 21 is 20 kHz. 15 kHz falls at 746 + 102.1 * ln(15 / 12), about column
  // 769.
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0].X0, 22);  // 10 Hz
  EXPECT_GT(lines[20].X0, kWidth);
  EXPECT_GT(lines[21].X0, lines[20].X0);
  EXPECT_NE(g.BottomLabels(kHeight).find("15k 20k"), std::string::npos);
}

TEST(ChartGrid, RowsAndLabelTopsAtHeight215) {
  Grid g(kWidth, kHeight, 48000);
  std::vector<int> rows;
  for (const auto& l : g.canvas.HorizontalLines()) {
    EXPECT_EQ(l.X1, kWidth - 1);
    EXPECT_EQ(l.Color, kColors[2]);
    rows.push_back(l.Y0);
  }
  // Level lines are counted from the real centre 107.5 in steps of 21.5, with halves rounded to
  // even: 150.5 becomes 150, 193.5 becomes 194 and 21.5 becomes 22. The centre line itself is at
  // 107.
  EXPECT_EQ(rows, (std::vector<int>{107, 129, 150, 172, 194, 86, 64, 43, 22}));

  std::vector<std::pair<int, std::string>> left;
  std::vector<std::pair<int, std::string>> right;
  for (const auto& t : g.canvas.texts) {
    if (t.Left == 0)
      left.emplace_back(t.Top, t.Text);
    else if (t.Left + g.canvas.TextWidth(t.Text) == kWidth)
      right.emplace_back(t.Top, t.Text);
  }
  // The tops come from the unrounded rows less half the text height, 5.5, again with halves to
  // even. The row at 150.5 gives 145, where the rounded row 150 would have given 144; the row at
  // 172 gives 166.5 and so 166.
  const std::vector<std::pair<int, std::string>> levels = {
      {102, " 0 "}, {124, " -1 "}, {145, " -2 "}, {166, " -3 "}, {188, " -4 "},
      {80, " 1 "},  {59, " 2 "},   {38, " 3 "},   {16, " 4 "}};
  EXPECT_EQ(left, levels);
  ASSERT_EQ(right.size(), levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i)
    EXPECT_EQ(right[i].first, levels[i].first) << right[i].second;
  EXPECT_EQ(right[0].second, "0" + kDegree);
}

TEST(ChartGrid, EachLevelLineIsDrawnBeforeItsLabelsSoTheyCoverIt) {
  Grid g(kWidth, kHeight, 48000);
  const auto& e = g.canvas.events;
  // The last nine lines are the centre and level lines, each followed by its
  // two labels.
  std::vector<std::string> tail(e.end() - 27, e.end());
  // Nine groups of three events make up the 27. A label drawn before its line would be struck
  // through by it.
  for (std::size_t i = 0; i < tail.size(); i += 3) {
    EXPECT_EQ(tail[i], "line");
    EXPECT_EQ(tail[i + 1], "text");
    EXPECT_EQ(tail[i + 2], "text");
  }
}

TEST(ChartGrid, LeavesThePenBrushAndFontSet) {
  Grid g(kWidth, kHeight, 48000);
  EXPECT_EQ(g.canvas.penWidth, 1);
  EXPECT_EQ(g.canvas.penColor, kColors[2]);
  EXPECT_EQ(g.canvas.brushColor, kColors[0]);
  EXPECT_EQ(g.canvas.fontFace, "Arial");
  EXPECT_EQ(g.canvas.fontPoints, 8);
  EXPECT_EQ(g.canvas.fontColor, kColors[3]);
  ASSERT_EQ(g.canvas.fills.size(), 1u);
  const auto& fill = g.canvas.fills[0];
  // The fill runs to the full width and height, while the lines end at width - 1 and height - 1.
  EXPECT_EQ(std::make_tuple(fill.Left, fill.Top, fill.Right, fill.Bottom, fill.Color),
            std::make_tuple(0, 0, kWidth, kHeight, kColors[0]));
}

// 216 / 2 is a whole number, so the centre line and the origin of the level lines coincide, unlike
// at height 215, where they are 107 and 107.5.
TEST(ChartGrid, EvenHeightPutsTheCentreLineOnTheRealCentre) {
  Grid g(kWidth, 216, 48000);
  EXPECT_EQ(g.canvas.HorizontalLines().front().Y0, 108);
  EXPECT_DOUBLE_EQ(g.scales.PixelsPerDb, 21.6);
}

// The centre row and the blanks around level labels are left out of the table and added by the
// test.
struct ScalingRow {
  int range, step;
  std::vector<std::string> levels;  // below the centre, then above
  std::vector<int> phases;          // likewise
};

class Scalings : public ::testing::TestWithParam<ScalingRow> {};

TEST_P(Scalings, LabelTables) {
  const ScalingRow& row = GetParam();
  Grid g(kWidth, kHeight, 48000, row.range, row.step);
  std::vector<std::string> levels;
  std::vector<std::string> phases;
  // Labels starting at column 0 are levels, and those ending exactly at the width are phases; the
  // frequency labels along the bottom do neither.
  for (const auto& t : g.canvas.texts) {
    if (t.Left == 0)
      levels.push_back(t.Text);
    else if (t.Left + g.canvas.TextWidth(t.Text) == kWidth)
      phases.push_back(t.Text);
  }
  std::vector<std::string> expectedLevels = {" 0 "};
  for (const std::string& level : row.levels)
    expectedLevels.push_back(" " + level + " ");
  std::vector<std::string> expectedPhases = {"0" + kDegree};
  for (int phase : row.phases)
    expectedPhases.push_back(std::to_string(phase) + kDegree);
  EXPECT_EQ(levels, expectedLevels);
  EXPECT_EQ(phases, expectedPhases);
  EXPECT_EQ(g.canvas.HorizontalLines().size(), 1 + row.levels.size());
}

// The phase is 180 * level / range. In the four settings that use this table the step is a fifth
// of the range, so a step is 36 degrees. The levels at plus and minus the full range are not
// drawn, hence no 180.
const std::vector<int> kFifths = {-36, -72, -108, -144, 36, 72, 108, 144};

INSTANTIATE_TEST_SUITE_P(
    Settings, Scalings,
    ::testing::Values(ScalingRow{2, 1, {"-1", "1"}, {-90, 90}},
                      ScalingRow{5, 1, {"-1", "-2", "-3", "-4", "1", "2", "3", "4"}, kFifths},
                      ScalingRow{10, 2, {"-2", "-4", "-6", "-8", "2", "4", "6", "8"}, kFifths},
                      ScalingRow{20, 4, {"-4", "-8", "-12", "-16", "4", "8", "12", "16"}, kFifths},
                      ScalingRow{
                          40, 8, {"-8", "-16", "-24", "-32", "8", "16", "24", "32"}, kFifths}),
    [](const auto& info) { return "Range" + std::to_string(info.param.range); });

// Advancing by 0 would never reach the edge of the range, so such a step must leave the centre
// line alone.
TEST(ChartGrid, StepOfZeroOrBelowDrawsNoLevelLines) {
  for (int step : {0, -1}) {
    Grid g(kWidth, kHeight, 48000, 5, step);
    EXPECT_EQ(g.canvas.HorizontalLines().size(), 1u) << step;
  }
}

TEST(ChartGrid, ZeroWidthOrHeightGivesZeroScalesWithoutFault) {
  Grid narrow(0, kHeight, 48000);
  // With a scale of 0 every frequency falls on column 0, where no frequency line is drawn. The
  // level lines depend on the height and still appear.
  EXPECT_EQ(narrow.scales.PixelsPerLnHz, 0);
  EXPECT_DOUBLE_EQ(narrow.scales.PixelsPerDb, 21.5);
  EXPECT_TRUE(narrow.canvas.VerticalLines().empty());
  EXPECT_EQ(narrow.canvas.HorizontalLines().size(), 9u);

  Grid flat(kWidth, 0, 48000);
  EXPECT_NEAR(flat.scales.PixelsPerLnHz, 102.1055, 1e-4);
  EXPECT_EQ(flat.scales.PixelsPerDb, 0);
}

TEST(ChartGrid, FaultWhileDrawingEndsThePaintingQuietly) {
  RecordingCanvas canvas;
  canvas.throwOnText = true;
  ChartScales scales;
  // The canvas throws at the first label. Reaching the checks below shows that the exception does
  // not leave DrawChartGrid, and the level scale shows that the scales are stored before the lines
  // are drawn.
  DrawChartGrid(canvas, kWidth, kHeight, 5, 1, Lowest(48000), Highest(48000), kColors, scales);
  EXPECT_DOUBLE_EQ(scales.PixelsPerDb, 21.5);
  // The first labelled frequency line got as far as its line.
  EXPECT_EQ(canvas.VerticalLines().size(), 1u);
  EXPECT_TRUE(canvas.texts.empty());
}

constexpr double kKeep = -1;  // the scale keeps its previous value
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// `pixelsPerLnHz` tells how far the call got: kKeep means it stopped before the frequency scale
// was written, a number that it stopped after.
struct FaultRow {
  const char* name;
  int width, height, range;
  double lowest, highest;
  double pixelsPerLnHz;  // or kKeep
};

class FaultingInputs : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaultingInputs, LeaveTheBackgroundOnlyAndUnreachedScales) {
  const FaultRow& row = GetParam();
  RecordingCanvas canvas;
  ChartScales scales{-7, -9};
  DrawChartGrid(canvas, row.width, row.height, row.range, 1, row.lowest, row.highest, kColors,
                scales);
  ASSERT_EQ(canvas.fills.size(), 1u);
  EXPECT_EQ(canvas.fills[0].Color, kColors[0]);
  EXPECT_FALSE(canvas.DrewAnything());
  // The starting values tell the two cases apart. The level scale keeps its -9 in both, as a range
  // of zero stops the call before that scale is written.
  if (row.pixelsPerLnHz == kKeep)
    EXPECT_EQ(scales.PixelsPerLnHz, -7);
  else
    EXPECT_NEAR(scales.PixelsPerLnHz, row.pixelsPerLnHz, 1e-4);
  EXPECT_EQ(scales.PixelsPerDb, -9);
}

const double kLow = GridFrequency(0, 48000);

// Equal bounds would make the logarithmic span 0 and divide the width by it. The two rows with
// range 0 have good frequencies, so they get as far as 746 / 7.306 = 102.1055.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultingInputs,
    ::testing::Values(FaultRow{"LowestZero", kWidth, kHeight, 5, 0, 24000, kKeep},
                      FaultRow{"LowestNegative", kWidth, kHeight, 5, -16, 24000, kKeep},
                      FaultRow{"LowestNaN", kWidth, kHeight, 5, kNaN, 24000, kKeep},
                      FaultRow{"HighestEqualsLowest", kWidth, kHeight, 5, kLow, kLow, kKeep},
                      FaultRow{"HighestZero", kWidth, kHeight, 5, kLow, 0, kKeep},
                      FaultRow{"HighestNegative", kWidth, kHeight, 5, kLow, -24000, kKeep},
                      FaultRow{"HighestNaN", kWidth, kHeight, 5, kLow, kNaN, kKeep},
                      FaultRow{"ZeroWidthAndEqualBounds", 0, kHeight, 5, kLow, kLow, kKeep},
                      FaultRow{"RangeZero", kWidth, kHeight, 0, kLow, 24000, 102.1055},
                      FaultRow{"RangeZeroAndZeroHeight", kWidth, 0, 0, kLow, 24000, 102.1055}),
    [](const auto& info) { return std::string(info.param.name); });

// `left` is not looked at when no line is expected or the label is empty, so those rows carry 0.
struct LineRow {
  const char* name;
  double frequency;
  const char* label;
  int column;  // 0: nothing drawn
  int left;    // of the label
};

class FrequencyLine : public ::testing::TestWithParam<LineRow> {};

TEST_P(FrequencyLine, ColumnFromTheOriginAndLabelCentredAtTheBottom) {
  const LineRow& row = GetParam();
  // Text here is 11 high and 5 wide per character, so "100" is 15 wide and its half, 7.5, forces a
  // rounding.
  RecordingCanvas canvas(11, 5);
  // 100 pixels per ln Hz: 100 Hz lies at 230.26, 101 Hz at 231.25.
  DrawFrequencyLine(canvas, kHeight, row.label, {std::log(10.0L), 100}, row.frequency);
  if (row.column == 0) {
    EXPECT_FALSE(canvas.DrewAnything());
    return;
  }
  ASSERT_EQ(canvas.lines.size(), 1u);
  const auto& line = canvas.lines[0];
  EXPECT_EQ(std::make_tuple(line.X0, line.Y0, line.X1, line.Y1),
            std::make_tuple(row.column, 0, row.column, kHeight - 1));
  if (std::string(row.label).empty()) {
    EXPECT_TRUE(canvas.texts.empty());
    return;
  }
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].Left, row.left);
  EXPECT_EQ(canvas.texts[0].Top, kHeight - 1 - 11);
}

// Labels are centred on the rounded column, halves to even: 230 - 7.5 gives 222, while the
// unrounded 230.26 would have given 223. 10.04 Hz lies 0.4 pixels from the origin, rounds to
// column 0 and is not drawn. 1e30 Hz is 29 decades up, 100 * 29 * ln 10 = 6677.5 less a trace.
INSTANTIATE_TEST_SUITE_P(
    Table, FrequencyLine,
    ::testing::Values(LineRow{"HalfGoesToEvenBelow", 100, "100", 230, 222},  // 222.5
                      LineRow{"HalfGoesToEvenAbove", 101, "100", 231, 224},  // 223.5
                      LineRow{"EvenWidthLabel", 100, "1k", 230, 225},
                      LineRow{"WithoutLabel", 100, "", 230, 0},
                      LineRow{"AtTheOrigin", 10, "10", 0, 0},
                      LineRow{"BelowTheOrigin", 5, "5", 0, 0},
                      LineRow{"RoundsToColumnZero", 10.04, "10", 0, 0},
                      LineRow{"FarPastAnyRightEdge", 1e30, "x", 6677, 6674}),
    [](const auto& info) { return std::string(info.param.name); });

// The level grid as data, as both painters walk it: the centre, then down,
// then up, the edges marked; the phase each row stands for.
TEST(LevelTicks, CentreThenDownThenUpWithTheEdgesMarked) {
  // The ticks include the levels on the edges, which the drawn grid leaves out: range 5 gives
  // eleven ticks here but nine rows on the chart. A step of 0 leaves the centre, and a range of 0
  // gives no ticks.
  struct Row {
    int range, step;
    std::vector<long long> levels;
    std::vector<bool> edges;
  } rows[] = {
      {5, 1, {0, -1, -2, -3, -4, -5, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {10, 2, {0, -2, -4, -6, -8, -10, 2, 4, 6, 8, 10}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {10, 0, {0}, {0}},
      {0, 1, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.range);
    const std::vector<LevelTick> ticks = LevelTicks(row.range, row.step);
    ASSERT_EQ(ticks.size(), row.levels.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_EQ(ticks[i].Level, row.levels[i]);
      EXPECT_EQ(ticks[i].OnEdge, row.edges[i]) << ticks[i].Level;
      // Range 5 and level -3 give -108 degrees. The row with range 0 never gets here, because its
      // list of ticks is empty.
      EXPECT_EQ(ticks[i].PhaseDegrees, 180.0L * ticks[i].Level / row.range);
    }
  }
}

}  // namespace
}  // namespace trimscribe
