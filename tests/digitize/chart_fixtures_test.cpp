// Reading charts drawn by other programs (gnuplot, matplotlib) through the
// whole pipeline, with and without the curve's colour given: each within its
// accuracy at every grid point of the drawn curve's range. The images and the
// scripts that drew them are kept in tests/data/charts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "digitize/pipeline.h"
#include "model/interpolation.h"
#include "model/units.h"
#include "render/image_loader.h"
#include "tests/support/chart_references.h"

namespace trimscribe {
namespace {

using testing::ChartFixture;

// The reference points written beside the charts by their scripts.
std::vector<ReferencePoint> References(const std::string& name) {
  std::vector<ReferencePoint> points;
  for (const std::string& word : testing::ChartReferenceWords(name)) {
    ReferencePoint p;
    char comma = 0, equals = 0, comma2 = 0;
    std::istringstream(word) >> p.X >> comma >> p.Y >> equals >> p.Frequency >> comma2 >> p.Level;
    points.push_back(p);
  }
  return points;
}

// The curves as the scripts draw them, in dB.
double Wave(double f) {
  return 4 * std::sin(2 * std::log10(f)) - 1;
}
double Mirrored(double f) {
  return -Wave(f) + 1;
}
double Notch(double f) {
  const double v = std::max(0.0, 1 - std::abs(std::log2(f / 2000)) / 0.1);
  return 2 * std::sin(1.5 * std::log10(f)) - 6 * v;
}
double Certificate(double f) {
  const double u = std::log10(f);
  return 3 * std::sin(1.9 * u) + 2.5 * std::exp(-std::pow((u - 3.8) / 0.25, 2)) - 1;
}
double PhasePanel(double f) {
  return Certificate(f);
}

struct Case {
  const char* name;
  const char* file;
  std::function<double(double)> curve;
  double low;  // Hz, the drawn curve's ends
  double high;
  const char* color;
  bool alsoFound;  // the colour is unambiguous: read without it too
  double limitDb;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

class DrawnByOtherPrograms : public ::testing::TestWithParam<Case> {};

TEST_P(DrawnByOtherPrograms, ReadsWithinItsAccuracy) {
  const Case& c = GetParam();
  const RgbaImage image = ToRgbaImage(LoadChartImage(ChartFixture(c.file)));
  std::vector<std::optional<Rgb>> colors{ParseHexColor(c.color)};
  if (c.alsoFound)
    colors.push_back(std::nullopt);
  for (const auto& color : colors) {
    SCOPED_TRACE(color ? "colour given" : "colour found");
    const DigitizeResult result =
        DigitizeChart(image, {References(c.file), color, kDefaultTolerance, std::nullopt, {}});
    ASSERT_NE(result.ChosenCurve(), nullptr) << result.ChoiceText;
    const FoundCurve& curve = *result.ChosenCurve();
    if (!color) {
      EXPECT_LT(DistanceSquared(curve.Color, *ParseHexColor(c.color)), 60 * 60)
          << HexColor(curve.Color);
    }
    EXPECT_EQ(curve.Verdict, CurveVerdict::Done) << curve.Message;
    ASSERT_GE(curve.Trace.size(), 2u);
    // The whole curve, end to end, and nothing beyond it (a frame, a tick).
    EXPECT_NEAR(std::log10(curve.Low), std::log10(c.low), 0.02);
    EXPECT_NEAR(std::log10(curve.High), std::log10(c.high), 0.02);

    const std::vector<LevelPoint> points = LevelPoints(curve.Trace);
    const auto grid = CurveOnGrid(points, 48000, false);
    double worst = 0;
    double worstAt = 0;
    for (const GraphPoint& point : grid) {
      if (point.Frequency < c.low * 1.03 || point.Frequency > c.high / 1.03)
        continue;
      const double error = std::abs(DbFromMagnitude(point.Magnitude) - c.curve(point.Frequency));
      if (error > worst) {
        worst = error;
        worstAt = point.Frequency;
      }
    }
    EXPECT_LE(worst, c.limitDb) << "at " << worstAt << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Charts, DrawnByOtherPrograms,
    ::testing::Values(
        Case{"MatplotlibBlue", "mpl_blue.png", Wave, 20, 20000, "1F77B4", true, 0.3},
        Case{"MatplotlibBlackWithBlackFrame", "mpl_black.png", Wave, 30, 16000, "000000", true,
             0.3},
        Case{"MatplotlibNoisyJpeg", "mpl_noisy.jpg", Wave, 20, 20000, "1F77B4", true, 0.5},
        Case{"MatplotlibNotch", "mpl_notch.png", Notch, 20, 20000, "1F77B4", true, 0.3},
        Case{"MatplotlibCrossingBlue", "mpl_crossing.png", Wave, 20, 20000, "1F77B4", false, 0.3},
        Case{"MatplotlibCrossingRed", "mpl_crossing.png", Mirrored, 20, 20000, "D62728", false,
             0.3},
        Case{"GnuplotBlackWithBlackFrameAndKey", "gp_black.png", Certificate, 30, 16000, "000000",
             true, 0.3},
        Case{"GnuplotNearBlackBesideGreyPanel", "gp_panels.png", PhasePanel, 20, 20000, "111111",
             true, 0.3}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trimscribe
