#include "digitize/axis_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

#include "digitize/digitize_error.h"

namespace trimscribe {
namespace {

// A chart 1800 px wide for three decades and 50 px per dB, 0 dB at row 600,
// turned by `degrees` about (1000, 600).
PixelPoint ChartPixel(double frequency, double level, double degrees = 0) {
  // 20000 Hz is three decades above 20 Hz, so it lies at 100 + 600 * 3 = 1900.
  const double x = 100 + 600 * std::log10(frequency / 20);
  // Rows count downwards, so the level is subtracted: +10 dB lies at row 100 and -10 dB at row
  // 1100.
  const double y = 600 - 50 * level;
  const double turn = degrees * std::numbers::pi / 180;
  const double dx = x - 1000;
  const double dy = y - 600;
  // With rows counting downwards, a positive angle turns the chart clockwise on screen. At 1.5
  // degrees the right end of the 0 dB line, 900 px from the centre, drops by about 23.6 px.
  return {1000 + dx * std::cos(turn) - dy * std::sin(turn),
          600 + dx * std::sin(turn) + dy * std::cos(turn)};
}

ReferencePoint Reference(double frequency, double level, double degrees = 0) {
  const PixelPoint pixel = ChartPixel(frequency, level, degrees);
  return {pixel.X, pixel.Y, frequency, level};
}

TEST(AxisCalibration, MapsPixelsToValuesAndBackOnTurnedCharts) {
  for (const double degrees : {0.0, 1.5, -4.0}) {
    SCOPED_TRACE(degrees);
    // Two points share a level and the third has another level and frequency, so both axes are
    // fixed. None of the values tested below is itself a reference point.
    const AxisCalibration calibration(
        {Reference(20, 10, degrees), Reference(20000, 10, degrees), Reference(1000, -10, degrees)});
    for (const auto& [frequency, level] :
         {std::pair{20.0, 0.0}, {100.0, 3.5}, {3150.0, -7.25}, {20000.0, -10.0}}) {
      const PixelPoint pixel = ChartPixel(frequency, level, degrees);
      const ChartValue value = calibration.ValueAt(pixel);
      // The frequency tolerance is relative, because an equal error in the logarithm is a larger
      // one in hertz at high frequencies.
      EXPECT_NEAR(std::pow(10.0, value.U), frequency, frequency * 1e-9);
      EXPECT_NEAR(value.V, level, 1e-9);
      const PixelPoint back = calibration.PixelAt(value);
      EXPECT_NEAR(back.X, pixel.X, 1e-7);
      EXPECT_NEAR(back.Y, pixel.Y, 1e-7);
    }
    // Turning the chart does not change lengths, so both scales stay the same at every angle.
    EXPECT_NEAR(calibration.PixelsPerDecade(), 600, 1e-9);
    EXPECT_NEAR(calibration.PixelsPerDb(), 50, 1e-9);
  }
}

TEST(AxisCalibration, FitsMorePointsByLeastSquares) {
  // Five clicks, four of them half a pixel off in different directions: the
  // fit lands between them and reports how far the worst one is.
  std::vector<ReferencePoint> points = {Reference(20, 10), Reference(20000, 10), Reference(20, -10),
                                        Reference(20000, -10), Reference(632.455532, 0)};
  const double offsets[4][2] = {{0.5, 0}, {-0.5, 0}, {0, 0.5}, {0, -0.5}};
  for (int i = 0; i < 4; ++i) {
    points[static_cast<std::size_t>(i)].X += offsets[i][0];
    points[static_cast<std::size_t>(i)].Y += offsets[i][1];
  }
  const AxisCalibration calibration(points);
  EXPECT_TRUE(calibration.Projective());
  const ChartValue middle = calibration.ValueAt(ChartPixel(1000, 5));
  EXPECT_NEAR(std::pow(10.0, middle.U), 1000, 1000 * 1e-3);
  EXPECT_NEAR(middle.V, 5, 0.02);
  EXPECT_GT(calibration.WorstResidual(), 0.05);
  EXPECT_LT(calibration.WorstResidual(), 0.8);
  EXPECT_EQ(MisfitText(calibration), std::nullopt);
}

// A photo of a page lying on a table: the page's plane seen in perspective,
// so equal steps of value shrink towards the far edge.
PixelPoint PhotoPixel(double frequency, double level) {
  const double u = std::log10(frequency / 20) / 3;  // 0 to 1 across
  const double v = (10 - level) / 20;               // 0 at the top to 1
  const double w = 1 + 0.35 * (1 - v) + 0.08 * u;   // the top and the right lie farther away
  return {(120 + 1700 * u + 90 * (1 - v)) / w, (80 + 1000 * v) / w};
}

TEST(AxisCalibration, FitsAPhotoProjectivelyAndNamesAPointOffIt) {
  const double grid[5][2] = {{20, 10}, {20000, 10}, {20000, -10}, {20, -10}, {1000, 0}};
  std::vector<ReferencePoint> points;
  for (const auto& [frequency, level] : grid) {
    const PixelPoint pixel = PhotoPixel(frequency, level);
    points.push_back({pixel.X, pixel.Y, frequency, level});
  }
  const AxisCalibration photo(points);
  for (const auto& [frequency, level] :
       {std::pair{50.0, 7.5}, {400.0, -3.0}, {12000.0, 8.0}, {25.0, -9.5}}) {
    const ChartValue value = photo.ValueAt(PhotoPixel(frequency, level));
    EXPECT_NEAR(std::pow(10.0, value.U), frequency, frequency * 1e-6);
    EXPECT_NEAR(value.V, level, 1e-6);
  }
  // Three of the points fix only an affine map, which misreads the far
  // corner by dB.
  const AxisCalibration affine({points[0], points[2], points[3]});
  EXPECT_GT(std::abs(affine.ValueAt(PhotoPixel(20000, 10)).V - 10), 1.0);

  // The middle point clicked 6 px off: named before anything is read.
  points[4].X += 6;
  const AxisCalibration slipped(points);
  ASSERT_EQ(slipped.Residuals().size(), 5U);
  EXPECT_NEAR(slipped.Residuals()[4], 6, 0.5);
  const auto misfit = MisfitText(slipped);
  ASSERT_TRUE(misfit.has_value());
  EXPECT_EQ(misfit->rfind("Reference point 5 is 6.", 0), 0U) << *misfit;
  EXPECT_NE(misfit->find(" px off the map the others make"), std::string::npos) << *misfit;
}

TEST(AxisCalibration, ComesFromTheFrameCorners) {
  Quad frame;
  frame.Corners = {PhotoPixel(20, 10), PhotoPixel(20000, 10), PhotoPixel(20000, -10),
                   PhotoPixel(20, -10)};
  const AxisCalibration calibration = AxisCalibration::FromFrame(frame, 20, 20000, -10, 10);
  const ChartValue value = calibration.ValueAt(PhotoPixel(2000, 4));
  EXPECT_NEAR(std::pow(10.0, value.U), 2000, 2000 * 1e-6);
  EXPECT_NEAR(value.V, 4, 1e-6);
}

TEST(AxisCalibration, RefusesPointsThatCannotFixTheAxes) {
  struct Case {
    const char* name;
    std::vector<ReferencePoint> points;
    const char* message;
  };
  // Messages count the points from 1. The third image point is 0.4 px off the diagonal and is
  // still refused as a row. The last case is a row only in log frequency: each step is one decade
  // and 10 dB.
  const Case cases[] = {
      {"two points",
       {Reference(20, 0), Reference(20000, 10)},
       "At least three reference points are needed; 2 given."},
      {"zero frequency",
       {Reference(20, 0), {500, 100, 0, 10}, Reference(20000, 10)},
       "Reference point 2: the frequency must be above 0 Hz."},
      {"negative frequency",
       {Reference(20, 0), Reference(200, 10), {900, 300, -1000, 10}},
       "Reference point 3: the frequency must be above 0 Hz."},
      {"in a row in the image",
       {{100, 100, 20, 0}, {500, 500, 200, 10}, {900, 900.4, 2000, -10}},
       "The reference points lie on one line in the image: choose three that are not in a row."},
      {"all on one level",
       {{100, 600, 20, 0}, {700, 100, 200, 0}, {1300, 600, 2000, 0}},
       "The reference points' values lie on one line: give at least two different frequencies "
       "and two different levels, not all on one grid line."},
      {"values in a row",
       {{100, 600, 20, 0}, {700, 100, 200, 10}, {1300, 600, 2000, 20}},
       "The reference points' values lie on one line: give at least two different frequencies "
       "and two different levels, not all on one grid line."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      AxisCalibration calibration(c.points);
      ADD_FAILURE() << "accepted";
    } catch (const DigitizeError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// Points that pass the tests for an exact row yet fix no usable map: the
// axes they give run almost along each other, or a pixel spans more than the
// points do. Each refusal names the points as given.
TEST(AxisCalibration, RefusesIllConditionedPointsNamingThem) {
  struct Case {
    const char* name;
    std::vector<ReferencePoint> points;
    const char* names;
    const char* why;
  };
  // The first case has a point 3 px off a line a million pixels long, the second one half a dB off
  // a row of values. In the third, 10 dB moves 60 px across but only 5 px up, so the level axis
  // runs almost along the frequency axis.
  const Case cases[] = {
      {"nearly in a row in the image",
       {{0, 0, 10, 0}, {1e6, 0, 10000, 0}, {5e5, 3, 10, 10}},
       "1 (0,0=10,0), 2 (1000000,0=10000,0) and 3 (500000,3=10,10)",
       " are too nearly in a row"},
      {"nearly in a row in their values",
       {{100, 600, 20, 0}, {700, 100, 200, 10}, {1300, 600, 2000, 20.5}},
       "1 (100,600=20,0), 2 (700,100=200,10) and 3 (1300,600=2000,20.5)",
       " are too nearly in a row"},
      {"sheared far beyond a scan",
       {{100, 500, 20, 0}, {700, 500, 20000, 0}, {160, 495, 20, 10}},
       "1 (100,500=20,0), 2 (700,500=20000,0) and 3 (160,495=20,10)",
       " are too nearly in a row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      AxisCalibration calibration(c.points);
      ADD_FAILURE() << "accepted";
    } catch (const DigitizeError& error) {
      const std::string message = error.what();
      // Searching backwards from position 0 can match only at the start, so this tests the
      // beginning of the message and leaves the rest of it open.
      EXPECT_EQ(message.rfind(std::string("The reference points ") + c.names + c.why, 0), 0U)
          << message;
    }
  }
  // A scan turned by a few degrees is still a chart.
  const double turn = 5 * 3.14159265358979 / 180;
  std::vector<ReferencePoint> turned;
  // The turn is about the image's origin, not the chart's centre; that only shifts the points. The
  // axes stay at right angles, unlike those of the sheared case.
  for (const auto& [x, y, f, db] :
       {std::tuple{100.0, 500.0, 20.0, 0.0}, std::tuple{700.0, 500.0, 20000.0, 0.0},
        std::tuple{100.0, 100.0, 20.0, 40.0}}) {
    turned.push_back(
        {x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn), f, db});
  }
  EXPECT_NO_THROW(AxisCalibration{turned});
}

}  // namespace
}  // namespace trimscribe
