/*
 * Turns a correction graph into polylines with fractional coordinates. Both entry points build the
 * axes, find where the walk over the slots ends, gather the vertices that have a position and pass
 * them to the canvas in one call. The magnitude walk is shared; the phase walk belongs to the full
 * curve alone. Vertices live in local vectors, so nothing is kept between calls except the pen
 * state left on the canvas.
 */
#include "chart/vector_curve.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "chart/response_curve.h"
#include "model/axis.h"

namespace trimscribe {

namespace {

// A position a pixel could be rounded from; anything else gives no vertex.
std::optional<double> Position(long double value) {
  constexpr long double kLimit = std::numeric_limits<std::int32_t>::max();
  // The finiteness test has to be there for NaN, which would pass the comparison with the limit.
  if (!std::isfinite(value) || std::fabs(value) > kLimit)
    return std::nullopt;
  return static_cast<double>(value);
}

// Returns the first slot at or above highest, or kGraphSlots when there is none. The negated
// comparison lets a NaN frequency pass: with 100, NaN, 20000 and highest 20000 the result is 2.
int WalkEnd(const CorrectionGraph& graph, double highest) {
  int slot = 0;
  while (slot < kGraphSlots && !(graph[slot].Frequency >= highest))
    ++slot;
  return slot;
}

void AddVertex(std::vector<CanvasPointF>& vertices, std::optional<double> x,
               std::optional<double> y) {
  if (x && y)
    vertices.push_back({*x, *y});
}

std::optional<double> MagnitudeRow(const CurveAxes& axes, double magnitude) {
  // Dividing the natural logarithm by ln(10)/20 gives decibels: magnitude 1 is 0 dB and 10 is 20
  // dB. The caller has already dropped magnitudes of 0 and below.
  const long double lnTenOverTwenty = std::numbers::ln10_v<long double> / 20;
  return Position(axes.Level.Row(std::log(static_cast<long double>(magnitude)) / lnTenOverTwenty));
}

void DrawMagnitude(Canvas& canvas, const CorrectionGraph& graph, int end, const CurveAxes& axes) {
  std::vector<CanvasPointF> vertices;
  for (int slot = 0; slot < end; ++slot) {
    const GraphPoint& point = graph[slot];
    if (!(point.Frequency > 0) || !(point.Magnitude > 0))
      continue;
    // A point without a position is left out and its neighbours are joined directly; the line is
    // not broken there.
    AddVertex(vertices, Position(axes.Frequency.Column(point.Frequency)),
              MagnitudeRow(axes, point.Magnitude));
  }
  if (vertices.size() >= 2)
    canvas.PolylineF(vertices);
}

}  // namespace

void DrawResponseCurveAtRealPositions(Canvas& canvas, const CorrectionGraph& graph, int width,
                                      int height, double lowest, double highest, double pixelsPerDb,
                                      std::uint32_t magnitudeColor, std::uint32_t phaseColor) {
  const double origin = CurveAxisOrigin(lowest);
  const std::optional<CurveAxes> axes = MakeCurveAxes(width, height, origin, highest, pixelsPerDb);
  if (!axes) {
    // The pen ends in the same state as after a full drawing, so callers need not tell the cases
    // apart.
    canvas.SetPenWidth(1);
    canvas.SetPenColor(magnitudeColor);
    return;
  }
  canvas.SetPenWidth(2);
  const int end = WalkEnd(graph, highest);

  canvas.SetPenColor(phaseColor);
  std::vector<CanvasPointF> phase;
  int slot = 0;
  // Phase starts at the first slot that reaches the origin, while the magnitude walk starts at
  // slot 0. With lowest 3 the origin is 5, so a point at 4 Hz is passed over here but still
  // offered to the magnitude curve.
  while (slot < kGraphSlots && !(graph[slot].Frequency >= origin))
    ++slot;
  for (; slot < end; ++slot) {
    const GraphPoint& point = graph[slot];
    if (!(point.Frequency > 0))
      continue;
    AddVertex(phase, Position(axes->Frequency.Column(point.Frequency)),
              Position(axes->Phase.Row(point.Phase)));
  }
  if (phase.size() >= 2)
    canvas.PolylineF(phase);

  canvas.SetPenColor(magnitudeColor);
  DrawMagnitude(canvas, graph, end, *axes);
  canvas.SetPenWidth(1);
}

void DrawLevelTraceAtRealPositions(Canvas& canvas, const CorrectionGraph& graph, int width,
                                   int height, double lowest, double highest, double pixelsPerDb,
                                   std::uint32_t color) {
  const std::optional<CurveAxes> axes =
      MakeCurveAxes(width, height, CurveAxisOrigin(lowest), highest, pixelsPerDb);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(color);
  if (!axes)
    return;
  // Dashes are switched on only past the early return, so every path leaves the pen solid.
  canvas.SetPenDashed(true);
  DrawMagnitude(canvas, graph, WalkEnd(graph, highest), *axes);
  canvas.SetPenDashed(false);
}

}  // namespace trimscribe
