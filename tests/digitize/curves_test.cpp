// The curves and checks stages on small charts drawn pixel by pixel: a label
// box wider than any gap the trace steps over, a curve hidden under another
// where the two coincide, a trace that stops short of its own ink, and a
// curve that ends inside the frame; the choice among curves a blur has
// paled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "digitize/checks.h"
#include "digitize/digitize_error.h"
#include "digitize/pipeline.h"
#include "digitize/tracer.h"

namespace trimscribe {
namespace {

constexpr Rgb kBlue{30, 60, 200};
constexpr Rgb kRed{210, 30, 30};
constexpr Rgba kGrey{170, 170, 170, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// 20 Hz to 20 kHz over x = 50..950, +10 to -10 dB over y = 100..500, a black
// frame and grey grid lines.
struct Chart {
  RgbaImage image{1000, 600};

  static double X(double frequency) { return 50 + 300 * std::log10(frequency / 20); }
  static double Y(double level) { return 300 - 20 * level; }
  static std::vector<ReferencePoint> References() {
    return {{X(20), Y(10), 20, 10}, {X(20000), Y(10), 20000, 10}, {X(1000), Y(-10), 1000, -10}};
  }

  Chart() {
    for (double decade : {20.0, 200.0, 2000.0})
      for (int step = 1; step <= 9; ++step)
        for (int y = 100; y <= 500; ++y)
          image.At(static_cast<int>(std::lround(X(decade * step))), y) = kGrey;
    for (int level = -10; level <= 10; level += 5)
      for (int x = 50; x <= 950; ++x)
        image.At(x, static_cast<int>(Y(level))) = kGrey;
    for (int x = 48; x <= 952; ++x)
      for (int y : {98, 99, 100, 500, 501, 502})
        image.At(x, y) = kBlack;
    for (int y = 98; y <= 502; ++y)
      for (int x : {48, 49, 50, 950, 951, 952})
        image.At(x, y) = kBlack;
  }
  void Curve(const std::function<double(double)>& level, double low, double high, Rgb color) {
    for (double x = X(low); x <= X(high); x += 0.25) {
      const double frequency = 20 * std::pow(10.0, (x - 50) / 300);
      const double cy = Y(level(frequency));
      for (int y = static_cast<int>(cy - 3); y <= static_cast<int>(cy + 3); ++y)
        for (int px = static_cast<int>(x - 3); px <= static_cast<int>(x + 3); ++px)
          if (std::hypot(px - x, y - cy) <= 1.5)
            image.At(px, y) = {color.R, color.G, color.B, 255};
    }
  }
  // A label box over the chart: white inside a black outline, with a line of
  // black "text".
  void LabelBox(double fromHz, double toHz, double level) {
    const int x0 = static_cast<int>(X(fromHz)), x1 = static_cast<int>(X(toHz));
    const int y0 = static_cast<int>(Y(level)) - 20, y1 = static_cast<int>(Y(level)) + 20;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        image.At(x, y) = (x == x0 || x == x1 || y == y0 || y == y1) ? kBlack : Rgba{};
    for (int x = x0 + 8; x <= x1 - 8; x += 6)
      for (int y = y0 + 15; y <= y0 + 25; ++y)
        image.At(x, y) = kBlack;
  }
};

double Wave(double frequency) {
  return 4 * std::sin(2 * std::log10(frequency));
}

double WorstError(const std::vector<TracePoint>& trace,
                  const std::function<double(double)>& level) {
  double worst = 0;
  for (const TracePoint& point : trace)
    worst = std::max(worst, std::abs(point.Level - level(point.Frequency)));
  return worst;
}

const FoundCurve* CurveOf(const DigitizeResult& result, Rgb color) {
  for (const FoundCurve& curve : result.Curves)
    if (DistanceSquared(curve.Color, color) < 40 * 40)
      return &curve;
  return nullptr;
}

TEST(Curves, BridgeALabelBoxAndGoOnUnderACurveOverThem) {
  Chart chart;
  // Blue from 20 Hz; hidden under the red curve where the two coincide
  // (up to 300 Hz), then under a label box wider than a tenth of the chart.
  const auto red = [](double f) { return f <= 300 ? Wave(f) : Wave(f) - 3 * std::log10(f / 300); };
  chart.Curve(Wave, 20, 20000, kBlue);
  chart.Curve(red, 20, 20000, kRed);
  chart.LabelBox(1200, 3500, Wave(2000));

  const DigitizeResult result = DigitizeChart(chart.image, {Chart::References(), {}, 100, {}, {}});
  const FoundCurve* blue = CurveOf(result, kBlue);
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->Verdict, CurveVerdict::Done) << blue->Message;
  EXPECT_TRUE(blue->Covered);
  EXPECT_LT(std::log10(blue->Low / 20), 0.01);
  EXPECT_LT(std::log10(20000 / blue->High), 0.01);
  EXPECT_LT(WorstError(blue->Trace, Wave), 0.15);
  EXPECT_LT(blue->Support, 0.95);  // the box and the red curve hide some of it
  // Two response curves: which one is meant is for the user to say.
  EXPECT_FALSE(result.Chosen.has_value());
  EXPECT_NE(result.ChoiceText.find("2 curves"), std::string::npos) << result.ChoiceText;
}

// The chart as a scanner out of focus gives it: a Gaussian blur of `sigma`
// pixels, row by row, then column by column.
RgbaImage Blurred(const RgbaImage& image, double sigma) {
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> weights;
  double sum = 0;
  for (int k = -reach; k <= reach; ++k) {
    weights.push_back(std::exp(-k * k / (2 * sigma * sigma)));
    sum += weights.back();
  }
  RgbaImage blurred = image;
  for (const bool rows : {true, false}) {
    const RgbaImage from = blurred;
    for (int y = 0; y < image.Height; ++y)
      for (int x = 0; x < image.Width; ++x) {
        double r = 0, g = 0, b = 0;
        for (int k = -reach; k <= reach; ++k) {
          const Rgb c = OverPaper(from.At(rows ? std::clamp(x + k, 0, image.Width - 1) : x,
                                          rows ? y : std::clamp(y + k, 0, image.Height - 1)));
          const double w = weights[static_cast<std::size_t>(k + reach)] / sum;
          r += w * c.R;
          g += w * c.G;
          b += w * c.B;
        }
        blurred.At(x, y) = {static_cast<std::uint8_t>(std::lround(r)),
                            static_cast<std::uint8_t>(std::lround(g)),
                            static_cast<std::uint8_t>(std::lround(b)), 255};
      }
  }
  return blurred;
}

// Blur thins every ink out into the paper: a black curve beside a black
// frame and darker grey grid lines prints as a mid grey, no pixel of it
// near black, and a blue one as a pale blue. The colour as named still
// finds the curve, not the grid.
TEST(Curves, ReadABlurredCurveByTheColourItWasDrawnIn) {
  const struct {
    const char* name;
    Rgb color;
    double sigma;
  } cases[] = {{"black", {0, 0, 0}, 2.0}, {"blue", kBlue, 1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart;
    for (const double level : {-7.5, -2.5, 2.5, 7.5})
      for (int x = 50; x <= 950; ++x)
        for (const int dy : {0, 1})
          chart.image.At(x, static_cast<int>(Chart::Y(level)) + dy) = {110, 110, 110, 255};
    chart.Curve(Wave, 20, 20000, c.color);
    const RgbaImage image = Blurred(chart.image, c.sigma);
    const DigitizeResult result =
        DigitizeChart(image, {Chart::References(), c.color, 100, std::nullopt, std::nullopt});
    const FoundCurve* curve = result.ChosenCurve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->Verdict, CurveVerdict::Done) << curve->Message;
    EXPECT_LT(std::log10(curve->Low / 20), 0.02);
    EXPECT_LT(std::log10(20000 / curve->High), 0.02);
    EXPECT_LT(WorstError(curve->Trace, Wave), 0.15);
  }
}

// With no colour given, a black curve in a black frame blurred to greys is
// found twice over, as the grey middle of its line and as the paler shade
// at its edges, both near the frame's ink: one curve, read along its middle.
TEST(Curves, ReadABlurredCurveInTheFramesInkAlongItsMiddle) {
  Chart chart;
  chart.Curve(Wave, 20, 20000, {0, 0, 0});
  const DigitizeResult result =
      DigitizeChart(Blurred(chart.image, 2.0), {Chart::References(), {}, 100, {}, {}});
  // Read along its middle; or, where the path finder follows the line's two
  // paler edges apart (7 px here), refused with both listed: never one edge
  // taken for the curve.
  const FoundCurve* curve = result.ChosenCurve();
  if (curve == nullptr) {
    EXPECT_NE(result.ChoiceText.find("2 curves that could be the one to read"), std::string::npos)
        << result.ChoiceText;
    return;
  }
  EXPECT_EQ(curve->Verdict, CurveVerdict::Done) << curve->Message;
  EXPECT_LT(WorstError(curve->Trace, Wave), 0.15);
}

// On a sharp chart the colour keeps its meaning: black there is the frame's,
// and a grey curve is not taken for a black one.
TEST(Curves, ReadNoCurveOfAColourThatASharpChartPrintsOnlyInItsFrame) {
  Chart chart;
  chart.Curve(Wave, 20, 20000, {100, 100, 100});
  try {
    DigitizeChart(chart.image,
                  {Chart::References(), Rgb{0, 0, 0}, 100, std::nullopt, std::nullopt});
    ADD_FAILURE() << "traced";
  } catch (const DigitizeError& error) {
    EXPECT_NE(std::string(error.what()).find("#000000"), std::string::npos) << error.what();
  }
}

TEST(Curves, ReadAKeystonedPhotoAtThePixelsFound) {
  // The chart above as photographed from below its middle: a homography
  // that widens the page towards the bottom, about 6 degrees at the
  // corners, with the frame's corners as the four reference points.
  constexpr double kTilt = 3e-4;
  const auto photo = [](double x, double y) {
    const double w = 1 + kTilt * (y - 300);
    return PixelPoint{500 + (x - 500) / w, 300 + (y - 300) / w};
  };
  RgbaImage image(1000, 600);
  const auto dot = [&](PixelPoint p, Rgba ink) {
    for (int y = static_cast<int>(p.Y - 2); y <= static_cast<int>(p.Y + 2); ++y)
      for (int x = static_cast<int>(p.X - 2); x <= static_cast<int>(p.X + 2); ++x)
        if (std::hypot(x - p.X, y - p.Y) <= 1.5)
          image.At(x, y) = ink;
  };
  for (double t = 0; t <= 900; t += 0.25) {
    dot(photo(50 + t, 100), kBlack);
    dot(photo(50 + t, 500), kBlack);
    dot(photo(50, 100 + t * 4 / 9), kBlack);
    dot(photo(950, 100 + t * 4 / 9), kBlack);
    const double frequency = 20 * std::pow(10.0, t / 300);
    dot(photo(Chart::X(frequency), Chart::Y(Wave(frequency))), {kBlue.R, kBlue.G, kBlue.B, 255});
  }
  std::vector<ReferencePoint> references;
  for (const auto& [frequency, level] :
       {std::pair{20.0, 10.0}, {20000.0, 10.0}, {20000.0, -10.0}, {20.0, -10.0}}) {
    const PixelPoint p = photo(Chart::X(frequency), Chart::Y(level));
    references.push_back({p.X, p.Y, frequency, level});
  }

  const DigitizeResult result = DigitizeChart(image, {references, kBlue, 100, {}, {}});
  const FoundCurve* blue = CurveOf(result, kBlue);
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->Verdict, CurveVerdict::Done) << blue->Message;
  EXPECT_LT(WorstError(blue->Trace, Wave), 0.15);
  EXPECT_LT(std::log10(20000 / blue->High), 0.01);
}

TEST(Curves, BridgeALabelBoxWhoseBorderAndLettersAreTheCurvesInk) {
  // A black curve into a box with a black border and a line of black
  // letters (outlined, as tall as print) a little above where it passes.
  Chart chart;
  chart.Curve(Wave, 20, 20000, {0, 0, 0});
  const int x0 = static_cast<int>(Chart::X(60)), x1 = static_cast<int>(Chart::X(150));
  const int middle = static_cast<int>(Chart::Y(Wave(95)));
  const int y0 = middle - 26, y1 = middle + 12;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      chart.image.At(x, y) =
          (x == x0 || x == x1 || y == y0 || y == y1) ? kBlack : Rgba{255, 255, 255, 255};
  for (int left = x0 + 10; left + 8 <= x1 - 10; left += 12)
    for (int y = middle - 18; y <= middle - 4; ++y)
      for (int x = left; x <= left + 8; ++x)
        if (y <= middle - 17 || y >= middle - 5 || x <= left + 1 || x >= left + 7)
          chart.image.At(x, y) = kBlack;

  const DigitizeResult result =
      DigitizeChart(chart.image, {Chart::References(), Rgb{0, 0, 0}, 100, {}, {}});
  const FoundCurve* black = CurveOf(result, {0, 0, 0});
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->Verdict, CurveVerdict::Done) << black->Message;
  EXPECT_LT(WorstError(black->Trace, Wave), 0.2);
}

TEST(Checks, NameALostEndAndHoldTheCurvesOwnEnds) {
  Chart chart;
  chart.Curve(Wave, 30, 15000, kBlue);
  const AxisCalibration calibration(Chart::References());
  const ChartScan scan = ScanChart(chart.image);
  ASSERT_TRUE(scan.Frame.has_value());
  const CheckContext context{scan, calibration, scan.Frame->Inside, 100};

  DigitizeResult result;
  result.PlottedLow = 20;
  result.PlottedHigh = 20000;
  FoundCurve curve;
  curve.Color = kBlue;
  curve.Trace = SortAndMerge(
      TraceCurve(scan, calibration, {kBlue, 100, std::nullopt, scan.Frame->Inside, true}));
  result.Curves = {curve};
  CheckCurves(result, context);
  // The curve's own ends lie inside the frame: held, and said where.
  EXPECT_EQ(result.Curves[0].Verdict, CurveVerdict::Done) << result.Curves[0].Message;
  EXPECT_EQ(result.Curves[0].LowEnd, CurveEnd::Own);
  EXPECT_EQ(result.Curves[0].HighEnd, CurveEnd::Own);
  const std::string ends = EndsText(result.Curves[0]);
  EXPECT_EQ(ends.rfind("The curve itself starts at ", 0), 0U) << ends;
  // The curve is drawn to 15 kHz; its end is read to within a pixel (one
  // 300th of a decade), however the columns fall on its round cap.
  EXPECT_NEAR(std::log10(result.Curves[0].High / 15000), 0, 1.0 / 300);
  EXPECT_NE(ends.find(" and ends at " + HzText(result.Curves[0].High) +
                      " inside the frame; its end values are held beyond."),
            std::string::npos)
      << ends;

  // A trace that stopped at 1 kHz while the ink goes on is lost there.
  std::erase_if(curve.Trace, [](const TracePoint& p) { return p.Frequency > 1000; });
  result.Curves = {curve};
  CheckCurves(result, context);
  const FoundCurve& lost = result.Curves[0];
  EXPECT_EQ(lost.HighEnd, CurveEnd::Lost);
  EXPECT_EQ(lost.Verdict, CurveVerdict::Partial);
  EXPECT_NEAR(std::log10(lost.HighInkTo / 15000), 0, 0.01);
  EXPECT_EQ(lost.Message.rfind("The trace stops at ", 0), 0U) << lost.Message;
  EXPECT_NE(lost.Message.find(" Hz, but the curve's ink goes on to " + HzText(lost.HighInkTo)),
            std::string::npos)
      << lost.Message;
}

TEST(Checks, RefuseATraceAlongAGridLineOfItsOwnInk) {
  Chart chart;
  // A grey "curve" that is the 0 dB grid line from edge to edge.
  const AxisCalibration calibration(Chart::References());
  const ChartScan scan = ScanChart(chart.image);
  ASSERT_TRUE(scan.Frame.has_value());
  DigitizeResult result;
  result.PlottedLow = 20;
  result.PlottedHigh = 20000;
  FoundCurve line;
  line.Color = {170, 170, 170};
  for (double x = Chart::X(20.5); x <= Chart::X(19500); x += 1)
    line.Trace.push_back({x, Chart::Y(0), 20 * std::pow(10.0, (x - 50) / 300), 0});
  result.Curves = {line};
  CheckCurves(result, {scan, calibration, scan.Frame->Inside, 100});
  EXPECT_EQ(result.Curves[0].Verdict, CurveVerdict::Refused);
  EXPECT_EQ(result.Curves[0].Message.rfind("The trace runs along a grid or frame line from ", 0),
            0U)
      << result.Curves[0].Message;
}

}  // namespace
}  // namespace trimscribe
