// The two witnesses of an axis on made-up line positions and labels: the
// grid's own pattern found without labels, and the verdict when labels and
// lines agree or not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "digitize/axis_witness.h"

namespace trimscribe {
namespace {

constexpr double kDecade = 300;  // pixels
constexpr double kLeft = 100;    // where 20 Hz lies

double At(double hz) {
  return kLeft + kDecade * std::log10(hz / 20);
}

// The lines of a log grid from `low` to `high` Hz at the mantissas given,
// each moved by a small, fixed wobble as a scan's would be.
std::vector<double> LogLines(double low, double high, std::vector<int> mantissas) {
  std::vector<double> lines;
  int n = 0;
  for (double decade = 1; decade <= high; decade *= 10)
    for (const int m : mantissas)
      if (const double hz = m * decade; hz >= low && hz <= high)
        lines.push_back(At(hz) + 0.3 * std::sin(n++ * 1.7));
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<double> EvenLines(double from, double spacing, int count) {
  std::vector<double> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(from + spacing * i + 0.25 * std::cos(i * 2.3));
  return lines;
}

TEST(FindLogPattern, FindsTheDecadeFromMinorLinesAlone) {
  struct Case {
    const char* name;
    std::vector<double> lines;
    bool found;
  };
  const Case cases[] = {
      {"20 Hz to 20 kHz, every minor line", LogLines(20, 20000, {1, 2, 3, 4, 5, 6, 7, 8, 9}), true},
      {"1, 2, 5 of each decade", LogLines(20, 20000, {1, 2, 5}), true},
      {"zoomed to 10-40 Hz", LogLines(10, 40, {1, 2, 3, 4}), true},
      {"a stray line among them",
       [] {
         auto lines = LogLines(20, 20000, {1, 2, 3, 4, 5, 6, 7, 8, 9});
         lines.push_back(At(1414));
         std::sort(lines.begin(), lines.end());
         return lines;
       }(),
       true},
      {"decade lines only", LogLines(20, 20000, {1}), false},
      {"evenly spaced lines", EvenLines(100, 60, 12), false},
      {"four evenly spaced lines, which fit 1, 2, 4, 8", EvenLines(100, 90, 4), false},
      {"too few", {100, 190}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pattern = FindLogPattern(c.lines, 1.0);
    if (pattern)
      std::printf("    %s: %zu of %zu lines, %.2f px a decade\n", c.name, pattern->Explained.size(),
                  c.lines.size(), pattern->Spacing);
    ASSERT_EQ(pattern.has_value(), c.found);
    if (!pattern)
      continue;
    // The decade's length, within half a pixel over the lines' span.
    const double span = (c.lines.back() - c.lines.front()) / kDecade;
    EXPECT_NEAR(pattern->Spacing, kDecade, 0.5 / span);
  }
}

TEST(FindEvenPattern, FindsTheSpacingDespiteAGapAndAStray) {
  std::vector<double> lines = EvenLines(40, 52.5, 11);
  lines.erase(lines.begin() + 4);
  lines.push_back(333);
  std::sort(lines.begin(), lines.end());
  const auto pattern = FindEvenPattern(lines, 1.0);
  ASSERT_TRUE(pattern);
  EXPECT_NEAR(pattern->Spacing, 52.5, 0.1);
  EXPECT_EQ(pattern->Explained.size(), 10u);
  EXPECT_FALSE(FindEvenPattern(LogLines(20, 20000, {1, 2, 3, 4, 5, 6, 7, 8, 9}), 1.0));

  // Every line measured up to half a pixel off, as on a blurred scan: no
  // one gap between neighbours gives the spacing closely enough to reach
  // across ten of them, and a curve's crossing between two lines.
  const std::vector<double> measured = {0,        111.9701, 224.9750,  336.9856,
                                        449.9846, 561.9835, 660.7247,  673.9568,
                                        787.0036, 898.9771, 1011.9721, 1123.9342};
  const auto blurred = FindEvenPattern(measured, 1.0);
  ASSERT_TRUE(blurred);
  EXPECT_NEAR(blurred->Spacing, 112.4, 0.1);
  EXPECT_EQ(blurred->Explained.size(), 11u);
}

// A frequency axis whose labels are read at `labels` (true Hz, Hz read).
AxisTestimony FrequencyAxis(std::vector<std::pair<double, double>> labels,
                            std::vector<double> lines) {
  AxisTestimony axis;
  axis.Name = "frequency";
  axis.Unit = "Hz";
  axis.Scale = AxisScale::Logarithmic;
  for (const auto& [trueHz, readHz] : labels)
    axis.Pairs.push_back({At(trueHz), std::log10(readHz)});
  axis.Fit = FitScale(axis.Pairs, 1.5, +1);
  axis.Lines = std::move(lines);
  axis.Ends[0] = At(20);
  axis.Ends[1] = At(20000);
  return axis;
}

// A level axis of 10 dB lines 60 pixels apart, +10 dB at pixel 50.
AxisTestimony LevelAxis(std::vector<std::pair<double, double>> labels, std::vector<double> lines) {
  AxisTestimony axis;
  axis.Name = "level";
  axis.Unit = "dB";
  for (const auto& [trueDb, readDb] : labels)
    axis.Pairs.push_back({50 + 6 * (10 - trueDb), readDb});
  axis.Fit = FitScale(axis.Pairs, 1.5, -1);
  axis.Lines = std::move(lines);
  axis.Ends[0] = 50;
  axis.Ends[1] = 50 + 6 * 40;
  axis.Vertical = true;
  return axis;
}

TEST(WeighAxis, UsesAnAxisOnlyWhenItsWitnessesAgree) {
  const auto allMinor = LogLines(20, 20000, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const auto decadesOnly = LogLines(20, 20000, {1});
  struct Case {
    const char* name;
    AxisTestimony axis;
    const char* refusal;  // nullptr: agreed
  };
  Case cases[] = {
      {"labels and decades agree",
       FrequencyAxis({{20, 20}, {100, 100}, {1000, 1000}, {10000, 10000}}, allMinor), nullptr},
      {"two labels only, confirmed by the decades",
       FrequencyAxis({{100, 100}, {1000, 1000}}, allMinor), nullptr},
      // Two labels read as 100 and 10,000 at the 100 and 1000 Hz lines: a
      // scale of two decades per real one.
      {"labels that skip a decade", FrequencyAxis({{100, 100}, {1000, 10000}}, allMinor),
       "the frequency labels fit 100\u201310,000 Hz but the grid lines' decades do not (540.3 px "
       "apart at the frame's right)."},
      {"no minor lines, three labels, none left over",
       FrequencyAxis({{100, 100}, {1000, 1000}, {10000, 10000}}, decadesOnly), nullptr},
      {"no minor lines, two labels", FrequencyAxis({{100, 100}, {1000, 1000}}, decadesOnly),
       "the frequency axis has only 2 labels that agree and no grid pattern to confirm them."},
      {"no minor lines, a label left over",
       [&] {
         auto axis = FrequencyAxis({{100, 100}, {1000, 1000}, {10000, 10000}}, decadesOnly);
         axis.LeftOver = {"7O?"};
         return axis;
       }(),
       "the frequency labels fit 100\u201310,000 Hz but 1 label beside them does not (\"7O?\") "
       "and no grid pattern settles it."},
      {"no labels agree", FrequencyAxis({{100, 100}}, allMinor),
       "the frequency axis has fewer than two labels that agree on one logarithmic scale."},
      {"level labels on the even grid",
       LevelAxis({{10, 10}, {0, 0}, {-10, -10}, {-30, -30}}, EvenLines(50, 60, 5)), nullptr},
      {"level labels +4 to -6 on 2 dB lines",
       [] {
         AxisTestimony axis;
         axis.Name = "level";
         axis.Unit = "dB";
         for (const double db : {4.0, 2.0, 0.0, -2.0, -4.0, -6.0})
           axis.Pairs.push_back({50 + 30 * (4 - db), db});
         axis.Fit = FitScale(axis.Pairs, 1.5, -1);
         axis.Lines = EvenLines(50, 60, 6);
         axis.Ends[0] = 50;
         axis.Ends[1] = 350;
         return axis;
       }(),
       nullptr},
      {"level labels a step off the grid's",
       LevelAxis({{10, 10}, {-10, -11}}, EvenLines(50, 60, 5)),
       "the level labels fit \u221211 to +10 dB but the grid lines' spacing does not (8.9 px "
       "apart at the frame's bottom)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AxisVerdict verdict = WeighAxis(c.axis);
    if (!c.refusal) {
      EXPECT_TRUE(verdict.Agreed) << verdict.Refusal;
      // The map puts the frame's ends where the truth does.
      const double low = verdict.Slope * c.axis.Ends[0] + verdict.Offset;
      const double high = verdict.Slope * c.axis.Ends[1] + verdict.Offset;
      if (c.axis.Scale == AxisScale::Logarithmic) {
        EXPECT_NEAR(low, std::log10(20), 0.5 / kDecade);
        EXPECT_NEAR(high, std::log10(20000), 0.5 / kDecade);
      }
      EXPECT_GT(std::abs(high - low), 0);
    } else {
      EXPECT_FALSE(verdict.Agreed);
      EXPECT_EQ(verdict.Refusal, c.refusal);
    }
  }
}

}  // namespace
}  // namespace trimscribe
