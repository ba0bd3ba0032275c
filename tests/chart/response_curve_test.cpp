/*
 * Draws the magnitude and phase curves of a CorrectionGraph with DrawResponseCurve and checks the
 * canvas calls and vertex positions that come out. Tests that alter single slots go through Plot,
 * which starts from a fresh 48 kHz graph and draws it into a recording canvas, where the phase
 * polyline comes first and the magnitude polyline second. Tests of the axis origin and of the end
 * of the walk fill a bare graph with frequencies of their own. The last test uses a canvas that
 * stores nothing, so that allocations can be counted.
 */
#include "chart/response_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/chart/allocation_counter.h"
#include "tests/support/model_fixture.h"
#include "tests/support/recording_canvas.h"

namespace trimscribe {
namespace {

using testing::AllocationCount;
using testing::ModelFixture;
using testing::RecordingCanvas;

constexpr std::uint32_t kMagnitude = 0x0000AA;
constexpr std::uint32_t kPhase = 0x00BB00;
constexpr int kWidth = 746;
constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A graph fresh from NewGraph at 48 kHz and the plot of it.
struct Plot {
  // Must stay declared before graph: members are initialised in this order, and graph is bound
  // through the model's state.
  ModelFixture model{48000};
  CorrectionGraph& graph = *model.state.Graph;
  RecordingCanvas canvas;

  // A lowest of -1 stands for the graph's own first frequency, which puts slot 0 at column 0. The
  // scale of height / 10.0 lets the full height span 10 dB, so 215 rows give 21.5 pixels per dB.
  void Draw(int height = 215, double lowest = -1, double highest = 24000) {
    if (lowest == -1)
      lowest = graph[0].Frequency;
    // A new memo for each call, so no result can depend on vertices from an earlier draw.
    VertexMemo memo;
    DrawResponseCurve(canvas, graph, kWidth, height, lowest, highest, height / 10.0, kMagnitude,
                      kPhase, memo);
  }
  // Holds only while the phase curve yields a polyline; without one, index 0 would be the
  // magnitude curve.
  const std::vector<CanvasPoint>& Phase() const { return canvas.polylines.at(0).Points; }
  const std::vector<CanvasPoint>& Magnitude() const { return canvas.polylines.at(1).Points; }
};

std::vector<CanvasPoint> Without(std::vector<CanvasPoint> points, std::size_t index) {
  points.erase(points.begin() + static_cast<std::ptrdiff_t>(index));
  return points;
}

class FreshGraph : public ::testing::TestWithParam<int> {};

TEST_P(FreshGraph, GivesTwoPolylinesOf309VerticesOnRow108) {
  Plot p;
  p.Draw(GetParam());
  // The width is set once for both curves and put back to 1 at the end. Phase is drawn first, so
  // the magnitude curve lies on top.
  EXPECT_EQ(p.canvas.events,
            (std::vector<std::string>{"pen width 2", "pen color " + std::to_string(kPhase),
                                      "polyline 309", "pen color " + std::to_string(kMagnitude),
                                      "polyline 309", "pen width 1"}));
  ASSERT_EQ(p.canvas.polylines.size(), 2u);
  EXPECT_EQ(p.canvas.polylines[0].Color, kPhase);
  EXPECT_EQ(p.canvas.polylines[0].Width, 2);
  EXPECT_EQ(p.canvas.polylines[1].Color, kMagnitude);
  EXPECT_EQ(p.canvas.polylines[1].Width, 2);
  // The magnitude curve covers the phase curve exactly.
  EXPECT_EQ(p.Phase(), p.Magnitude());
  const auto& points = p.Magnitude();
  EXPECT_EQ(points.front().X, 0);
  EXPECT_EQ(points.back().X, 744);  // 23625 Hz
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].Y, 108) << i;
    // Strictly greater: no two vertices may share a column.
    if (i > 0) {
      EXPECT_GT(points[i].X, points[i - 1].X) << i;
    }
  }
  EXPECT_EQ(p.canvas.penColor, kMagnitude);
}

// 107.5 rounds to the even 108 at the odd height.
INSTANTIATE_TEST_SUITE_P(Heights, FreshGraph, ::testing::Values(215, 216));

struct VertexRow {
  const char* name;
  double magnitude, phase;
  int magnitudeRow, phaseRow;
};

class VertexRows : public ::testing::TestWithParam<VertexRow> {};

// Row = 108 - 21.6 * 20 * log10(magnitude) for the level and 108 - 108 * phase / pi for the phase.
// Magnitude 2 is 6.02 dB, or 130 pixels above the middle, hence -22; a phase of pi / 2 gives 54.
// Rows outside 0 to 216 are expected as they are, so clipping is left to the canvas.
TEST_P(VertexRows, AtHeight216AreHandedOverUnclamped) {
  const VertexRow& row = GetParam();
  Plot p;
  p.graph[100].Magnitude = row.magnitude;
  p.graph[100].Phase = row.phase;
  p.Draw(216);  // 21.6 pixels per dB
  EXPECT_EQ(p.Magnitude()[100].Y, row.magnitudeRow);
  EXPECT_EQ(p.Phase()[100].Y, row.phaseRow);
  EXPECT_EQ(p.Magnitude()[99].Y, 108);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VertexRows,
    ::testing::Values(VertexRow{"Flat", 1, 0, 108, 108},
                      VertexRow{"TwentyDbAndPlusPi", 10, kPi, -324, 0},
                      VertexRow{"MinusTwentyDbAndMinusPi", 0.1, -kPi, 540, 216},
                      VertexRow{"SixDbAndQuarterTurn", 2, kPi / 2, -22, 54},
                      VertexRow{"PhaseBeyondPiIsNotFolded", 1, 2 * kPi, 108, -108}),
    [](const auto& info) { return std::string(info.param.name); });

class NonPositiveMagnitude : public ::testing::TestWithParam<double> {};

// Zero, negative and NaN magnitudes have no level in dB, but their phase can still be drawn. In a
// fresh graph both curves coincide, so the phase curve less vertex 100 is exactly the expected
// magnitude curve.
TEST_P(NonPositiveMagnitude, IsSkippedByTheMagnitudeCurveOnly) {
  Plot p;
  p.graph[100].Magnitude = GetParam();
  p.Draw();
  ASSERT_EQ(p.Phase().size(), 309u);
  EXPECT_EQ(p.Magnitude(), Without(p.Phase(), 100));
}

INSTANTIATE_TEST_SUITE_P(Values, NonPositiveMagnitude, ::testing::Values(0.0, -1.0, kNaN));

class UnplaceableFrequency : public ::testing::TestWithParam<double> {};

// The column comes from the logarithm of the frequency, so a point without one is lost to both
// curves. Its neighbours keep their places and are joined directly, as the comparison with a fresh
// plot shows.
TEST_P(UnplaceableFrequency, IsSkippedByBothCurves) {
  Plot fresh;
  fresh.Draw();
  Plot p;
  p.graph[50].Frequency = GetParam();
  p.Draw();
  EXPECT_EQ(p.Phase(), Without(fresh.Phase(), 50));
  EXPECT_EQ(p.Magnitude(), Without(fresh.Magnitude(), 50));
}

INSTANTIATE_TEST_SUITE_P(Values, UnplaceableFrequency, ::testing::Values(0.0, -100.0, kNaN));

// Two phase rows are lost, one infinite and one finite but far beyond an int, which leaves 307 of
// 309. The magnitude curve loses only the infinite one and keeps 308.
TEST(ResponseCurve, PositionsWithoutAPixelNeverReachTheCanvas) {
  Plot p;
  p.graph[100].Phase = kInf;
  p.graph[101].Phase = 1e300;
  p.graph[102].Magnitude = kInf;
  // At 20 dB per factor of ten this is about 6165 dB, or row -132,000 or so at 21.5 pixels per dB,
  // which an int holds easily.
  p.graph[103].Magnitude = std::numeric_limits<double>::max();  // 3083 dB: still a pixel
  p.Draw();
  EXPECT_EQ(p.Phase().size(), 307u);
  EXPECT_EQ(p.Magnitude().size(), 308u);
}

TEST(ResponseCurve, AxisWithoutAScaleDrawsNoVertex) {
  // lowest == highest: every column would be infinite.
  Plot p;
  p.Draw(215, 24000, 24000);
  EXPECT_TRUE(p.canvas.polylines.empty());
  // The pen width is restored even when neither curve was drawn.
  EXPECT_EQ(p.canvas.penWidth, 1);
}

struct OriginRow {
  const char* name;
  double lowest;
  std::size_t phaseVertices, magnitudeVertices;
  int magnitudeFirstColumn;
};

class Origin : public ::testing::TestWithParam<OriginRow> {};

// The curves start differently: phase begins at the first point on or right of the origin, while
// magnitude begins at slot 0 if that has a column at all. For 3.99 Hz the phase therefore has 5,
// 10 and 20 Hz, and the magnitude has 3.99 Hz as well. The point at 40 Hz equals highest and is
// not drawn.
TEST_P(Origin, FiveHertzStandsInForALowestBelowFour) {
  const OriginRow& row = GetParam();
  auto graph = std::make_unique<CorrectionGraph>();
  const double frequencies[] = {row.lowest, 5, 10, 20, 40};
  for (int slot = 0; slot < 5; ++slot)
    (*graph)[slot] = {frequencies[slot], 1, 0};
  RecordingCanvas canvas;
  VertexMemo memo;
  DrawResponseCurve(canvas, *graph, kWidth, 216, row.lowest, 40, 21.6, kMagnitude, kPhase, memo);
  ASSERT_EQ(canvas.polylines.size(), 2u);
  const auto& phase = canvas.polylines[0].Points;
  const auto& magnitude = canvas.polylines[1].Points;
  EXPECT_EQ(phase.size(), row.phaseVertices);
  EXPECT_EQ(magnitude.size(), row.magnitudeVertices);
  EXPECT_EQ(phase.front().X, 0);
  EXPECT_EQ(magnitude.front().X, row.magnitudeFirstColumn);
  EXPECT_EQ(magnitude.back(), phase.back());
}

INSTANTIATE_TEST_SUITE_P(Table, Origin,
                         ::testing::Values(
                             // Axis from 5 Hz, 358.75 pixels per ln Hz: 3.99 Hz lies at -80.95.
                             OriginRow{"BelowFour", 3.99, 3, 4, -81},
                             OriginRow{"AtFour", 4, 4, 4, 0},
                             OriginRow{"BetweenFourAndFive", 4.5, 4, 4, 0},
                             OriginRow{"ZeroFromAFile", 0, 3, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResponseCurve, WalksEndAtTheLastSlot) {
  auto graph = std::make_unique<CorrectionGraph>();
  for (int slot = 0; slot < kGraphSlots; ++slot)
    (*graph)[slot] = {10.0 + slot, 1, 0};
  RecordingCanvas canvas;
  VertexMemo memo;
  // The frequencies run from 10 to 339 Hz, so none reaches the upper limit of 1e6 and only the
  // slot count can stop the walk.
  DrawResponseCurve(canvas, *graph, kWidth, 216, 10, 1e6, 21.6, kMagnitude, kPhase, memo);
  ASSERT_EQ(canvas.polylines.size(), 2u);
  EXPECT_EQ(canvas.polylines[0].Points.size(), 330u);
  EXPECT_EQ(canvas.polylines[1].Points.size(), 330u);
}

// A lowest of 1 Hz moves the origin to 5 Hz, and the slots end at 1 + 329 * 0.01 = 4.29 Hz. The
// phase pen colour is still set, but no empty polyline follows; the magnitude curve keeps all its
// vertices, left of column 0.
TEST(ResponseCurve, PhaseCurveWithoutAStartPointDrawsNothing) {
  // Every point lies below the 5 Hz origin.
  auto graph = std::make_unique<CorrectionGraph>();
  for (int slot = 0; slot < kGraphSlots; ++slot)
    (*graph)[slot] = {1.0 + slot * 0.01, 1, 0};
  RecordingCanvas canvas;
  VertexMemo memo;
  DrawResponseCurve(canvas, *graph, kWidth, 216, 1, 1000, 21.6, kMagnitude, kPhase, memo);
  EXPECT_EQ(canvas.events,
            (std::vector<std::string>{"pen width 2", "pen color " + std::to_string(kPhase),
                                      "pen color " + std::to_string(kMagnitude), "polyline 330",
                                      "pen width 1"}));
}

// Takes every call and keeps nothing.
class NullCanvas : public Canvas {
 public:
  void SetPenColor(std::uint32_t) override {}
  void SetPenWidth(int) override {}
  void SetPenDashed(bool) override {}
  void SetBrushColor(std::uint32_t) override {}
  void SetFont(std::string_view, int) override {}
  void SetFontColor(std::uint32_t) override {}
  int TextWidth(std::string_view) override { return 0; }
  int CharacterHeight() override { return 11; }
  void FillRect(int, int, int, int) override {}
  void Line(int, int, int, int) override {}
  void Polyline(std::span<const CanvasPoint> points) override { vertices += points.size(); }
  std::size_t vertices = 0;
  void TextOut(int, int, std::string_view) override {}
};

TEST(ResponseCurve, AllocatesNothing) {
  ModelFixture model(48000);
  NullCanvas canvas;
  // Taken after the model and canvas exist, so their own allocations do not count, but before the
  // memo, whose construction does.
  const long before = AllocationCount();
  VertexMemo memo;
  DrawResponseCurve(canvas, *model.state.Graph, kWidth, 215, (*model.state.Graph)[0].Frequency,
                    24000, 21.5, kMagnitude, kPhase, memo);
  EXPECT_EQ(AllocationCount() - before, 0);
  // Twice 309 vertices, which proves that both curves were really drawn while nothing was
  // allocated.
  EXPECT_EQ(canvas.vertices, 618u);
}

}  // namespace
}  // namespace trimscribe
