// The chart axes as inverse pairs: a frequency's column read back is the
// frequency, a column's frequency placed again is the column; the same for
// level rows. Positions are long double, so the pairs hold far beyond what
// one pixel needs.
#include "model/axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace trimscribe {
namespace {

struct AxisCase {
  double lowest;
  long double pixelsPerLnHz;
};

TEST(FrequencyAxis, ColumnAndFrequencyAtAreInverses) {
  // The 48, 44.1 and 24 kHz grids at chart widths around a window's, and a
  // narrow chart that puts several octaves into few columns.
  for (const AxisCase c : {AxisCase{16.11328125, 1000 / std::log(24000 / 16.11328125L)},
                           AxisCase{14.80407714843750, 640 / std::log(22050 / 14.8040771484375L)},
                           AxisCase{8.056640625, 300.5L}, AxisCase{5, 3}}) {
    const FrequencyAxis axis = FrequencyAxis::FromLowest(c.lowest, c.pixelsPerLnHz);
    EXPECT_NEAR(axis.Column(c.lowest), 0, 1e-12) << c.lowest;
    for (const double f : {c.lowest, 20.0, 1000.0, 19999.5, 24000.0})
      EXPECT_NEAR(axis.FrequencyAt(axis.Column(f)) / f, 1, 1e-15) << c.lowest << " " << f;
    for (const long double x : {0.0L, 0.5L, 1.0L, 317.0L, 999.5L, -3.0L})
      EXPECT_NEAR(axis.Column(static_cast<double>(axis.FrequencyAt(x))), x, 1e-9)
          << c.lowest << " " << x;
  }
}

TEST(FrequencyAxis, AnOctaveIsTheSameWidthEverywhere) {
  const FrequencyAxis axis = FrequencyAxis::FromLowest(10, 100);
  EXPECT_NEAR(axis.Column(40) - axis.Column(20), axis.Column(8000) - axis.Column(4000), 1e-12);
  EXPECT_NEAR(axis.Column(20) - axis.Column(10), 100 * std::log(2.0L), 1e-12);
}

TEST(FrequencyAxis, SpanningPutsTheEndsAtColumnZeroAndTheWidth) {
  for (const int width : {1600, 745, 1}) {
    const auto axis = FrequencyAxis::Spanning(16.11328125, 24000, width);
    ASSERT_TRUE(axis) << width;
    EXPECT_EQ(axis->Column(16.11328125), 0) << width;
    EXPECT_NEAR(axis->Column(24000), width, 1e-12) << width;
  }
  // A chart with no width still has an axis: every frequency at column 0.
  EXPECT_EQ(FrequencyAxis::Spanning(10, 1000, 0)->PixelsPerLnHz, 0);
  // Reversed ends give an axis that runs leftwards.
  EXPECT_LT(FrequencyAxis::Spanning(1000, 10, 100)->PixelsPerLnHz, 0);
}

TEST(FrequencyAxis, SpanningHasNoAxisWithoutAFiniteScale) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Ends {
    double lowest, highest;
  };
  for (const Ends e : {Ends{0, 24000}, Ends{-5, 24000}, Ends{nan, 24000}, Ends{inf, 24000},
                       Ends{20, 20}, Ends{20, 0}, Ends{20, -20}, Ends{20, inf}, Ends{20, nan}})
    EXPECT_FALSE(FrequencyAxis::Spanning(e.lowest, e.highest, 1000))
        << e.lowest << " " << e.highest;
}

TEST(LevelAxis, RowAndLevelAtAreInversesAroundTheCentre) {
  for (const int height : {500, 501, 1}) {
    const LevelAxis axis{height / 2.0L, height / (2.0L * 5)};
    EXPECT_EQ(axis.Row(0), height / 2.0L);
    // Higher levels lie further up.
    EXPECT_LT(axis.Row(3), axis.Row(-3));
    for (const long double level : {-5.0L, -0.25L, 0.0L, 1.0L, 5.0L})
      EXPECT_NEAR(axis.LevelAt(axis.Row(level)), level, 1e-15) << height;
    for (const long double y : {0.0L, 0.5L, 250.0L, 499.0L})
      EXPECT_NEAR(axis.Row(axis.LevelAt(y)), y, 1e-12) << height;
  }
}

}  // namespace
}  // namespace trimscribe
