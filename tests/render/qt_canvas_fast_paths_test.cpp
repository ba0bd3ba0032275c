// The canvas writes rectangles, level and frequency lines and kept text boxes
// straight into the pixels and rasterises wide curves itself. These tests
// hold it against plain QPainter drawing: the same pixels for everything but
// wide curves, and for those the exact two-pixel band, which may differ from
// Qt's fixed-point stroker only where a pixel centre lies a hair from the
// band's edge.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "render/qt_canvas.h"
#include "tests/support/fake_host.h"

namespace trimscribe {
namespace {

// The canvas as plain QPainter calls, the way it drew before the fast paths:
// the reference every fast path must match.
class PainterCanvas : public Canvas {
 public:
  // The flat cap matters: with it a one-pixel line leaves out its end point, the rule the canvas
  // keeps. The default font has to be set here, because DrawScript draws text without ever
  // choosing a font.
  explicit PainterCanvas(QImage& image) : painter_(&image), image_(image) {
    pen_.setCapStyle(Qt::FlatCap);
    pen_.setJoinStyle(Qt::RoundJoin);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setPen(pen_);
    SetFont("Arial", 8);
  }

  void SetPenColor(std::uint32_t color) override {
    pen_.setColor(QtCanvas::ToQColor(color));
    // QPainter keeps its own copy of the pen, so every setter that changes pen_ has to hand it
    // over again.
    painter_.setPen(pen_);
  }
  void SetPenWidth(int width) override {
    pen_.setWidth(width);
    painter_.setPen(pen_);
  }
  void SetPenDashed(bool dashed) override {
    pen_.setStyle(dashed ? Qt::DashLine : Qt::SolidLine);
    painter_.setPen(pen_);
  }
  void SetBrushColor(std::uint32_t color) override { brush_ = QtCanvas::ToQColor(color); }
  void SetFont(std::string_view face, int points) override {
    font_ = QFont(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())));
    // The size is set in pixels, so the image's resolution cannot change it: 8 points give 8 * 96
    // / 72 = 10.67, rounded to 11. That is the height CharacterHeight returns as a constant, so
    // the constant fits this size only.
    font_.setPixelSize(static_cast<int>(std::lrint(points * 96 / 72.0)));
    font_.setStyleStrategy(QFont::NoAntialias);
    painter_.setFont(font_);
  }
  void SetFontColor(std::uint32_t color) override { fontColor_ = QtCanvas::ToQColor(color); }
  int TextWidth(std::string_view text) override {
    return QFontMetrics(font_, &image_).horizontalAdvance(Q(text));
  }
  int CharacterHeight() override { return 11; }
  void FillRect(int left, int top, int right, int bottom) override {
    // The right and bottom edges are exclusive, while a QRect built from two corners includes
    // both, hence the minus one: edges 1, 1, 4, 3 fill columns 1 to 3 and rows 1 to 2. Empty or
    // reversed edges draw nothing.
    if (right > left && bottom > top)
      painter_.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), brush_);
  }
  void Line(int x0, int y0, int x1, int y1) override {
    if (x0 != x1 || y0 != y1)
      painter_.drawLine(x0, y0, x1, y1);
  }
  void Polyline(std::span<const CanvasPoint> points) override {
    std::vector<QPoint> vertices;
    for (const CanvasPoint& p : points)
      vertices.emplace_back(p.X, p.Y);
    // A single vertex or an empty span draws nothing, just as Line skips a line without length.
    if (vertices.size() >= 2)
      painter_.drawPolyline(vertices.data(), static_cast<int>(vertices.size()));
  }
  void TextOut(int left, int top, std::string_view text) override {
    if (text.empty())
      return;
    // The opaque box goes down first and the glyphs over it. The box is as wide as the text's
    // advance, the same value TextWidth returns. Since drawText places the baseline and not the
    // top, the ascent is added to top.
    const QFontMetrics metrics(font_, &image_);
    painter_.fillRect(QRect(left, top, metrics.horizontalAdvance(Q(text)), metrics.height()),
                      brush_);
    painter_.setPen(fontColor_);
    painter_.drawText(left, top + metrics.ascent(), Q(text));
    // Text is drawn in the painter's pen colour, so the line pen has to be put back, or the next
    // line would come out in the font colour.
    painter_.setPen(pen_);
  }

 private:
  static QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }

  QPainter painter_;
  QImage& image_;
  QPen pen_{Qt::black};
  QColor brush_{Qt::white};
  QColor fontColor_{Qt::black};
  QFont font_;
};

QImage Blank(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // 3780 dots per metre are 96 per inch (3780 * 0.0254 = 96.01), which fixes the resolution
  // whatever screen the tests run on.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::white);
  return image;
}

// The points where two images differ, in row order. Both must have the same size, as the loops run
// over the first one's width and height.
std::vector<QPoint> Differences(const QImage& a, const QImage& b) {
  std::vector<QPoint> points;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y))
        points.emplace_back(x, y);
    }
  }
  return points;
}

// Rectangles, lines level and upright (either way round, partly outside the
// image), diagonal lines and texts of the chart on boxes of random colours.
void DrawScript(Canvas& canvas, std::uint32_t seed, int width, int height) {
  // The whole script follows from the seed, so two canvases given the same seed and size receive
  // the same calls.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> x(-30, width + 30);
  std::uniform_int_distribution<int> y(-30, height + 30);
  std::uniform_int_distribution<std::uint32_t> color(0, 0xFFFFFF);
  // About a fifth of the 80 steps draw one of these eleven texts, so texts come back within one
  // canvas at new places and in new colours. A kept box that ignored a colour change would show
  // up. The escapes are the UTF-8 bytes of a degree sign and an accented e.
  const char* const texts[] = {" 0 ", "0\xC2\xB0", "-180\xC2\xB0", "20k", "1k",      " -5 ",
                               "100", "15k",       "Hz",           "jy|", "\xC3\xA9"};
  for (int step = 0; step < 80; ++step) {
    switch (random() % 5) {
      case 0: {
        canvas.SetPenWidth(1);
        canvas.SetPenColor(color(random));
        // The start is held in constants so that one coordinate can be passed twice, which makes
        // the line exactly level or upright.
        const int x0 = x(random);
        const int y0 = y(random);
        if (random() % 2 == 0)
          canvas.Line(x0, y0, x(random), y0);
        else
          canvas.Line(x0, y0, x0, y(random));
        break;
      }
      case 1:
        // No colour is set here: the line takes the pen left by an earlier step, so a text colour
        // that leaked into the pen would be noticed.
        canvas.SetPenWidth(1);
        canvas.Line(x(random), y(random), x(random), y(random));
        break;
      case 2:
        canvas.SetBrushColor(color(random));
        // The corners are not sorted, so many rectangles are reversed and must leave no mark on
        // either canvas.
        canvas.FillRect(x(random), y(random), x(random), y(random));
        break;
      case 3:
        canvas.SetBrushColor(color(random));
        canvas.SetFontColor(color(random));
        canvas.TextOut(x(random), y(random), texts[random() % std::size(texts)]);
        break;
      default: {
        // A one-pixel polyline stays with QPainter.
        canvas.SetPenWidth(1);
        std::vector<CanvasPoint> points;
        for (int i = 0; i < 5; ++i)
          points.push_back({x(random), y(random)});
        canvas.Polyline(points);
      }
    }
  }
}

TEST(QtCanvasFastPaths, RectanglesLinesAndTextsAsQPainterDrawsThem) {
  for (std::uint32_t seed = 0; seed < 60; ++seed) {
    // The size varies with the seed: seed 29 gives a width of 60 + 203 % 200 = 63 and a height of
    // 40 + 377 % 90 = 57.
    const int width = 60 + static_cast<int>(seed) * 7 % 200;
    const int height = 40 + static_cast<int>(seed) * 13 % 90;
    QImage expected = Blank(width, height);
    QImage actual = Blank(width, height);
    {
      // Each canvas lives in its own block, so it is finished with the image before the pixels are
      // compared.
      PainterCanvas canvas(expected);
      DrawScript(canvas, seed, width, height);
    }
    {
      QtCanvas canvas(actual);
      DrawScript(canvas, seed, width, height);
    }
    ASSERT_TRUE(Differences(expected, actual).empty()) << "seed " << seed;
  }
}

// Distance of a pixel centre from the nearest segment's line, among the
// segments it lies alongside, and whether it lies on a segment's cap.
struct Placement {
  // Stays this large when the centre lies alongside no segment, which then fails the distance
  // check unless onCap is set.
  double distance = 1e9;
  bool onCap = false;
};

Placement PlaceCentre(const std::vector<CanvasPoint>& points, double cx, double cy) {
  Placement placement;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double dx = points[i].X - points[i - 1].X;
    const double dy = points[i].Y - points[i - 1].Y;
    const double length = std::hypot(dx, dy);
    // A repeated vertex has no direction, and dividing by its length would give no usable number.
    if (length == 0)
      continue;
    // The dot product over the length is the position along the segment, the cross product over
    // the length the distance from its line. For a segment from (0,0) to (4,0), the centre
    // (2.5,1.5) has along 2.5 and across 1.5.
    const double along = ((cx - points[i - 1].X) * dx + (cy - points[i - 1].Y) * dy) / length;
    const double across =
        std::fabs((cx - points[i - 1].X) * dy - (cy - points[i - 1].Y) * dx) / length;
    // True for a centre level with either end of the segment and less than half the pen width from
    // its line. Inner vertices count too, not just the ends of the curve.
    if (std::fabs(along) < 1e-9 || std::fabs(along - length) < 1e-9)
      placement.onCap = placement.onCap || across < 1;
    if (along >= 0 && along <= length)
      placement.distance = std::min(placement.distance, across);
  }
  return placement;
}

TEST(QtCanvasFastPaths, WideCurvesAreTheTwoPixelBandQPainterStrokes) {
  std::mt19937 random(5);
  int differing = 0;
  int ink = 0;
  for (int round = 0; round < 300; ++round) {
    const int width = 80;
    const int height = 60;
    std::vector<CanvasPoint> points;
    // Two to nine steps of a random walk, which may leave the image, so clipping is covered as
    // well.
    const int count = 2 + static_cast<int>(random() % 8);
    // Short steps like a curve's, long strokes, repeats and reversals.
    int px = static_cast<int>(random() % width);
    int py = static_cast<int>(random() % height);
    for (int i = 0; i < count; ++i) {
      points.push_back({px, py});
      // Even rounds step at most 4 pixels each way, odd rounds up to 60. The remainder is made an
      // int before reach is subtracted, because the generator's numbers are unsigned.
      const int reach = round % 2 == 0 ? 4 : 60;
      px += static_cast<int>(random() % (2 * reach + 1)) - reach;
      py += static_cast<int>(random() % (2 * reach + 1)) - reach;
      if (random() % 10 == 0)
        points.push_back(points.back());
    }
    QImage expected = Blank(width, height);
    QImage actual = Blank(width, height);
    for (QImage* image : {&expected, &actual}) {
      std::unique_ptr<Canvas> canvas;
      if (image == &expected)
        canvas = std::make_unique<PainterCanvas>(*image);
      else
        canvas = std::make_unique<QtCanvas>(*image);
      canvas->SetPenColor(0x0000FF);
      canvas->SetPenWidth(2);
      canvas->Polyline(points);
    }
    // The reference's inked pixels are the base for the limit on differing pixels at the end.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        ink += expected.pixel(x, y) != 0xFFFFFFFF;
    }
    for (const QPoint& p : Differences(expected, actual)) {
      ++differing;
      const Placement placement = PlaceCentre(points, p.x() + 0.5, p.y() + 0.5);
      // The band reaches 1 pixel to each side of the curve. A centre 1.01 away may therefore
      // differ, one 1.05 away may not, unless it lies on a cap.
      EXPECT_TRUE(std::fabs(placement.distance - 1) < 0.02 || placement.onCap)
          << "round " << round << " pixel " << p.x() << "," << p.y() << " lies "
          << placement.distance << " from the curve";
    }
  }
  // Hairline cases only: a fraction of a percent of what is drawn.
  EXPECT_LT(differing, ink / 100);
}

TEST(QtCanvasFastPaths, TheChartAfterStartUpIsPixelForPixelQPaintersChart) {
  // One editor paints all four images, so a paint that changed what the next one draws would fail
  // here. Unlike the random curves above, the chart's curves get no leeway.
  testing::EditorFixture f;
  for (const auto& [width, height] : {std::pair{746, 215}, std::pair{3840, 2160}}) {
    QImage expected = Blank(width, height);
    QImage actual = Blank(width, height);
    {
      PainterCanvas canvas(expected);
      f.editor.PaintChart(canvas, width, height);
    }
    {
      QtCanvas canvas(actual);
      f.editor.PaintChart(canvas, width, height);
    }
    EXPECT_TRUE(Differences(expected, actual).empty()) << width << " x " << height;
  }
}

}  // namespace
}  // namespace trimscribe
