// The canvas on an image of device pixel ratio 2, as the chart has on a
// high-density screen (and at fractional ratios of a scaled desktop): every
// rectangle and line exactly where ratio 1 puts it, with the ratio's pixels
// each way, and labels and curves drawn at that resolution, not enlarged.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <random>

#include "editor/editor.h"
#include "render/qt_canvas.h"
#include "tests/support/fake_host.h"

namespace trimscribe {
namespace {

constexpr int kWidth = 746;
constexpr int kHeight = 215;

// Where logical coordinate v begins among the image's pixels.
int Scaled(int v, double ratio) {
  return static_cast<int>(std::floor(v * ratio + 0.5));
}

QImage Blank(int width, int height, double ratio) {
  QImage image(Scaled(width, ratio), Scaled(height, ratio), QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDevicePixelRatio(ratio);
  return image;
}

// Each pixel of `image` as the block of pixels it covers at `ratio`.
QImage Enlarged(const QImage& image, double ratio) {
  QImage large(Scaled(image.width(), ratio), Scaled(image.height(), ratio), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      for (int row = Scaled(y, ratio); row < Scaled(y + 1, ratio); ++row) {
        for (int column = Scaled(x, ratio); column < Scaled(x + 1, ratio); ++column)
          large.setPixel(column, row, image.pixel(x, y));
      }
    }
  }
  return large;
}

int DifferingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x)
      count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

// Rectangles and level and upright lines of random colours, partly outside.
void DrawShapes(Canvas& canvas, std::uint32_t seed, int width, int height) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> x(-20, width + 20);
  std::uniform_int_distribution<int> y(-20, height + 20);
  std::uniform_int_distribution<std::uint32_t> color(0, 0xFFFFFF);
  for (int step = 0; step < 60; ++step) {
    canvas.SetPenWidth(1);
    canvas.SetPenColor(color(random));
    canvas.SetBrushColor(color(random));
    const int x0 = x(random);
    const int y0 = y(random);
    switch (random() % 3) {
      case 0:
        canvas.Line(x0, y0, x(random), y0);
        break;
      case 1:
        canvas.Line(x0, y0, x0, y(random));
        break;
      default:
        canvas.FillRect(x0, y0, x(random), y(random));
    }
  }
}

TEST(QtCanvasAtRatioTwo, RectanglesAndLinesCoverTheirLogicalPixelsExactly) {
  // Fractional ratios, as from a desktop scaled by 150 %, and larger ones too.
  for (const double ratio : {2.0, 1.5, 1.25, 3.0}) {
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
      QImage single = Blank(90, 60, 1);
      QImage scaled = Blank(90, 60, ratio);
      for (QImage* image : {&single, &scaled}) {
        QtCanvas canvas(*image);
        DrawShapes(canvas, seed, 90, 60);
      }
      EXPECT_EQ(scaled.devicePixelRatio(), ratio);
      scaled.setDevicePixelRatio(1);
      ASSERT_EQ(DifferingPixels(scaled, Enlarged(single, ratio)), 0)
          << "ratio " << ratio << " seed " << seed;
    }
  }
}

TEST(QtCanvasAtRatioTwo, TextWidthsAndHeightsStayLogical) {
  QImage single = Blank(10, 10, 1);
  QImage twice = Blank(10, 10, 2);
  QtCanvas one(single);
  QtCanvas two(twice);
  EXPECT_EQ(two.CharacterHeight(), 11);
  for (const char* text : {"20k", "-180\xC2\xB0", " 0 "})
    EXPECT_EQ(two.TextWidth(text), one.TextWidth(text)) << text;
}

// The whole chart with a curve, at ratio 1 and at `ratio`.
struct Charts {
  explicit Charts(double ratio = 2) : ratio(ratio), scaled(Blank(kWidth, kHeight, ratio)) {
    testing::EditorFixture f;
    f.host[Field::Edit3] = "1000";
    f.host[Field::Edit4] = "3";
    f.host[Field::Edit5] = "45";
    f.editor.Add();
    for (QImage* image : {&single, &scaled}) {
      QtCanvas canvas(*image);
      f.editor.PaintChart(canvas, kWidth, kHeight);
    }
    scaled.setDevicePixelRatio(1);
  }
  double ratio;
  QImage single = Blank(kWidth, kHeight, 1);
  QImage scaled;
};

constexpr QRgb kGrid = 0xFF808080;
constexpr QRgb kLabel = 0xFFFF0000;

TEST(QtCanvasAtRatioTwo, ChartGridColumnsSitOnTheirScaledColumns) {
  for (const double ratio : {2.0, 1.5}) {
    const Charts charts(ratio);
    // Row 30 lies between labels and above the curve.
    int columns = 0;
    for (int x = 0; x < kWidth; ++x) {
      const bool grid = charts.single.pixel(x, 30) == kGrid;
      columns += grid;
      for (int column = Scaled(x, ratio); column < Scaled(x + 1, ratio); ++column) {
        for (int row = Scaled(30, ratio); row < Scaled(31, ratio); ++row) {
          EXPECT_EQ(charts.scaled.pixel(column, row) == kGrid, grid)
              << "ratio " << ratio << ": " << column << "," << row;
        }
      }
    }
    EXPECT_GE(columns, 20);
  }
}

// Whether a label pixel lies within `reach` pixels of one in `image`.
bool LabelNear(const QImage& image, int x, int y, int reach) {
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint p(x + dx, y + dy);
      if (image.valid(p) && image.pixel(p) == kLabel)
        return true;
    }
  }
  return false;
}

TEST(QtCanvasAtRatioTwo, LabelGlyphsSitWhereTheyDoAtRatioOneDrawnAtFullResolution) {
  const Charts charts;
  // Every glyph pixel at ratio 2 lies on or next to the enlarged glyph of
  // ratio 1, and every glyph pixel of ratio 1 is still inked around its
  // place: the edges are where they were. The larger size is hinted on its
  // own, so a few pixels (a degree sign's ring, a stem) may sit one logical
  // pixel further out, never two.
  int ink = 0;
  int offByOne = 0;
  for (int y = 0; y < charts.scaled.height(); ++y) {
    for (int x = 0; x < charts.scaled.width(); ++x) {
      if (charts.scaled.pixel(x, y) != kLabel)
        continue;
      ++ink;
      offByOne += !LabelNear(charts.single, x / 2, y / 2, 1);
      EXPECT_TRUE(LabelNear(charts.single, x / 2, y / 2, 2)) << x << "," << y;
    }
  }
  int singleInk = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (charts.single.pixel(x, y) != kLabel)
        continue;
      ++singleInk;
      offByOne += !LabelNear(charts.scaled, 2 * x, 2 * y, 2);
      EXPECT_TRUE(LabelNear(charts.scaled, 2 * x, 2 * y, 4)) << x << "," << y;
    }
  }
  EXPECT_LT(offByOne, (ink + singleInk) / 100);
  ASSERT_GT(ink, 1000);
  // Not the ratio-1 glyphs enlarged: those would be made of 2 x 2 blocks.
  const QImage enlarged = Enlarged(charts.single, 2);
  int different = 0;
  for (int y = 0; y < charts.scaled.height(); ++y) {
    for (int x = 0; x < charts.scaled.width(); ++x) {
      different += (charts.scaled.pixel(x, y) == kLabel) != (enlarged.pixel(x, y) == kLabel);
    }
  }
  EXPECT_GT(different, ink / 10);
}

TEST(QtCanvasAtRatioTwo, CurvesAreStrokedAtFullResolution) {
  const Charts charts;
  // The rising curve: at ratio 1 a two-pixel band, at ratio 2 a four-pixel
  // one on the same logical course, finer than enlarged steps.
  constexpr QRgb kMagnitude = 0xFFFFFF00;
  int single = 0;
  int twice = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      single += charts.single.pixel(x, y) == kMagnitude;
  }
  for (int y = 0; y < charts.scaled.height(); ++y) {
    for (int x = 0; x < charts.scaled.width(); ++x) {
      if (charts.scaled.pixel(x, y) != kMagnitude)
        continue;
      ++twice;
      // Within a pixel of the ratio-1 curve.
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const QPoint p(x / 2 + dx, y / 2 + dy);
          near = charts.single.valid(p) && charts.single.pixel(p) == kMagnitude;
        }
      }
      EXPECT_TRUE(near) << x << "," << y;
    }
  }
  ASSERT_GT(single, 1000);
  EXPECT_NEAR(twice, 4 * single, single);
  EXPECT_GT(DifferingPixels(charts.scaled, Enlarged(charts.single, 2)), 0);
}

}  // namespace
}  // namespace trimscribe
