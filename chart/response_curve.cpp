// The response curve plotter. Positions are computed in extended precision
// and rounded half to even; vertices go into the module's fixed buffer, and
// the positions that cost a logarithm are kept from one repaint to the next.
#include "chart/response_curve.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>

#include "chart/pixel.h"
#include "model/axis.h"

namespace trimscribe {

std::array<CanvasPoint, kCurveVertexCapacity> CurveVertexBuffer;

namespace {

using chart_detail::RoundToPixel;

// Below this the axis would start too far left to be of use.
constexpr double kLowestUsableOrigin = 4;
constexpr double kFallbackOrigin = 5;

// Appends one vertex unless either coordinate has no pixel.
void AddVertex(int& count, std::optional<std::int32_t> x, std::optional<std::int32_t> y) {
  if (!x || !y || count >= kCurveVertexCapacity)
    return;
  CurveVertexBuffer[static_cast<std::size_t>(count++)] = {*x, *y};
}

void DrawPolyline(Canvas& canvas, int count) {
  if (count >= 2)
    canvas.Polyline(
        std::span<const CanvasPoint>(CurveVertexBuffer.data(), static_cast<std::size_t>(count)));
}

// A point is walked while its frequency is below highest; a NaN frequency
// is not at or above it, so it is passed over like any other point without
// a place on the axis.
bool EndsWalk(const GraphPoint& point, double highest) {
  return point.Frequency >= highest;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameAxes(const CurveAxes& a, const CurveAxes& b) {
  // The phase axis follows from the level axis's centre.
  return a.Frequency == b.Frequency && a.Level == b.Level;
}

VertexMemo& Memo(VertexMemo& memo, const CurveAxes& axes) {
  if (!memo.AxesValid || !SameAxes(memo.Axes, axes)) {
    memo.Axes = axes;
    memo.AxesValid = true;
    memo.ColumnValid.fill(false);
    memo.RowValid.fill(false);
  }
  return memo;
}

int FillColumns(SlotColumns& columns, const CorrectionGraph& graph, double highest,
                VertexMemo& memo) {
  int slot = 0;
  for (; slot < kGraphSlots && !EndsWalk(graph[slot], highest); ++slot) {
    const auto index = static_cast<std::size_t>(slot);
    const double frequency = graph[slot].Frequency;
    if (!memo.ColumnValid[index] || !SameBits(memo.Frequency[index], frequency)) {
      memo.Frequency[index] = frequency;
      memo.Column[index] =
          frequency > 0 ? RoundToPixel(memo.Axes.Frequency.Column(frequency)) : std::nullopt;
      memo.ColumnValid[index] = true;
    }
    columns[index] = memo.Column[index];
  }
  return slot;
}

// The row of a slot's level, for a magnitude above 0.
std::optional<std::int32_t> MagnitudeRow(VertexMemo& memo, int slot, double magnitude) {
  const auto index = static_cast<std::size_t>(slot);
  if (!memo.RowValid[index] || !SameBits(memo.Magnitude[index], magnitude)) {
    const long double lnTenOverTwenty = std::numbers::ln10_v<long double> / 20;
    const long double level = std::log(static_cast<long double>(magnitude)) / lnTenOverTwenty;
    memo.Magnitude[index] = magnitude;
    memo.Row[index] = RoundToPixel(memo.Axes.Level.Row(level));
    memo.RowValid[index] = true;
  }
  return memo.Row[index];
}

void DrawPhaseCurve(Canvas& canvas, const CorrectionGraph& graph, double origin, int end,
                    const SlotColumns& columns, const CurveAxes& axes) {
  int slot = 0;
  while (slot < kGraphSlots && !(graph[slot].Frequency >= origin))
    ++slot;
  int count = 0;
  for (; slot < end; ++slot) {
    const GraphPoint& point = graph[slot];
    if (!(point.Frequency > 0))
      continue;
    AddVertex(count, columns[static_cast<std::size_t>(slot)],
              RoundToPixel(axes.Phase.Row(point.Phase)));
  }
  DrawPolyline(canvas, count);
}

void DrawMagnitudeCurve(Canvas& canvas, const CorrectionGraph& graph, int end,
                        const SlotColumns& columns, VertexMemo& memo) {
  int count = 0;
  for (int slot = 0; slot < end; ++slot) {
    const GraphPoint& point = graph[slot];
    if (!(point.Frequency > 0) || !(point.Magnitude > 0))
      continue;
    AddVertex(count, columns[static_cast<std::size_t>(slot)],
              MagnitudeRow(memo, slot, point.Magnitude));
  }
  DrawPolyline(canvas, count);
}

}  // namespace

// Written so that a NaN lowest frequency takes the fallback too.
double CurveAxisOrigin(double lowest) {
  return lowest >= kLowestUsableOrigin ? lowest : kFallbackOrigin;
}

std::optional<CurveAxes> MakeCurveAxes(int width, int height, double origin, double highest,
                                       double pixelsPerDb) {
  const std::optional<FrequencyAxis> frequency = FrequencyAxis::Spanning(origin, highest, width);
  if (!frequency)
    return std::nullopt;
  const long double centre = height / 2.0L;
  return CurveAxes{
      *frequency, {centre, pixelsPerDb}, {centre, centre / std::numbers::pi_v<long double>}};
}

void DrawResponseCurve(Canvas& canvas, const CorrectionGraph& graph, int width, int height,
                       double lowest, double highest, double pixelsPerDb,
                       std::uint32_t magnitudeColor, std::uint32_t phaseColor, VertexMemo& kept) {
  const double origin = CurveAxisOrigin(lowest);
  const std::optional<CurveAxes> axes = MakeCurveAxes(width, height, origin, highest, pixelsPerDb);
  if (!axes) {
    canvas.SetPenWidth(1);
    canvas.SetPenColor(magnitudeColor);
    return;
  }
  canvas.SetPenWidth(2);
  VertexMemo& memo = Memo(kept, *axes);
  SlotColumns columns;
  const int end = FillColumns(columns, graph, highest, memo);
  canvas.SetPenColor(phaseColor);
  DrawPhaseCurve(canvas, graph, origin, end, columns, *axes);
  canvas.SetPenColor(magnitudeColor);
  DrawMagnitudeCurve(canvas, graph, end, columns, memo);
  canvas.SetPenWidth(1);
}

void DrawLevelTrace(Canvas& canvas, const CorrectionGraph& graph, int width, int height,
                    double lowest, double highest, double pixelsPerDb, std::uint32_t color,
                    VertexMemo& kept) {
  const std::optional<CurveAxes> axes =
      MakeCurveAxes(width, height, CurveAxisOrigin(lowest), highest, pixelsPerDb);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(color);
  if (!axes)
    return;
  VertexMemo& memo = Memo(kept, *axes);
  SlotColumns columns;
  const int end = FillColumns(columns, graph, highest, memo);
  canvas.SetPenDashed(true);
  DrawMagnitudeCurve(canvas, graph, end, columns, memo);
  canvas.SetPenDashed(false);
}

}  // namespace trimscribe
