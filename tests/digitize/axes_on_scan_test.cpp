// The axes finder on scans of charts the tests drew: labels on any side, in
// the spellings charts use, read by Tesseract; the scale found agrees with
// the true one within a pixel at the frame's corners, and where labels and
// lines disagree it refuses, naming what disagreed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "digitize/axes_finder.h"
#include "digitize/digitize_error.h"
#include "digitize/scan.h"
#include "digitize/tesseract_reader.h"
#include "render/image_loader.h"
#include "tests/digitize/labelled_chart.h"
#include "tests/digitize/synthetic_scan.h"

namespace trimscribe {
namespace {

using testing::FrequencyLabels;
using testing::LabelledChart;
using testing::LabelledChartOptions;
using testing::LevelLabels;

TesseractReader& Reader() {
  static TesseractReader reader;
  return reader;
}

// Tesseract, with some readings replaced: a misprinted or misread chart.
class RewritingReader : public LabelReader {
 public:
  explicit RewritingReader(std::map<std::string, std::string> rewrites)
      : rewrites_(std::move(rewrites)) {}
  std::string ReadLine(const GrayImage& image) override {
    const std::string text = Reader().ReadLine(image);
    if (std::getenv("SHOW_READS"))
      std::printf("      read '%s' (%dx%d)\n", text.c_str(), image.Width, image.Height);
    const auto it = rewrites_.find(text);
    return it == rewrites_.end() ? text : it->second;
  }

 private:
  std::map<std::string, std::string> rewrites_;
};

std::string Describe(const FoundAxes& axes) {
  std::string out;
  for (const FoundLabel& label : axes.Labels)
    out += std::string(label.Axis == ChartAxis::Frequency ? "f"
                       : label.Axis == ChartAxis::Level   ? "L"
                                                          : "p") +
           " '" + label.Text + "'" + (label.Used ? "*" : "") + " ";
  return out;
}

TEST(FindAxesOnScan, AgreesWithTheTrueScaleWithinAPixelAtTheCorners) {
  struct Case {
    const char* name;
    LabelledChartOptions options;
  };
  const Case cases[] = {
      {"1k/10k, +/-", {}},
      {"1000/10000", {.Frequencies = FrequencyLabels::Plain}},
      {"superscript powers", {.Frequencies = FrequencyLabels::Powers}},
      {"Hz and dB suffixes",
       {.Frequencies = FrequencyLabels::Hertz, .Levels = LevelLabels::Decibels}},
      {"turned 1.5 degrees", {.Degrees = 1.5}},
      {"zoomed to 10-40 Hz", {.Frequencies = FrequencyLabels::Zoom}},
      {"+4 to -6 dB", {.TopDb = 4, .BottomDb = -6, .LevelStep = 2}},
      {"phase axis on the right", {.PhaseAxis = true}},
      {"labels on the top and right sides", {.FrequenciesOnTop = true, .LevelsOnRight = true}},
      {"small, 900x560", {.Width = 900, .Height = 560, .FontPixels = 14}},
      {"600 dpi, 6000x3600", {.Width = 6000, .Height = 3600, .FontPixels = 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LabelledChart chart(c.options);
    const RgbaImage image = ToRgbaImage(chart.Draw());
    const ChartScan scan = testing::ScanOfLabelledChart(chart, image);
    try {
      const FoundAxes axes = FindAxes(scan, Reader());
      SCOPED_TRACE(Describe(axes));
      const AxisCalibration found(axes.Points);
      double worst = 0;
      for (const double f : {chart.LowHz(), chart.HighHz()})
        for (const double level : {chart.TopDb(), chart.BottomDb()}) {
          const PixelPoint truth = chart.Pixel(f, level);
          const PixelPoint at = found.PixelAt({std::log10(f), level});
          worst = std::max(worst, std::hypot(at.X - truth.X, at.Y - truth.Y));
        }
      EXPECT_LE(worst, 1.0);
      std::printf("    %s: worst corner %.2f px\n", c.name, worst);
      for (const FoundAxis& axis : axes.Axes) {
        if (axis.Axis == ChartAxis::Frequency) {
          EXPECT_EQ(axis.Side, c.options.FrequenciesOnTop ? FrameSide::Top : FrameSide::Bottom);
        } else if (axis.Axis == ChartAxis::Level) {
          EXPECT_EQ(axis.Side, c.options.LevelsOnRight ? FrameSide::Right : FrameSide::Left);
        }
      }
      if (c.options.PhaseAxis) {
        ASSERT_TRUE(axes.Phase) << axes.PhaseRefusal;
        const double degreesPerPixel = 360 / (chart.Bottom() - chart.Top());
        for (const double degrees : {-180.0, 90.0, 180.0})
          EXPECT_NEAR(axes.Phase->DegreesAt(chart.PhasePixel(degrees)), degrees, degreesPerPixel);
      } else {
        EXPECT_FALSE(axes.Phase);
      }
    } catch (const DigitizeError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// matplotlib's right-hand phase axis: its ticks stand between the frame and
// the labels, and a tick beside "90°" is no minus sign.
TEST(FindAxesOnScan, ReadsAPhaseAxisPastItsTicks) {
  const RgbaImage image = LoadChartPixels(std::string(TRIMSCRIBE_SOURCE_DIR) +
                                          "/tests/data/charts/set/axes_phase_matplotlib.png");
  const FoundAxes axes = FindAxes(ScanChart(image), Reader());
  SCOPED_TRACE(Describe(axes));
  ASSERT_TRUE(axes.Phase) << axes.PhaseRefusal;
  // The frame's right side, from the chart's own data-to-pixel map: +180° at
  // its top (y 99.5), -180° at its bottom (y 849.5).
  const double degreesPerPixel = 360 / 750.0;
  EXPECT_NEAR(axes.Phase->DegreesAt({1439.5, 99.5}), 180, degreesPerPixel);
  EXPECT_NEAR(axes.Phase->DegreesAt({1439.5, 474.5}), 0, degreesPerPixel);
  EXPECT_NEAR(axes.Phase->DegreesAt({1439.5, 849.5}), -180, degreesPerPixel);
}

TEST(FindAxesOnScan, RefusesWhenLabelsAndLinesDisagree) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> rewrites;
    const char* message;
  };
  const Case cases[] = {
      // Only two frequency labels left, the second read a decade high.
      {"two labels a decade apart too many",
       {{"20", ""}, {"1k", "10k"}, {"10k", ""}, {"20k", ""}},
       "Cannot find the axes: the frequency labels fit 100\u201310,000 Hz but the grid lines' "
       "decades do not"},
      // Tesseract gives the minus sign as a hyphen.
      {"a level label misread and no others to outvote it",
       {{"+8", ""}, {"+4", ""}, {"-4", ""}, {"-8", ""}, {"-12", ""}, {"0", "2"}},
       "Cannot find the axes: the level labels fit +2 to +12 dB but the grid lines' spacing does "
       "not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LabelledChart chart;
    const RgbaImage image = ToRgbaImage(chart.Draw());
    RewritingReader reader(c.rewrites);
    try {
      const FoundAxes axes = FindAxes(testing::ScanOfLabelledChart(chart, image), reader);
      ADD_FAILURE() << "found " << Describe(axes);
    } catch (const DigitizeError& error) {
      EXPECT_EQ(std::string(error.what()).substr(0, std::string(c.message).size()), c.message)
          << error.what();
      std::printf("    %s: %s\n", c.name, error.what());
    }
  }
}

// A scan that missed the frame's lines and took grid lines inside the plot
// for its sides: the labels there agree with the lines, so the map is right,
// but the plot's extent is not, and a trace within that frame would be taken
// for the whole curve.
TEST(FindAxesOnScan, RefusesAFrameFoundOnGridLinesInsideThePlot) {
  const LabelledChart chart;
  const RgbaImage image = ToRgbaImage(chart.Draw());
  ChartScan scan = testing::ScanOfLabelledChart(chart, image);
  const double low = 50, high = 5000, top = 8, bottom = -8;
  PlotFrame& frame = *scan.Frame;
  frame.Edge.Corners = {chart.Pixel(low, top), chart.Pixel(high, top), chart.Pixel(high, bottom),
                        chart.Pixel(low, bottom)};
  frame.Inside = frame.Edge;
  for (auto& marks : frame.Marks)
    marks.clear();
  for (const double f : chart.GridFrequencies())
    if (f > low && f < high) {
      frame.Marks[static_cast<int>(FrameSide::Bottom)].push_back(
          testing::Mark(chart.Pixel(f, bottom), true));
      frame.Marks[static_cast<int>(FrameSide::Top)].push_back(
          testing::Mark(chart.Pixel(f, top), true));
    }
  for (const double level : chart.GridLevels())
    if (level > bottom && level < top) {
      frame.Marks[static_cast<int>(FrameSide::Left)].push_back(
          testing::Mark(chart.Pixel(low, level), true));
      frame.Marks[static_cast<int>(FrameSide::Right)].push_back(
          testing::Mark(chart.Pixel(high, level), true));
    }
  try {
    const FoundAxes axes = FindAxes(scan, Reader());
    ADD_FAILURE() << "found " << Describe(axes);
  } catch (const DigitizeError& error) {
    EXPECT_NE(std::string(error.what()).find("labels go on past the frame's"), std::string::npos)
        << error.what();
    std::printf("    %s\n", error.what());
  }
}

}  // namespace
}  // namespace trimscribe
