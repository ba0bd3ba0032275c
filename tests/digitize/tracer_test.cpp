#include "digitize/tracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "digitize/digitize_error.h"

namespace trimscribe {
namespace {

constexpr Rgb kBlue{30, 60, 200};
constexpr Rgb kRed{210, 30, 30};
constexpr Rgb kGrey{170, 170, 170};

// A small chart drawn pixel by pixel: 20 Hz to 20 kHz over x = 50..950,
// +10 to -10 dB over y = 100..500.
struct Chart {
  RgbaImage image{1000, 600};

  // 300 pixels to the decade: 200 Hz is at x = 350 and 20 kHz at 950.
  static double X(double frequency) { return 50 + 300 * std::log10(frequency / 20); }
  // 20 pixels to the decibel, with y growing downwards: +10 dB is at 100 and -10 dB at 500.
  static double Y(double level) { return 300 - 20 * level; }
  static AxisCalibration Calibration() {
    return AxisCalibration(
        {{X(20), Y(10), 20, 10}, {X(20000), Y(10), 20000, 10}, {X(1000), Y(-10), 1000, -10}});
  }

  // Paints a hard-edged disc. The loops reach a pixel beyond the radius and the distance test
  // decides; Contains drops what falls off the image, which curves leaving the chart rely on.
  void Dot(double cx, double cy, double radius, Rgb color) {
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y) {
      for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x) {
        if (image.Contains(x, y) && std::hypot(x - cx, y - cy) <= radius)
          image.At(x, y) = {color.R, color.G, color.B, 255};
      }
    }
  }
  void Grid() {
    for (double decade : {20.0, 200.0, 2000.0}) {
      for (int step = 1; step <= 9; ++step) {
        const int x = static_cast<int>(std::lround(X(decade * step)));
        for (int y = 100; y <= 500; ++y)
          image.At(x, y) = {kGrey.R, kGrey.G, kGrey.B, 255};
      }
    }
    for (int level = -10; level <= 10; level += 5) {
      for (int x = 50; x <= 950; ++x)
        image.At(x, static_cast<int>(Y(level))) = {kGrey.R, kGrey.G, kGrey.B, 255};
    }
  }
  // Draws level(f) from `low` to `high` Hz, `width` pixels wide; `drawn`
  // says which columns get ink (for dashes and gaps).
  void Curve(const std::function<double(double)>& level, double low, double high, double width,
             Rgb color, const std::function<bool(double)>& drawn = nullptr) {
    // Steps of a quarter pixel make the discs overlap into an unbroken line.
    for (double x = X(low); x <= X(high); x += 0.25) {
      // The test is on the disc's centre, so ink still reaches width / 2 into each gap.
      if (drawn && !drawn(x))
        continue;
      // The inverse of X: x = 350 gives 20 * 10 = 200 Hz.
      const double frequency = 20 * std::pow(10.0, (x - 50) / 300);
      Dot(x, Y(level(frequency)), width / 2, color);
    }
  }
};

// Stays within 4 dB of zero. At 1000 Hz it is 4 * sin(6), about -1.12 dB, the sine taking radians.
double Wave(double frequency) {
  return 4 * std::sin(2 * std::log10(frequency));
}

// The largest difference between the trace and the drawn curve.
double WorstError(const std::vector<TracePoint>& trace,
                  const std::function<double(double)>& level) {
  // Stays 0 for an empty trace, so the trace's size has to be checked separately.
  double worst = 0;
  for (const TracePoint& point : trace)
    worst = std::max(worst, std::abs(point.Level - level(point.Frequency)));
  return worst;
}

TEST(Tracer, FollowsTheCurveAcrossGridCrossingsGapsAndAnotherCurve) {
  struct Case {
    const char* name;
    std::function<void(Chart&)> draw;
    std::optional<PixelPoint> start;
  };
  const auto plain = [](Chart& chart) { chart.Curve(Wave, 30, 15000, 3, kBlue); };
  const Case cases[] = {
      {"alone", plain, std::nullopt},
      {"from a click", plain, PixelPoint{Chart::X(1000), Chart::Y(Wave(1000)) + 1}},
      {"dashed",
       [](Chart& chart) {
         chart.Curve(Wave, 30, 15000, 3, kBlue, [](double x) { return std::fmod(x, 12) < 7; });
       },
       std::nullopt},
      {"label over it",
       [](Chart& chart) {
         chart.Curve(Wave, 30, 15000, 3, kBlue, [](double x) { return x < 400 || x > 460; });
       },
       std::nullopt},
      {"crossed by a steep curve of the same ink",
       [](Chart& chart) {
         chart.Curve(Wave, 30, 15000, 3, kBlue);
         chart.Curve([](double f) { return 40 * std::log10(f / 1000); }, 300, 3000, 2, kBlue);
       },
       PixelPoint{Chart::X(100), Chart::Y(Wave(100))}},
      {"crossed by a red curve drawn on top",
       [](Chart& chart) {
         chart.Curve(Wave, 30, 15000, 3, kBlue);
         chart.Curve([](double f) { return -Wave(f) + 1; }, 20, 20000, 3, kRed);
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart;
    chart.Grid();
    c.draw(chart);
    const auto trace = TraceCurve(ScanChart(chart.image), Chart::Calibration(),
                                  {kBlue, kDefaultTolerance, c.start, {}, true});
    ASSERT_GE(trace.size(), 2u);
    // It stops at the curve's ends, not at the image's.
    EXPECT_NEAR(trace.front().Frequency, 30, 30 * 0.02);
    EXPECT_NEAR(trace.back().Frequency, 15000, 15000 * 0.02);
    EXPECT_LT(WorstError(trace, Wave), 0.1);
    for (std::size_t i = 1; i < trace.size(); ++i)
      ASSERT_GT(trace[i].Frequency, trace[i - 1].Frequency);
  }
}

// The path over the columns, where a walk from a start would stop: a white
// box with a black border over the curve, wider than any gap bridged over
// paper, and the low end hidden under a red curve drawn over it where the
// two coincide. Beside them, what must end the path: a curve that ends
// where another one crosses it, and one that leaves the plot.
TEST(Tracer, PathBridgesABoxAndGoesOnBeneathACurveOverIt) {
  Chart chart;
  chart.Grid();
  chart.Curve(Wave, 20, 20000, 3, kBlue);
  const auto red = [](double f) { return f <= 300 ? Wave(f) : Wave(f) - 3 * std::log10(f / 300); };
  chart.Curve(red, 20, 20000, 3, kRed);
  const int x0 = static_cast<int>(Chart::X(1200)), x1 = static_cast<int>(Chart::X(3500));
  const int y0 = static_cast<int>(Chart::Y(Wave(2000))) - 45;
  const int y1 = static_cast<int>(Chart::Y(Wave(2000))) + 45;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      chart.image.At(x, y) = (x == x0 || x == x1 || y == y0 || y == y1) ? Rgba{0, 0, 0, 255}
                                                                        : Rgba{255, 255, 255, 255};

  const Quad plot{{PixelPoint{50, 100}, {950, 100}, {950, 500}, {50, 500}}};
  const TracedPath path = TracePath(ScanChart(chart.image), Chart::Calibration(),
                                    {kBlue, kDefaultTolerance, std::nullopt, plot, true});
  ASSERT_GE(path.Points.size(), 2u);
  EXPECT_NEAR(std::log10(path.Points.front().Frequency / 20), 0, 0.01);
  EXPECT_NEAR(std::log10(path.Points.back().Frequency / 20000), 0, 0.01);
  EXPECT_LT(WorstError(path.Points, Wave), 0.15);
  // Beneath the red curve up to 300 Hz; nothing of the box is taken.
  EXPECT_GT(path.Beneath, 100u);
  for (const TracePoint& point : path.Points)
    EXPECT_FALSE(point.X > x0 && point.X < x1) << point.X << ", " << point.Y;
}

TEST(Tracer, PathEndsWhereTheCurvesOwnInkEnds) {
  const Quad plot{{PixelPoint{50, 100}, {950, 100}, {950, 500}, {50, 500}}};
  {
    // Ending where a steep red line crosses it: the path does not go on
    // beneath the red one (it would, were the two to merge).
    Chart chart;
    chart.Grid();
    chart.Curve(Wave, 30, 1000, 3, kBlue);
    chart.Curve([](double f) { return Wave(1000) + 30 * std::log10(f / 1000); }, 20, 20000, 3,
                kRed);
    const auto trace = TraceCurve(ScanChart(chart.image), Chart::Calibration(),
                                  {kBlue, kDefaultTolerance, std::nullopt, plot, true});
    ASSERT_GE(trace.size(), 2u);
    EXPECT_NEAR(std::log10(trace.front().Frequency / 30), 0, 0.01);
    // Its last few pixels lie under the red line.
    EXPECT_NEAR(std::log10(trace.back().Frequency / 1000), 0, 0.02);
  }
  {
    // A resonance far above the top between about 6.9 and 8.6 kHz: the path
    // is not bridged across the top to where the curve comes back.
    Chart chart;
    chart.Grid();
    chart.Curve([](double f) { return 40 - 600 * std::abs(std::log10(f / 7700)); }, 3000, 20000, 3,
                kBlue);
    const auto trace = TraceCurve(ScanChart(chart.image), Chart::Calibration(),
                                  {kBlue, kDefaultTolerance, std::nullopt, plot, true});
    ASSERT_GE(trace.size(), 2u);
    for (const TracePoint& point : trace)
      EXPECT_FALSE(point.Frequency > 7000 && point.Frequency < 8500) << point.Frequency;
  }
}

TEST(Tracer, RefusesAColorThatIsNotACurve) {
  struct Case {
    const char* name;
    std::function<void(Chart&)> draw;
    Rgb color;
    std::optional<PixelPoint> start;
    const char* message;
  };
  const Case cases[] = {
      {"colour absent", [](Chart&) {}, kRed, std::nullopt,
       "No pixel of the curve's colour #D21E1E (tolerance 100) is in the image."},
      {"only hairlines", [](Chart& chart) { chart.Grid(); }, kGrey, std::nullopt,
       "The curve's colour #AAAAAA occurs only in specks and hairlines, not as a curve: check "
       "the colour or raise the tolerance."},
      {"click beside the curve", [](Chart& chart) { chart.Curve(Wave, 30, 15000, 3, kBlue); },
       kBlue, PixelPoint{Chart::X(1000), Chart::Y(Wave(1000)) - 30},
       "No pixel of the curve's colour #1E3CC8 lies at the point clicked: click on the curve "
       "itself."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart;
    c.draw(chart);
    try {
      TraceCurve(ScanChart(chart.image), Chart::Calibration(),
                 {c.color, kDefaultTolerance, c.start, {}, true});
      ADD_FAILURE() << "traced";
    } catch (const DigitizeError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// A black hairline drawn with anti-aliasing, sloping a third of a pixel a
// column: in two columns of three it falls between two rows, each grey, and
// no pixel of the column comes within the tolerance of black.
TEST(Tracer, StartsFromAClickWhereAThinCurveFallsBetweenTwoRows) {
  Chart chart;
  const auto level = [](double f) { return 7.5 - 5 * std::log10(f / 20); };
  for (int x = static_cast<int>(Chart::X(30)); x <= static_cast<int>(Chart::X(15000)); ++x) {
    const double frequency = 20 * std::pow(10.0, (x - 50) / 300.0);
    const double y = Chart::Y(level(frequency)) - 0.5;
    const int row = static_cast<int>(std::floor(y));
    const double lower = y - row;
    const auto grey = [](double cover) {
      const auto v = static_cast<std::uint8_t>(std::lround(255 * (1 - cover)));
      return Rgba{v, v, v, 255};
    };
    chart.image.At(x, row) = grey(1 - lower);
    chart.image.At(x, row + 1) = grey(lower);
  }
  // A column where the line is split evenly.
  int x = static_cast<int>(Chart::X(1000));
  const auto split = [&](int column) {
    const double y = Chart::Y(level(20 * std::pow(10.0, (column - 50) / 300.0))) - 0.5;
    return std::abs(y - std::floor(y) - 0.5);
  };
  while (split(x) > 0.2)
    ++x;
  const double y = Chart::Y(level(20 * std::pow(10.0, (x - 50) / 300.0)));
  const auto trace = TraceCurve(ScanChart(chart.image), Chart::Calibration(),
                                {{0, 0, 0}, kDefaultTolerance, PixelPoint{x + 0.0, y}, {}, true});
  ASSERT_GE(trace.size(), 2u);
  EXPECT_LT(trace.front().Frequency, 40);
  EXPECT_GT(trace.back().Frequency, 11000);
  EXPECT_LT(WorstError(trace, level), 0.1);
}

TEST(CurveColor, IsTheCommonestInkThatIsNeitherPaperNorGrid) {
  // Grey has the most ink here: 27 vertical lines of 401 pixels, against about 810 columns of blue
  // some 4 pixels deep. Counting pixels alone would therefore pick the grid.
  Chart chart;
  chart.Grid();
  chart.Curve(Wave, 30, 15000, 4, kBlue);
  chart.Curve([](double f) { return -Wave(f); }, 100, 1000, 2, kRed);
  const auto color = FindCurveColor(chart.image);
  ASSERT_TRUE(color);
  EXPECT_EQ(*color, kBlue);

  Chart gridOnly;
  gridOnly.Grid();
  EXPECT_FALSE(FindCurveColor(gridOnly.image));
}

// The colour the user names is traced in the chart's own ink: the curve
// colour nearest it, or on a page where blur has thinned every ink out (no
// print near the colour at all) the strongest shade of it. A colour the
// page does print near (lettering, a frame) keeps its meaning.
TEST(CurveColor, GivenIsTracedInTheInkAsPrinted) {
  const auto hex = [](const char* text) { return *ParseHexColor(text); };
  const struct {
    const char* name;
    std::vector<const char*> palette;
    std::vector<const char*> curves;
    const char* given;
    const char* traced;
  } cases[] = {
      {"shifted by JPEG", {"B4B4B4", "1E48C0"}, {"1E48C0"}, "1946C8", "1E48C0"},
      {"washed out by blur", {"D7D7D7", "7C7C7C", "93A8E5"}, {"93A8E5"}, "1946C8", "93A8E5"},
      {"the strongest shade",
       {"D8D8D8", "6F6F6F", "B0B0B0"},
       {"B0B0B0", "6F6F6F"},
       "000000",
       "6F6F6F"},
      {"printed as named", {"B4B4B4", "080808", "8D8D8D"}, {"8D8D8D"}, "000000", "000000"},
      {"only a faint shade", {"D8D8D8", "B0B0B0"}, {"B0B0B0"}, "000000", "000000"},
      {"another hue", {"D2D2D2", "757575", "E8B48C"}, {"E8B48C"}, "1946C8", "1946C8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChartScan scan;
    for (const char* ink : c.palette)
      scan.Palette.push_back({hex(ink), 0, false});
    std::vector<CurveColorChoice> choices;
    for (const char* curve : c.curves)
      choices.push_back({hex(curve), 0.9});
    EXPECT_EQ(HexColor(PrintedInk(scan, choices, hex(c.given), kDefaultTolerance)), c.traced);
  }
  // A narrow tolerance does not make a sharp page's black look thinned out.
  ChartScan sharp;
  sharp.Palette = {{hex("B4B4B4"), 0, true}, {hex("2F2F2F"), 0, true}};
  EXPECT_EQ(HexColor(PrintedInk(sharp, {{hex("606060"), 0.9}}, hex("000000"), 20)), "000000");
}

TEST(CurveColor, PickedUnderAClickFromTheCoreOfTheLine) {
  Chart chart;
  chart.Curve(Wave, 30, 15000, 3, kBlue);
  // Pale blends at the edge, as anti-aliasing leaves them.
  const int y = static_cast<int>(Chart::Y(Wave(1000)));
  // The curve's centre is at y = 322.35 and its ink reaches 1.5 pixels from there. The pixel three
  // rows above 322 is outside it and holds only the pale blend, so the blue has to come from its
  // neighbourhood.
  const int x = static_cast<int>(Chart::X(1000));
  chart.image.At(x, y - 3) = {150, 170, 230, 255};
  EXPECT_EQ(PickColor(chart.image, {static_cast<double>(x), y - 3.0}), kBlue);
}

TEST(HexColor, ReadsSixHexDigitsWithOrWithoutHash) {
  const std::pair<const char*, std::optional<Rgb>> cases[] = {
      {"1E3CC8", Rgb{30, 60, 200}}, {"#1e3cc8", Rgb{30, 60, 200}}, {"000000", Rgb{0, 0, 0}},
      {"1E3CC", std::nullopt},      {"1E3CC8A", std::nullopt},     {"1E3CG8", std::nullopt},
      {"", std::nullopt},           {"#", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseHexColor(text), expected);
  }
  EXPECT_EQ(HexColor({30, 60, 200}), "1E3CC8");
}

}  // namespace
}  // namespace trimscribe
