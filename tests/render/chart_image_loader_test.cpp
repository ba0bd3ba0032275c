// Reading curves off chart images the tests draw and encode themselves, and
// the image files the digitizer refuses.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "digitize/digitize_error.h"
#include "digitize/tracer.h"
#include "model/grid.h"
#include "model/interpolation.h"
#include "model/units.h"
#include "render/image_loader.h"
#include "tests/support/drawn_chart.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::ChartCurve;
using testing::ChartOptions;
using testing::DrawnChart;
using testing::TempFolder;

// A quality of -1 leaves the choice to the format's own default. The assertion needs a function
// that returns void, and it leaves only Save: the calling test goes on to its next statement.
void Save(const QImage& image, const std::string& path, const char* format, int quality = -1) {
  QImageWriter writer(QString::fromStdString(path), format);
  writer.setQuality(quality);
  ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

// Binary mode keeps newline bytes as they are. Opening the stream empties an existing file, so one
// path can serve several cases, and the stream closes on return, so the bytes are on disk before
// the loader opens the file.
void WriteBytes(const std::string& path, const QByteArray& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.constData(), bytes.size());
}

TEST(ChartImage, TracesDrawnChartsWithinTheirAccuracy) {
  struct Case {
    const char* name;
    ChartOptions options;
    const char* format;
    int quality;
    bool findColor;  // as the batch tool does without --color
    double limitDb;
  };
  // The three clean PNG cases must stay within 0.2 dB. Cases that compress, dirty, turn or
  // interrupt the curve get 0.4 dB.
  const Case cases[] = {
      {"clean PNG", {}, "png", -1, true, 0.2},
      {"clean PNG, 2 px curve", {.CurveWidth = 2}, "png", -1, false, 0.2},
      {"clean PNG, 4 px curve", {.CurveWidth = 4}, "png", -1, false, 0.2},
      {"JPEG at quality 60", {}, "jpg", 60, true, 0.4},
      {"noise", {.Noise = 24}, "png", -1, false, 0.4},
      {"turned 1.5 degrees", {.Degrees = 1.5}, "png", -1, false, 0.4},
      {"dashed", {.Dashed = true}, "png", -1, false, 0.4},
      {"all at once", {.Dashed = true, .Degrees = -1.5, .Noise = 16}, "jpg", 60, false, 0.4},
  };
  const TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawnChart chart(c.options);
    const std::string path = folder / (std::string("chart.") + c.format);
    Save(chart.Draw(), path, c.format, c.quality);
    const RgbaImage image = ToRgbaImage(LoadChartImage(path));
    // The calibration below uses pixel positions from the drawing, which fit only if the decoded
    // image has kept its size. A wrong size ends the test here instead of showing up as a level
    // error.
    ASSERT_EQ(image.Width, 2000);
    ASSERT_EQ(image.Height, 1200);

    Rgb color = testing::kCurveInk;
    if (c.findColor) {
      const auto found = FindCurveColor(image);
      ASSERT_TRUE(found);
      // The distance is squared, so the bound is too: 40 * 40 = 1600. The colour found need not be
      // the exact ink, because anti-aliasing and JPEG shift it. It then replaces the known ink in
      // the trace, so the case tests both steps together.
      EXPECT_LT(DistanceSquared(*found, testing::kCurveInk), 40 * 40) << HexColor(*found);
      color = *found;
    }
    const AxisCalibration calibration(chart.References());
    const auto trace = TraceCurve(ScanChart(image), calibration,
                                  {color, kDefaultTolerance, std::nullopt, {}, true});
    // The checks below read front() and back(), which an empty trace does not have.
    ASSERT_GE(trace.size(), 2u);
    // The whole curve, end to end, and no further.
    EXPECT_NEAR(std::log10(trace.front().Frequency), std::log10(25.0), 0.01);
    // The tolerance is a ratio, not a number of hertz: 0.01 in log10 is about 2.3 %. The start may
    // lie between about 24.4 and 25.6 Hz, the end between about 17590 and 18420 Hz.
    EXPECT_NEAR(std::log10(trace.back().Frequency), std::log10(18000.0), 0.01);

    std::vector<LevelPoint> points;
    for (const TracePoint& point : trace)
      points.push_back({point.Frequency, point.Level, 0});
    // The trace is resampled onto the grid, so the comparison happens at the grid's frequencies
    // and not at those the tracer happened to pick. The grid holds magnitudes, which are converted
    // back to dB before the drawn curve's level is subtracted.
    const auto grid = CurveOnGrid(points, 48000, false);
    double worst = 0;
    double worstAt = 0;
    for (const GraphPoint& point : grid) {
      // Outside the traced range the grid holds values with no traced ink behind them, so they say
      // nothing about accuracy.
      if (point.Frequency < trace.front().Frequency || point.Frequency > trace.back().Frequency)
        continue;
      const double error = std::abs(DbFromMagnitude(point.Magnitude) - ChartCurve(point.Frequency));
      if (error > worst) {
        worst = error;
        worstAt = point.Frequency;
      }
    }
    EXPECT_LE(worst, c.limitDb) << "at " << worstAt << " Hz";
    // The property goes into the test report even when the case passes, so a slow loss of accuracy
    // can be seen before it reaches the limit. The case name in the key keeps one case from
    // replacing another's value.
    RecordProperty(std::string(c.name) + " worst dB", std::to_string(worst));
  }
}

TEST(ChartImage, AppliesTheOrientationTagAndReadsEveryPixelFormat) {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      image.setPixel(x, y, qRgb(255, 0, 0));
  const TempFolder folder;
  const std::string path = folder / "turned.jpg";
  QImageWriter writer(QString::fromStdString(path), "jpeg");
  // The writer stores the pixels unturned and records the rotation as a tag, so the size and
  // corner checks below pass only if the loader applies it.
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  writer.setQuality(100);
  ASSERT_TRUE(writer.write(image));
  const RgbaImage turned = ToRgbaImage(LoadChartImage(path));
  // Turned a quarter clockwise: 20 wide, 40 high, the red corner top right.
  ASSERT_EQ(turned.Width, 20);
  ASSERT_EQ(turned.Height, 40);
  // A quarter turn clockwise takes (x, y) to (19 - y, x). Pixel (15, 5) therefore comes from (5,
  // 4), inside the red square, and (5, 5) from (5, 14), which is white. The checks are bounds
  // because JPEG does not keep exact values.
  EXPECT_GT(turned.At(15, 5).R, 200);
  EXPECT_LT(turned.At(15, 5).G, 80);
  EXPECT_GT(turned.At(5, 5).G, 200);

  for (const QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_Indexed8,
                                      QImage::Format_Mono, QImage::Format_ARGB32_Premultiplied}) {
    SCOPED_TRACE(format);
    QImage source = image.convertToFormat(format);
    const RgbaImage pixels = ToRgbaImage(source);
    EXPECT_EQ(pixels.Width, 40);
    EXPECT_EQ(pixels.At(25, 15), (Rgba{255, 255, 255, 255}));
    // Formats that keep colour give red a green value of 0, but the grey ones turn red into a
    // shade, so the check asks only for something clearly darker than white.
    EXPECT_LT(pixels.At(5, 5).G, 160);
  }
}

// The pixels handed to the digitizer are the toolkit's own conversion to
// RGBA, whichever way they are taken from the decoded image.
TEST(ChartImage, PixelsAreTheToolkitsRgbaInEveryFormat) {
  // The odd width matters: QImage pads rows to four bytes, so 37 RGB888 pixels take 111 bytes in a
  // row of 112, and 37 grey ones take 37 in 40. Code that assumed packed rows would drift further
  // with each row.
  QImage image(37, 23, QImage::Format_ARGB32);
  std::uint32_t seed = 12345;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The fixed seed gives the same noise on every run, and unsigned arithmetic wraps by
      // definition. All 32 bits go into the pixel, so alpha varies as well as colour.
      seed = seed * 1664525u + 1013904223u;
      image.setPixel(x, y, seed);
    }
  }
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGBA8888, QImage::Format_RGB888, QImage::Format_Grayscale8,
        QImage::Format_Indexed8, QImage::Format_RGBX8888}) {
    SCOPED_TRACE(format);
    const QImage source = image.convertToFormat(format);
    const QImage expected = source.convertToFormat(QImage::Format_RGBA8888);
    const RgbaImage pixels = ToRgbaImage(source);
    ASSERT_EQ(pixels.Width, expected.width());
    ASSERT_EQ(pixels.Height, expected.height());
    for (int y = 0; y < expected.height(); ++y) {
      // Rows are compared one at a time through constScanLine, which finds each row's start
      // whatever the padding. The size assertions above keep both pointers in bounds.
      ASSERT_EQ(std::memcmp(&pixels.At(0, y), expected.constScanLine(y),
                            static_cast<std::size_t>(expected.width()) * sizeof(Rgba)),
                0)
          << "row " << y;
    }
  }
}

// The batch tool's way in, straight into the digitizer's buffer, gives the
// same pixels and the same refusals as the window's.
TEST(ChartImage, PixelsLoadedDirectlyAreThoseOfTheImage) {
  const TempFolder folder;
  QImage chart = DrawnChart({.Width = 300, .Height = 180}).Draw();
  QImage seeThrough = chart.convertToFormat(QImage::Format_ARGB32);
  // Part of row 7 gets an alpha of 90, so the two routes must also agree on pixels that are not
  // opaque.
  for (int x = 0; x < 100; ++x)
    seeThrough.setPixel(x, 7, qRgba(10, 200, 30, 90));
  struct Case {
    const char* name;
    QImage image;
    const char* format;
    int quality;
  };
  for (const Case& c : {
           Case{"rgb.png", chart, "png", -1},
           Case{"alpha.png", seeThrough, "png", -1},
           Case{"grey.png", chart.convertToFormat(QImage::Format_Grayscale8), "png", -1},
           Case{"palette.png", chart.convertToFormat(QImage::Format_Indexed8), "png", -1},
           Case{"wide.png", chart.convertToFormat(QImage::Format_RGBA64), "png", -1},
           Case{"colour.jpg", chart, "jpeg", 90},
           Case{"grey.jpg", chart.convertToFormat(QImage::Format_Grayscale8), "jpeg", 90},
           Case{"chart.bmp", chart, "bmp", -1},
           Case{"chart.tif", seeThrough, "tiff", -1},
       }) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    ASSERT_TRUE(c.image.save(QString::fromStdString(path), c.format, c.quality));
    const RgbaImage direct = LoadChartPixels(path);
    const RgbaImage through = ToRgbaImage(LoadChartImage(path));
    // Sizes are compared apart from the pixels, because 300 x 180 and 180 x 300 hold equally many
    // and a buffer alone would not tell them apart.
    EXPECT_EQ(direct.Width, through.Width);
    EXPECT_EQ(direct.Height, through.Height);
    EXPECT_TRUE(direct.Pixels == through.Pixels);
  }
  // A turned JPEG, and files drawn by another program.
  for (const std::string& path : {std::string(TRIMSCRIBE_TEST_DATA "/images/chart.gif"),
                                  std::string(TRIMSCRIBE_TEST_DATA "/images/chart.svg")}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(LoadChartPixels(path).Pixels == ToRgbaImage(LoadChartImage(path)).Pixels);
  }
  const std::string turned = folder / "turned.jpg";
  QImageWriter writer(QString::fromStdString(turned), "jpeg");
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(chart));
  const RgbaImage direct = LoadChartPixels(turned);
  // The chart is 300 x 180, so a width of 180 shows that the direct route applies the tag too, not
  // merely that both routes agree.
  EXPECT_EQ(direct.Width, 180);
  EXPECT_TRUE(direct.Pixels == ToRgbaImage(LoadChartImage(turned)).Pixels);
  // Cut short: the same refusal.
  QFile whole(QString::fromStdString(folder / "rgb.png"));
  // This reads the rgb.png that the loop above wrote, so it must run after that loop and in the
  // same folder.
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  const std::string cut = folder / "cut.png";
  {
    QFile out(QString::fromStdString(cut));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The first half keeps the PNG header, so the file is still recognised and the refusal comes
    // from the missing data. The enclosing block closes the file before it is loaded.
    out.write(bytes.left(bytes.size() / 2));
  }
  // Stays empty if nothing is thrown, which then fails the comparison below.
  std::string refused;
  try {
    LoadChartPixels(cut);
  } catch (const DigitizeError& error) {
    refused = error.what();
  }
  EXPECT_EQ(refused, "Cannot read " + cut + ": the image is damaged or truncated.");
}

TEST(ChartImage, RefusesFilesThatAreNoWholeImage) {
  QImage chart = DrawnChart({.Width = 400, .Height = 240}).Draw();
  QByteArray png;
  QByteArray jpeg;
  {
    QBuffer buffer(&png);
    chart.save(&buffer, "png");
    QBuffer jpegBuffer(&jpeg);
    chart.save(&jpegBuffer, "jpg", 80);
  }
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;  // after the file's path
  };
  // The unsupported bytes need an explicit length, since a plain literal would end at its first
  // zero byte and become the empty case. The literal is split after \x18 because the f that
  // follows would otherwise be read as another hex digit. The last case claims 12000 * 9000 = 108
  // million pixels.
  const Case cases[] = {
      {"empty", {}, " is empty: it holds no image."},
      {"text", "frequency level\n20 0\n",
       " is not an image in a format this editor reads (PNG, JPEG, BMP, TIFF, WebP, GIF and "
       "others)."},
      {"unsupported",
       QByteArray("\x00\x00\x00\x18"
                  "ftypheic\x00\x00\x00\x00mif1heic",
                  24),
       " is not an image in a format this editor reads (PNG, JPEG, BMP, TIFF, WebP, GIF and "
       "others)."},
      {"truncated PNG", png.left(png.size() / 2), ": the image is damaged or truncated."},
      {"truncated JPEG", jpeg.left(jpeg.size() / 2), ": the image is damaged or truncated."},
      {"over the size limit", testing::PngClaimingSize(12000, 9000),
       " is 12000 x 9000 pixels, over the limit of 100 megapixels: scale it down first."},
  };
  const TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name has no extension, so the loader has only the content to judge the format by.
    const std::string path = folder / "image";
    WriteBytes(path, c.bytes);
    try {
      LoadChartImage(path);
      // Without this line a file that loads would pass the case unnoticed.
      ADD_FAILURE() << "loaded";
    } catch (const DigitizeError& error) {
      const std::string message = error.what();
      // Damaged files start "Cannot read PATH"; the rest start with the path.
      EXPECT_NE(message.find(path), std::string::npos) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
  try {
    LoadChartImage(folder / "missing.png");
    ADD_FAILURE() << "loaded";
  } catch (const DigitizeError& error) {
    // One side is a std::string, so this compares the text and not two pointers.
    EXPECT_EQ(error.what(),
              "Cannot open " + (folder / "missing.png") + ": the file does not exist.");
  }
}

}  // namespace
}  // namespace trimscribe
