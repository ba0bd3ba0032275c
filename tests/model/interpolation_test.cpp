// The straight line over ln f, on its own and as the curve through a list of
// points laid onto the grid, against the formula written out independently.
#include "model/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/grid.h"
#include "model/units.h"
#include "tests/support/calibration_shapes.h"

namespace trimscribe {
namespace {

using testing::ExpectedPoint;
using testing::Formula;
using testing::Points;

// The slope is 6 / ln 10, about 2.606 dB per unit of ln f; half of ln 10 further on, the line has
// risen by 3 dB.
TEST(LnLine, RunsThroughBothPointsAndHalvesAtTheGeometricMean) {
  // 100 Hz at 0 dB to 1000 Hz at +6 dB: 316.23 Hz lies halfway on ln f.
  for (const bool fromLow : {true, false}) {
    // Swapping the points flips the sign of both the level difference and the ln ratio, so the
    // slope stays the same.
    const double slope = fromLow ? LnSlope(100, 0, 1000, 6) : LnSlope(1000, 6, 100, 0);
    const LnLine fromLowPoint{slope, 100, 0};
    const LnLine fromHighPoint{slope, 1000, 6};
    EXPECT_NEAR(fromLowPoint.At(std::sqrt(100.0 * 1000.0)), 3.0, 1e-12) << fromLow;
    EXPECT_NEAR(fromLowPoint.At(1000), 6.0, 1e-12) << fromLow;
    // At the line's own point the logarithm is ln 1 = 0, which leaves the level untouched and
    // allows an exact check. Reached from the other point, the value carries rounding.
    EXPECT_EQ(fromHighPoint.At(1000), 6.0) << fromLow;
    EXPECT_NEAR(fromHighPoint.At(100), 0.0, 1e-12) << fromLow;
    // The line goes on beyond its points.
    EXPECT_NEAR(fromLowPoint.At(10), -6.0, 1e-12) << fromLow;
  }
}

// The grid holds linear magnitudes and radians, so both are turned back into dB and degrees before
// they meet the formula.
TEST(CurveOnGrid, FollowsTheStraightLinesAtEveryRate) {
  for (std::int32_t rate : {24000, 44100, 48000}) {
    const std::vector<GraphPoint> grid =
        CurveOnGrid(Points(testing::kWithPhase), rate, /*invert=*/false);
    ASSERT_EQ(grid.size(), static_cast<std::size_t>(kGridPoints)) << rate;
    for (int slot = 0; slot < kGridPoints; ++slot) {
      const GraphPoint& point = grid[static_cast<std::size_t>(slot)];
      EXPECT_EQ(point.Frequency, GridFrequency(slot, rate));
      const ExpectedPoint expected = Formula(testing::kWithPhase, point.Frequency);
      EXPECT_NEAR(DbFromMagnitude(point.Magnitude), expected.Level, 1e-9) << rate << " " << slot;
      EXPECT_NEAR(DegreesFromRadians(point.Phase), expected.Phase, 1e-9) << rate << " " << slot;
    }
  }
}

// Slot 150 lies at 773.4375 Hz. Using that very double as a calibration frequency demands the
// point's own level and phase there, with no rounding from the line on either side.
TEST(CurveOnGrid, AGridPointOnACalibrationPointTakesItsValuesExactly) {
  const double f = GridFrequency(150, 48000);
  const std::vector<GraphPoint> grid =
      CurveOnGrid(Points({{20, 3, 30}, {f, -2.5, 12}, {20000, 4, -30}}), 48000, false);
  EXPECT_EQ(grid[150].Magnitude, MagnitudeFromDb(-2.5));
  EXPECT_EQ(grid[150].Phase, RadiansFromDegrees(12));
}

// One point gives no slope, so its level and phase must hold over the whole grid.
TEST(CurveOnGrid, OnePointMakesAFlatCurve) {
  const std::vector<GraphPoint> grid = CurveOnGrid(Points({{1000, -3, 20}}), 48000, false);
  for (const GraphPoint& point : grid) {
    EXPECT_EQ(point.Magnitude, MagnitudeFromDb(-3));
    EXPECT_EQ(point.Phase, RadiansFromDegrees(20));
  }
}

TEST(CurveOnGrid, InvertNegatesLevelAndPhaseWithoutNegativeZeros) {
  const auto points = Points(testing::kWithPhase);
  const std::vector<GraphPoint> plain = CurveOnGrid(points, 48000, false);
  const std::vector<GraphPoint> inverted = CurveOnGrid(points, 48000, true);
  for (std::size_t slot = 0; slot < plain.size(); ++slot) {
    EXPECT_NEAR(DbFromMagnitude(inverted[slot].Magnitude), -DbFromMagnitude(plain[slot].Magnitude),
                1e-12)
        << slot;
    // Phase is negated on its own, not derived from the inverted level.
    EXPECT_EQ(inverted[slot].Phase, -plain[slot].Phase + 0.0) << slot;
  }
  const std::vector<GraphPoint> flat = CurveOnGrid(Points({{20, 0, 0}}), 48000, true);
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so only the sign bit can show that negating a zero
  // phase left no minus sign.
  EXPECT_FALSE(std::signbit(flat[0].Phase));
  EXPECT_EQ(flat[0].Magnitude, 1.0);
}

}  // namespace
}  // namespace trimscribe
