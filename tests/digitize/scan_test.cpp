// The scan stage on small pages drawn here: a frame with grid lines, turned
// or photographed at an angle, found where it was drawn.
#include "digitize/scan.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "render/image_loader.h"

namespace trimscribe {
namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 600;
// The frame on the flat page, and its grid.
constexpr double kLeft = 80, kTop = 40, kRight = 860, kBottom = 520;

// The grid inside the frame, in the painter's pen: nine columns, six rows.
void DrawGridLines(QPainter& painter) {
  for (int i = 1; i < 9; ++i) {
    const double x = kLeft + (kRight - kLeft) * i / 9;
    painter.drawLine(QPointF(x, kTop), QPointF(x, kBottom));
  }
  for (int i = 1; i < 6; ++i) {
    const double y = kTop + (kBottom - kTop) * i / 6;
    painter.drawLine(QPointF(kLeft, y), QPointF(kRight, y));
  }
}

// The flat page's point seen through `view`, in our pixel convention.
PixelPoint Seen(const QTransform& view, double x, double y) {
  const QPointF p = view.map(QPointF(x, y));
  return {p.x() - 0.5, p.y() - 0.5};
}

// `frameWidth` in the page's own pixels; `scale` enlarges the whole page, as
// a scan at a higher resolution does.
QImage DrawPage(const QTransform& view, double scale = 1, double frameWidth = 2) {
  QImage image(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale),
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setTransform(view * QTransform::fromScale(scale, scale));
  painter.setPen(QPen(QColor(170, 170, 170), 1));
  DrawGridLines(painter);
  painter.setPen(QPen(Qt::black, frameWidth));
  painter.drawRect(QRectF(QPointF(kLeft, kTop), QPointF(kRight, kBottom)));
  painter.setPen(QPen(QColor(25, 70, 200), 2));
  painter.drawLine(QPointF(kLeft + 10, 300), QPointF(kRight - 10, 200));
  return image;
}

struct View {
  const char* name;
  QTransform transform;
};

QTransform Turned(double degrees) {
  QTransform turn;
  turn.translate(kWidth / 2.0, kHeight / 2.0);
  turn.rotate(degrees);
  turn.translate(-kWidth / 2.0, -kHeight / 2.0);
  return turn;
}

// A page photographed from below its bottom edge: the top edge farther away
// and shorter.
QTransform Keystoned(double inset) {
  QTransform view;
  const QPolygonF page({{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}});
  const QPolygonF seen(
      {{inset, 20}, {kWidth - inset * 0.8, 30}, {kWidth - 10, kHeight - 5}, {5, kHeight - 15}});
  QTransform::quadToQuad(page, seen, view);
  return view;
}

TEST(ScanChart, FindsTheFrameOfATurnedOrPhotographedPageWithinAPixel) {
  const View views[] = {{"straight", Turned(0)},      {"turned 0.25", Turned(0.25)},
                        {"turned 1", Turned(1)},      {"turned 3", Turned(-3)},
                        {"keystoned", Keystoned(30)}, {"keystoned more", Keystoned(60)}};
  for (const View& view : views) {
    SCOPED_TRACE(view.name);
    const ChartScan scan = ScanChart(ToRgbaImage(DrawPage(view.transform)));
    ASSERT_TRUE(scan.Frame.has_value());
    const PixelPoint truth[4] = {
        Seen(view.transform, kLeft, kTop), Seen(view.transform, kRight, kTop),
        Seen(view.transform, kRight, kBottom), Seen(view.transform, kLeft, kBottom)};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(scan.Frame->Edge.Corners[i].X, truth[i].X, 1.0) << "corner " << i;
      EXPECT_NEAR(scan.Frame->Edge.Corners[i].Y, truth[i].Y, 1.0) << "corner " << i;
      EXPECT_NEAR(scan.Frame->LineWidth[i], 2, 1.01) << "side " << i;
    }
    // The grid lines meet the sides: eight along the top and bottom, five
    // along the left and right.
    const auto grid = [&](FrameSide side) {
      int count = 0;
      for (const SideMark& mark : scan.Frame->Marks[static_cast<std::size_t>(side)])
        count += mark.Grid ? 1 : 0;
      return count;
    };
    EXPECT_EQ(grid(FrameSide::Top), 8);
    EXPECT_EQ(grid(FrameSide::Bottom), 8);
    EXPECT_EQ(grid(FrameSide::Left), 5);
    EXPECT_EQ(grid(FrameSide::Right), 5);
    // And where they were drawn: the axes are read off these places.
    std::vector<PixelPoint> crossings;
    for (int i = 1; i < 9; ++i) {
      const double x = kLeft + (kRight - kLeft) * i / 9;
      crossings.push_back(Seen(view.transform, x, kTop));
      crossings.push_back(Seen(view.transform, x, kBottom));
    }
    for (int i = 1; i < 6; ++i) {
      const double y = kTop + (kBottom - kTop) * i / 6;
      crossings.push_back(Seen(view.transform, kLeft, y));
      crossings.push_back(Seen(view.transform, kRight, y));
    }
    double worst = 0;
    for (const auto& marks : scan.Frame->Marks)
      for (const SideMark& mark : marks) {
        if (!mark.Grid)
          continue;
        double nearest = INFINITY;
        for (const PixelPoint& c : crossings)
          nearest = std::min(nearest, std::hypot(mark.Where.X - c.X, mark.Where.Y - c.Y));
        worst = std::max(worst, nearest);
      }
    EXPECT_LE(worst, 0.3);
  }
  EXPECT_NEAR(ScanChart(ToRgbaImage(DrawPage(Turned(1)))).TurnDegrees, 1, 0.05);
  EXPECT_GT(ScanChart(ToRgbaImage(DrawPage(Keystoned(60)))).KeystoneDegrees, 3);
}

// A 6000 px scan at 600 dpi draws a frame line 10 px across, the grid's
// lines 7 px: the frame is its outer lines still, not the grid's.
TEST(ScanChart, FindsTheThickFrameLinesOfALargeScan) {
  constexpr double kScale = 6000.0 / kWidth;
  const ChartScan scan = ScanChart(ToRgbaImage(DrawPage(Turned(0), kScale, 10 / kScale)));
  ASSERT_TRUE(scan.Frame.has_value());
  const double truth[4][2] = {{kLeft, kTop}, {kRight, kTop}, {kRight, kBottom}, {kLeft, kBottom}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(scan.Frame->Edge.Corners[i].X, truth[i][0] * kScale - 0.5, 1.0) << "corner " << i;
    EXPECT_NEAR(scan.Frame->Edge.Corners[i].Y, truth[i][1] * kScale - 0.5, 1.0) << "corner " << i;
  }
}

// Beyond a photographed page, the table's grain can make long dark streaks
// that lean otherwise; lying beside the frame's side for less than half its
// length, they do not make the side a curve's stretch to be left out.
TEST(ScanChart, KeepsAFrameSideBesideStreaksBeyondThePage) {
  QImage image = DrawPage(Turned(0));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 50, 40), 2));
  for (const double x : {864.0, 875.0, 886.0})
    painter.drawLine(QPointF(x, 290), QPointF(x + 12, 600));
  painter.end();
  const ChartScan scan = ScanChart(ToRgbaImage(image));
  ASSERT_TRUE(scan.Frame.has_value());
  EXPECT_NEAR(scan.Frame->Edge.Corners[1].X, kRight - 0.5, 1.0);
  EXPECT_NEAR(scan.Frame->Edge.Corners[2].X, kRight - 0.5, 1.0);
}

// The page as a scanner out of focus gives it: a Gaussian blur of `sigma`
// pixels, row by row, then column by column.
QImage Blurred(const QImage& page, double sigma) {
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> weights;
  for (int k = -reach; k <= reach; ++k)
    weights.push_back(std::exp(-k * k / (2 * sigma * sigma)));
  double sum = 0;
  for (const double w : weights)
    sum += w;
  QImage image = page.convertToFormat(QImage::Format_RGB32);
  for (const bool rows : {true, false}) {
    const QImage from = image;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        double r = 0, g = 0, b = 0;
        for (int k = -reach; k <= reach; ++k) {
          const int sx = rows ? std::clamp(x + k, 0, image.width() - 1) : x;
          const int sy = rows ? y : std::clamp(y + k, 0, image.height() - 1);
          const QRgb c = from.pixel(sx, sy);
          const double w = weights[static_cast<std::size_t>(k + reach)] / sum;
          r += w * qRed(c);
          g += w * qGreen(c);
          b += w * qBlue(c);
        }
        image.setPixel(x, y,
                       qRgb(static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
                            static_cast<int>(std::lround(b))));
      }
  }
  return image;
}

// A certificate's frame, black and five pixels wide, blurred until its pale
// halo is wider than any crisp line, with the scanner's noise: still the
// frame, not the grid inside it, and the grid lines meet its sides where
// they were drawn, to less than half a pixel.
TEST(ScanChart, FindsTheFrameOfABlurredScanWithinAPixel) {
  const QTransform view = Turned(1);
  QImage page(kWidth, kHeight, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(view);
    painter.setPen(QPen(QColor(150, 150, 150), 2));
    DrawGridLines(painter);
    painter.setPen(QPen(Qt::black, 5));
    painter.drawRect(QRectF(QPointF(kLeft, kTop), QPointF(kRight, kBottom)));
  }
  QImage scanned = Blurred(page, 2.2);
  std::uint32_t state = 12345;
  for (int y = 0; y < scanned.height(); ++y)
    for (int x = 0; x < scanned.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 28) - 8;
      const int v = std::clamp(qRed(scanned.pixel(x, y)) + noise, 0, 255);
      scanned.setPixel(x, y, qRgb(v, v, v));
    }
  const ChartScan scan = ScanChart(ToRgbaImage(scanned));
  ASSERT_TRUE(scan.Frame.has_value());
  const PixelPoint truth[4] = {Seen(view, kLeft, kTop), Seen(view, kRight, kTop),
                               Seen(view, kRight, kBottom), Seen(view, kLeft, kBottom)};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(scan.Frame->Edge.Corners[i].X, truth[i].X, 1.0) << "corner " << i;
    EXPECT_NEAR(scan.Frame->Edge.Corners[i].Y, truth[i].Y, 1.0) << "corner " << i;
  }
  for (const FrameSide side : {FrameSide::Top, FrameSide::Bottom}) {
    const double y = side == FrameSide::Top ? kTop : kBottom;
    for (int i = 1; i < 9; ++i) {
      const PixelPoint drawn = Seen(view, kLeft + (kRight - kLeft) * i / 9, y);
      double nearest = 1e9;
      for (const SideMark& mark : scan.Frame->Marks[static_cast<std::size_t>(side)])
        nearest = std::min(nearest, std::hypot(mark.Where.X - drawn.X, mark.Where.Y - drawn.Y));
      EXPECT_LT(nearest, 0.4) << "grid line " << i << " at side " << static_cast<int>(side);
    }
  }
}

TEST(ScanChart, MakesUnevenPaperWhiteAndSortsTheInks) {
  QImage image = DrawPage(Turned(0.5));
  // A shadow across the page and yellowed paper.
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const double light = 0.6 + 0.4 * x / image.width();
      row[x] = qRgb(static_cast<int>(qRed(row[x]) * light),
                    static_cast<int>(qGreen(row[x]) * light * 0.97),
                    static_cast<int>(qBlue(row[x]) * light * 0.85));
    }
  }
  const ChartScan scan = ScanChart(ToRgbaImage(image));
  // Paper in the dark corner and in the light one is white now.
  for (const auto& [x, y] : {std::pair{20, 580}, std::pair{880, 10}, std::pair{400, 70}}) {
    const Rgba paper = scan.Page.At(x, y);
    EXPECT_GT(paper.R, 235) << x << "," << y;
    EXPECT_GT(paper.B, 235) << x << "," << y;
    EXPECT_EQ(scan.InkAt(x, y), kPaperInk) << x << "," << y;
  }
  ASSERT_TRUE(scan.Frame.has_value());
  // The blue line is an ink of its own, neither grid nor frame.
  const int blue = scan.NearestInk({25, 70, 200});
  ASSERT_GE(blue, 0);
  EXPECT_FALSE(scan.Palette[static_cast<std::size_t>(blue)].Grey);
}

}  // namespace
}  // namespace trimscribe
