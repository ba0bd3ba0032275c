// Finding the axes of charts drawn by the tests and by other plotting
// programs, with the labels read by Tesseract: the scale found must agree
// with the chart's true one within a pixel at the plot's corners.
#include <gtest/gtest.h>

#include <QImageWriter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "digitize/axes_finder.h"
#include "digitize/digitize_error.h"
#include "digitize/tesseract_reader.h"
#include "digitize/tracer.h"
#include "model/interpolation.h"
#include "model/units.h"
#include "render/image_loader.h"
#include "tests/digitize/labelled_chart.h"
#include "tests/support/drawn_chart.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::DrawnChart;
using testing::FrequencyLabels;
using testing::LabelledChart;
using testing::LabelledChartOptions;
using testing::LevelLabels;
using testing::TempFolder;

// The reader is built at the first call and then shared by the tests here. The test of missing
// language data builds its own instead, because this one may already be running with the real
// data.
TesseractReader& Reader() {
  static TesseractReader reader;
  return reader;
}

// Goes into SCOPED_TRACE, so a failure shows which labels the scale rests on: a star marks a label
// the fit used, as in "f '1k'* L '+4' turn 1.5". Every label not on the frequency axis gets an L.
std::string Describe(const FoundAxes& axes) {
  std::ostringstream out;
  for (const FoundLabel& label : axes.Labels)
    out << (label.Axis == ChartAxis::Frequency ? "f" : "L") << " '" << label.Text << "'"
        << (label.Used ? "*" : "") << " ";
  out << "turn " << axes.Degrees;
  return out.str();
}

// The image goes through a file and back, so that JPEG losses and the image loader are part of
// what is tested. The file's name depends on the format alone: a later case with the same format
// and folder overwrites it, which is fine because the pixels are already loaded.
RgbaImage Encode(const QImage& image, const char* format, const TempFolder& folder) {
  const std::string path = folder / (std::string("chart.") + format);
  QImageWriter writer(QString::fromStdString(path), format);
  // The std::string makes this compare the text and not two pointers. A quality of -1 leaves the
  // choice to Qt's writer.
  writer.setQuality(format == std::string("jpg") ? 75 : -1);
  EXPECT_TRUE(writer.write(image));
  return ToRgbaImage(LoadChartImage(path));
}

// Where the found scale puts each of the true corners, against where they are.
void ExpectCornersWithin(const FoundAxes& axes, const std::vector<ReferencePoint>& truth,
                         double pixels) {
  // Needs at least three points not in a row; with fewer the constructor throws DigitizeError,
  // which the callers' catch turns into a failure of that case.
  const AxisCalibration found(axes.Points);
  double worst = 0;
  for (const ReferencePoint& corner : truth) {
    // The calibration's frequency axis runs in decades, so the corner's frequency goes in as its
    // logarithm: 20000 Hz as 4.301. Levels go in as plain dB.
    const PixelPoint at = found.PixelAt({std::log10(corner.Frequency), corner.Level});
    worst = std::max(worst, std::hypot(at.X - corner.X, at.Y - corner.Y));
    EXPECT_LE(std::hypot(at.X - corner.X, at.Y - corner.Y), pixels)
        << corner.Frequency << " Hz, " << corner.Level << " dB: found (" << at.X << ", " << at.Y
        << "), true (" << corner.X << ", " << corner.Y << ")";
  }
  // Printed for passing cases too, so that a drift towards the limit shows before a test fails.
  std::printf("    worst corner %.2f px, turn %.3f degrees\n", worst, axes.Degrees);
}

TEST(FindAxes, AgreesWithDrawnChartsWithinAPixel) {
  struct Case {
    const char* name;
    LabelledChartOptions options;
    const char* format;
  };
  // Options left out keep their defaults. No case changes the chart's range, so the same four
  // corners, 20 Hz to 20 kHz by ±12 dB, serve for all of them.
  const Case cases[] = {
      {"1k/10k, +4/-4", {}, "png"},
      {"1000/10000", {.Frequencies = FrequencyLabels::Plain}, "png"},
      {"superscript powers", {.Frequencies = FrequencyLabels::Powers}, "png"},
      {"Hz and dB suffixes",
       {.Frequencies = FrequencyLabels::Hertz, .Levels = LevelLabels::Decibels},
       "png"},
      {"turned 1.5 degrees", {.Degrees = 1.5}, "png"},
      {"turned -1.5 degrees, dB", {.Levels = LevelLabels::Decibels, .Degrees = -1.5}, "png"},
      {"JPEG", {}, "jpg"},
      {"2400x1500", {.Width = 2400, .Height = 1500, .FontPixels = 28}, "png"},
      {"small, 900x560", {.Width = 900, .Height = 560, .FontPixels = 14}, "png"},
  };
  const TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LabelledChart chart(c.options);
    const RgbaImage image = Encode(chart.Draw(), c.format, folder);
    try {
      const FoundAxes axes = FindAxes(image, Reader());
      SCOPED_TRACE(Describe(axes));
      EXPECT_GE(axes.Points.size(), 3u);
      ExpectCornersWithin(axes,
                          {chart.Reference(20, 12), chart.Reference(20000, 12),
                           chart.Reference(20, -12), chart.Reference(20000, -12)},
                          1.0);
    } catch (const DigitizeError& error) {
      // Caught inside the loop, so a chart that is refused fails its own case and the others still
      // run.
      ADD_FAILURE() << error.what();
    }
  }
}

// The worst difference, in dB, between the curve traced off a chart with a
// calibration and the curve the chart prints.
double WorstError(const RgbaImage& image, const AxisCalibration& calibration) {
  // The curve is picked out by its ink colour, and the calibration turns its pixels into frequency
  // and level. Since only the calibration differs between two calls on one image, so does the
  // error they return.
  const auto trace = TraceCurve(ScanChart(image), calibration,
                                {testing::kCurveInk, kDefaultTolerance, {}, {}, true});
  std::vector<LevelPoint> points;
  for (const TracePoint& point : trace)
    points.push_back({point.Frequency, point.Level, 0});
  double worst = 0;
  // Grid points beyond the trace's two ends are left out, as nothing was read there to compare.
  // This relies on the trace running from its lowest frequency to its highest.
  for (const GraphPoint& point : CurveOnGrid(points, 48000, false))
    if (point.Frequency >= trace.front().Frequency && point.Frequency <= trace.back().Frequency)
      worst = std::max(
          worst, std::abs(DbFromMagnitude(point.Magnitude) - testing::ChartCurve(point.Frequency)));
  return worst;
}

// The digitizer's own test charts, read with the axes found and with the
// points a user would click: both within the digitizer's accuracy.
TEST(FindAxes, TracesTheDigitizersChartsAsWellAsHandGivenPoints) {
  struct Case {
    const char* name;
    testing::ChartOptions options;
    const char* format;
    double limitDb;
  };
  // The clean drawing must be read to 0.2 dB; turning or JPEG compression doubles the allowance.
  const Case cases[] = {
      {"clean PNG", {}, "png", 0.2},
      {"turned 1.5 degrees", {.Degrees = 1.5}, "png", 0.4},
      {"JPEG", {}, "jpg", 0.4},
  };
  const TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawnChart chart(c.options);
    const RgbaImage image = Encode(chart.Draw(), c.format, folder);
    try {
      const FoundAxes axes = FindAxes(image, Reader());
      SCOPED_TRACE(Describe(axes));
      ExpectCornersWithin(axes,
                          {chart.Reference(20, 15), chart.Reference(20000, 15),
                           chart.Reference(20, -15), chart.Reference(20000, -15)},
                          1.0);
      // The hand-given points are checked as a yardstick: if this line fails as well, the trouble
      // lies in the tracing and not in the axes found.
      EXPECT_LE(WorstError(image, AxisCalibration(chart.References())), c.limitDb);
      EXPECT_LE(WorstError(image, AxisCalibration(axes.Points)), c.limitDb);
    } catch (const DigitizeError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// The true corners of a fixture chart: "frequency level x y" a line.
std::vector<ReferencePoint> TrueCorners(const std::string& path) {
  // A file that cannot be opened gives an empty list, and a last line cut short is dropped whole,
  // so callers must check the count.
  std::ifstream in(path);
  std::vector<ReferencePoint> corners;
  ReferencePoint corner;
  while (in >> corner.Frequency >> corner.Level >> corner.X >> corner.Y)
    corners.push_back(corner);
  return corners;
}

// The macro has to be a string literal, since it is joined to the path after it at compile time.
const std::string kFixtures = TRIMSCRIBE_SOURCE_DIR "/tests/data/axes/";

TEST(FindAxes, AgreesWithOtherProgramsChartsWithinAPixel) {
  for (const char* name : {"gnuplot_chart", "matplotlib_powers", "matplotlib_named"}) {
    SCOPED_TRACE(name);
    const RgbaImage image = ToRgbaImage(LoadChartImage(kFixtures + name + ".png"));
    const auto truth = TrueCorners(kFixtures + name + ".txt");
    // Without this a missing or empty corner file would pass unnoticed, because
    // ExpectCornersWithin checks nothing when given no corners.
    ASSERT_EQ(truth.size(), 4u);
    try {
      const FoundAxes axes = FindAxes(image, Reader());
      SCOPED_TRACE(Describe(axes));
      ExpectCornersWithin(axes, truth, 1.0);
    } catch (const DigitizeError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

TEST(FindAxes, RefusesChartsItCannotStandBehind) {
  struct Case {
    const char* name;
    std::optional<LabelledChartOptions> drawn;  // else the fixture named
    const char* fixture;
    const char* message;
  };
  // Each case sets either the drawn options or the fixture's name. The linear axis comes from two
  // sources, the tests' own drawing and matplotlib, and both must be refused in the same words.
  const Case cases[] = {
      {"linear frequency axis", LabelledChartOptions{.LinearFrequency = true}, nullptr,
       "Cannot find the axes: linear frequency axis; only a chart with a logarithmic frequency "
       "axis can be read."},
      {"matplotlib's linear frequency axis", std::nullopt, "matplotlib_linear",
       "Cannot find the axes: linear frequency axis; only a chart with a logarithmic frequency "
       "axis can be read."},
      {"no labels",
       LabelledChartOptions{.Frequencies = FrequencyLabels::None, .Levels = LevelLabels::None},
       nullptr, "Cannot find the axes: no readable labels on either axis."},
      {"frequency labels only", LabelledChartOptions{.Levels = LevelLabels::None}, nullptr,
       "Cannot find the axes: labels on one axis only; the level axis has no readable labels."},
      {"level labels only", LabelledChartOptions{.Frequencies = FrequencyLabels::None}, nullptr,
       "Cannot find the axes: labels on one axis only; the frequency axis has no readable "
       "labels."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the chosen branch is evaluated, which matters because the fixture is null for a drawn
    // chart.
    const RgbaImage image = c.drawn ? ToRgbaImage(LabelledChart(*c.drawn).Draw())
                                    : ToRgbaImage(LoadChartImage(kFixtures + c.fixture + ".png"));
    try {
      const FoundAxes axes = FindAxes(image, Reader());
      // Reaching this line means a scale was returned where a refusal was due; the labels read
      // show what it was built on.
      ADD_FAILURE() << "found " << Describe(axes);
    } catch (const DigitizeError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(TesseractReader, SaysWhichLanguageFileIsMissing) {
  const TempFolder folder;
  const char* before = std::getenv("TESSDATA_PREFIX");
  // Copied before setenv, which may invalidate the pointer getenv returned. From then on that
  // pointer is only tested for null, to tell a variable that was unset from one set to an empty
  // string.
  const std::string saved = before ? before : "";
  // Points Tesseract at a folder without eng.traineddata. The variable belongs to the whole
  // process, so it has to be put back below or readers built by later tests would fail too.
  setenv("TESSDATA_PREFIX", folder.path().c_str(), 1);
  try {
    TesseractReader reader;
    ADD_FAILURE() << "started without language data";
  } catch (const DigitizeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The text recognition's English language data (" + (folder / "eng.traineddata") +
                  ") is missing: install the package tesseract-ocr-eng.");
  }
  if (before)
    setenv("TESSDATA_PREFIX", saved.c_str(), 1);
  else
    unsetenv("TESSDATA_PREFIX");
}

TEST(FindAxes, RefusesAPageWithoutAFrame) {
  RgbaImage blank(400, 300);
  // Only the kind of error is checked here, not its wording, unlike the refusals above.
  EXPECT_THROW(FindAxes(blank, Reader()), DigitizeError);
}

}  // namespace
}  // namespace trimscribe
