/*
 * Checks which pixels the Qt canvas sets in a QImage, first call by call and then for a whole
 * chart. The small tests mostly draw on a white image and compare it with a picture in text rows
 * or with single pixels. The chart tests share one fixture, which paints the grid and then the
 * response curves from a model, and replays the grid on a recording canvas to learn where its
 * lines belong. A change of font, rounding or drawing order can therefore fail them.
 */
#include "render/qt_canvas.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <set>

#include "chart/chart_grid.h"
#include "chart/response_curve.h"
#include "tests/support/model_fixture.h"
#include "tests/support/recording_canvas.h"

namespace trimscribe {
namespace {

constexpr DisplayColors kColors = {0x000000, 0x00FFFF, 0x808080, 0x0000FF, 0x00FF00, 0xFFFFFF};
constexpr int kWidth = 746;
constexpr int kHeight = 215;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Goes through the canvas's own conversion, so the tests check where a colour lands, not how it is
// encoded.
QRgb Rgb(std::uint32_t color) {
  return QtCanvas::ToQColor(color).rgb();
}

QImage BlankImage(int width, int height) {
  // A new QImage holds uninitialised pixels, hence the fill. Format_RGB32 reads back with alpha
  // 0xFF, which is why kWhite can be compared with pixel() directly.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// Which pixels of a small image differ from white, row by row.
std::vector<std::string> Marked(const QImage& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x)
      row += image.pixel(x, y) == kWhite ? '.' : '#';
    rows.push_back(row);
  }
  return rows;
}

TEST(Fonts, ArialIsLiberationSans) {
  // Without fonts-liberation Arial falls back to a wider face and every
  // label width changes.
  EXPECT_EQ(QFontInfo(QFont("Arial")).family(), "Liberation Sans");
}

// 8 points at 96 dpi are 8 * 96 / 72 = 10.67 pixels, which rounds to 11.
TEST(QtCanvas, EightPointsGiveElevenPixelsAt96Dpi) {
  QImage image = BlankImage(10, 10);
  QtCanvas canvas(image);
  canvas.SetFont("Arial", 8);
  EXPECT_EQ(canvas.CharacterHeight(), 11);
  EXPECT_EQ(image.logicalDpiX(), 96);
  EXPECT_EQ(image.logicalDpiY(), 96);
  EXPECT_GT(canvas.TextWidth("20k"), canvas.TextWidth("1k"));
  EXPECT_EQ(canvas.TextWidth(""), 0);
}

TEST(QtCanvas, LinesAndPolylinesLeaveOutTheirEndPixel) {
  QImage image = BlankImage(12, 9);
  {
    QtCanvas canvas(image);
    canvas.SetPenColor(0);
    // Covers columns 1 to 5; column 6 is the end pixel left out.
    canvas.Line(1, 1, 6, 1);
    canvas.Line(10, 1, 10, 5);
    // Only the last vertex is left out: the level part and the corner give columns 1 to 4 of row
    // 4, the diagonal adds (5,5) and (6,6), and (7,7) stays white.
    canvas.Polyline(std::vector<CanvasPoint>{{1, 4}, {4, 4}, {7, 7}});
    canvas.Line(9, 7, 9, 7);                             // no length: nothing
    canvas.Polyline(std::vector<CanvasPoint>{{11, 8}});  // one vertex: nothing
  }
  EXPECT_EQ(Marked(image), (std::vector<std::string>{"............",  //
                                                     ".#####....#.",  //
                                                     "..........#.",  //
                                                     "..........#.",  //
                                                     ".####.....#.",  //
                                                     ".....#......",  //
                                                     "......#.....",  //
                                                     "............",  //
                                                     "............"}));
}

TEST(QtCanvas, FillRectLeavesOutRightAndBottomEdges) {
  QImage image = BlankImage(6, 5);
  {
    QtCanvas canvas(image);
    canvas.SetBrushColor(0);
    // The arguments are two corners, not a corner and a size: columns 1 to 3 and rows 1 to 2 are
    // filled.
    canvas.FillRect(1, 1, 4, 3);
    canvas.FillRect(5, 4, 5, 5);  // empty
  }
  EXPECT_EQ(Marked(image), (std::vector<std::string>{"......",  //
                                                     ".###..",  //
                                                     ".###..",  //
                                                     "......",  //
                                                     "......"}));
}

TEST(QtCanvas, TextIsWrittenOnAnOpaqueBoxOfTheBrushColor) {
  QImage image = BlankImage(40, 20);
  int width = 0;
  {
    QtCanvas canvas(image);
    canvas.SetPenColor(0x0000FF);
    // Drawn before the text and through its box, so that the box has to cover it.
    canvas.Line(0, 5, 40, 5);
    canvas.SetBrushColor(0x00FF00);
    canvas.SetFontColor(0xFF0000);
    canvas.SetFont("Arial", 8);
    width = canvas.TextWidth(" 0 ");
    canvas.TextOut(3, 2, " 0 ");
  }
  std::set<QRgb> inside;
  for (int y = 2; y < 2 + 11; ++y) {
    for (int x = 3; x < 3 + width; ++x)
      inside.insert(image.pixel(x, y));
  }
  // Exactly two colours means the glyph edges are not blended: antialiasing would add shades
  // between brush and font colour.
  EXPECT_EQ(inside, (std::set<QRgb>{Rgb(0x00FF00), Rgb(0xFF0000)}));
  // The line shows on either side of the box only.
  EXPECT_EQ(image.pixel(2, 5), Rgb(0x0000FF));
  // The leading blank of the text keeps this column free of glyph ink.
  EXPECT_EQ(image.pixel(3, 5), Rgb(0x00FF00));
  EXPECT_EQ(image.pixel(3 + width, 5), Rgb(0x0000FF));
  EXPECT_EQ(image.pixel(3 + width, 2), kWhite);
  EXPECT_EQ(image.pixel(3, 1), kWhite);
}

TEST(QtCanvas, EmptyImageTakesEveryCallQuietly) {
  // A default QImage is null, with no pixels to paint on, yet font metrics must still work and the
  // scale must come out as 0.
  QImage image;
  QtCanvas canvas(image);
  ChartScales scales;
  DrawChartGrid(canvas, 0, 0, 5, 1, 16.11328125, 24000, kColors, scales);
  EXPECT_EQ(canvas.CharacterHeight(), 11);
  EXPECT_EQ(scales.PixelsPerDb, 0);
}

// The chart RepaintChart draws for a fresh 48 kHz graph on a 746 x 215 back
// buffer, and the columns and rows its grid lines lie on.
struct RenderedChart {
  testing::ModelFixture model{48000};
  // Left unfilled, so the background the tests find must have been painted by the grid drawing.
  QImage image{kWidth, kHeight, QImage::Format_RGB32};
  std::set<int> columns;
  std::set<int> rows;

  // Changes to the model's graph must come before this call. The grid is drawn first because it
  // sets the PixelsPerDb the curves need and would paint over them. The second grid pass only
  // records line positions.
  void Render() {
    const double lowest = (*model.state.Graph)[0].Frequency;
    ChartScales scales;
    {
      QtCanvas canvas(image);
      DrawChartGrid(canvas, kWidth, kHeight, 5, 1, lowest, 24000, kColors, scales);
      VertexMemo memo;
      DrawResponseCurve(canvas, *model.state.Graph, kWidth, kHeight, lowest, 24000,
                        scales.PixelsPerDb, kColors[1], kColors[4], memo);
    }
    testing::RecordingCanvas recording;
    DrawChartGrid(recording, kWidth, kHeight, 5, 1, lowest, 24000, kColors, scales);
    for (const auto& line : recording.VerticalLines())
      columns.insert(line.X0);
    for (const auto& line : recording.HorizontalLines())
      rows.insert(line.Y0);
  }
};

TEST(RenderedChart, GridColorOnTheGridAndBackgroundElsewhere) {
  RenderedChart chart;
  chart.Render();
  // Columns 186, 422 and 657 lie 236 and 235 apart, the repeating step of a logarithmic axis.
  EXPECT_EQ(chart.columns,
            (std::set<int>{22,  63,  93,  116, 186, 257, 299, 328, 351, 369, 385, 399, 411,
                           422, 492, 534, 563, 586, 604, 620, 634, 646, 657, 698, 727}));
  EXPECT_EQ(chart.rows, (std::set<int>{22, 43, 64, 86, 107, 129, 150, 172, 194}));
  const QRgb grid = Rgb(kColors[2]);
  const QRgb background = Rgb(kColors[0]);
  // Away from the labels at the left, right and bottom edges and from the
  // curve on rows 107 and 108.
  for (int y = 0; y < 200; ++y) {
    for (int x = 40; x < 700; ++x) {
      SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y);
      // Row 107 is also a grid row, but the curve hides it there.
      if (y == 107 || y == 108)
        continue;
      const bool onGrid = chart.columns.count(x) > 0 || chart.rows.count(y) > 0;
      // ASSERT stops at the first wrong pixel instead of reporting up to 130,000 of them.
      ASSERT_EQ(chart.image.pixel(x, y), onGrid ? grid : background);
    }
  }
  // A level label's opaque box hides the start of its line.
  EXPECT_EQ(chart.image.pixel(1, 129), background);
  EXPECT_EQ(chart.image.pixel(40, 129), grid);
  // The last column is left out of every level line.
  EXPECT_EQ(chart.image.pixel(kWidth - 1, 64), background);
}

// In a fresh graph both curves are level and share this row, so the colour seen tells which one
// was drawn last.
TEST(RenderedChart, MagnitudeCurveCoversThePhaseCurveOnRow108) {
  RenderedChart chart;
  chart.Render();
  for (int x = 0; x < 744; ++x)
    ASSERT_EQ(chart.image.pixel(x, 108), Rgb(kColors[1])) << x;
  EXPECT_NE(chart.image.pixel(745, 108), Rgb(kColors[1]));
}

TEST(RenderedChart, PhaseCurveShowsOnRow108WhenTheMagnitudeLeavesTheChart) {
  RenderedChart chart;
  // A magnitude of 10 is 20 * log10(10) = 20 dB. With that curve out of the way, the phase curve
  // must appear where it was covered.
  for (int slot = 0; slot < kGridPoints; ++slot)
    (*chart.model.state.Graph)[slot].Magnitude = 10;  // 20 dB, far above the top edge
  chart.Render();
  for (int x = 0; x < 744; ++x)
    ASSERT_EQ(chart.image.pixel(x, 108), Rgb(kColors[4])) << x;
  // The curve is not pinned to the top edge when it leaves the chart. Column 300 is used because
  // 299 is a grid column.
  EXPECT_EQ(chart.image.pixel(300, 0), Rgb(kColors[0]));
}

}  // namespace
}  // namespace trimscribe
