// The response curve plotter. Positions are computed in extended precision
// and rounded half to even; vertices go into the module's fixed buffer.
#include "chart/response_curve.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "chart/pixel.h"

namespace trimscribe {

std::array<CanvasPoint, kCurveVertexCapacity> CurveVertexBuffer;

namespace {

using chart_detail::RoundToPixel;

// Below this the axis would start too far left to be of use.
constexpr double kLowestUsableOrigin = 4;
constexpr double kFallbackOrigin = 5;

struct CurveAxes {
  long double LnOrigin = 0;
  long double PixelsPerLnHz = 0;
  long double Centre = 0;
  long double PixelsPerRadian = 0;
  long double PixelsPerDb = 0;
};

std::optional<std::int32_t> Column(const CurveAxes& axes, double frequency) {
  return RoundToPixel((std::log(static_cast<long double>(frequency)) - axes.LnOrigin) *
                      axes.PixelsPerLnHz);
}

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

void DrawPhaseCurve(Canvas& canvas, const CorrectionGraph& graph, double origin, double highest,
                    const CurveAxes& axes) {
  int slot = 0;
  while (slot < kGraphSlots && !(graph[slot].Frequency >= origin))
    ++slot;
  int count = 0;
  for (; slot < kGraphSlots && !EndsWalk(graph[slot], highest); ++slot) {
    const GraphPoint& point = graph[slot];
    if (!(point.Frequency > 0))
      continue;
    AddVertex(count, Column(axes, point.Frequency),
              RoundToPixel(axes.Centre - point.Phase * axes.PixelsPerRadian));
  }
  DrawPolyline(canvas, count);
}

void DrawMagnitudeCurve(Canvas& canvas, const CorrectionGraph& graph, double highest,
                        const CurveAxes& axes) {
  const long double lnTenOverTwenty = std::numbers::ln10_v<long double> / 20;
  int count = 0;
  for (int slot = 0; slot < kGraphSlots && !EndsWalk(graph[slot], highest); ++slot) {
    const GraphPoint& point = graph[slot];
    if (!(point.Frequency > 0) || !(point.Magnitude > 0))
      continue;
    const long double level = std::log(static_cast<long double>(point.Magnitude)) / lnTenOverTwenty;
    AddVertex(count, Column(axes, point.Frequency),
              RoundToPixel(axes.Centre - level * axes.PixelsPerDb));
  }
  DrawPolyline(canvas, count);
}

}  // namespace

void DrawResponseCurve(Canvas& canvas, const CorrectionGraph& graph, int width, int height,
                       double lowest, double highest, double pixelsPerDb,
                       std::uint32_t magnitudeColor, std::uint32_t phaseColor) {
  canvas.SetPenWidth(2);
  // Written so that a NaN lowest frequency takes the fallback too.
  const double origin = lowest >= kLowestUsableOrigin ? lowest : kFallbackOrigin;
  CurveAxes axes;
  axes.LnOrigin = std::log(static_cast<long double>(origin));
  axes.PixelsPerLnHz = width / std::log(static_cast<long double>(highest) / origin);
  axes.Centre = height / 2.0L;
  axes.PixelsPerRadian = axes.Centre / std::numbers::pi_v<long double>;
  axes.PixelsPerDb = pixelsPerDb;

  canvas.SetPenColor(phaseColor);
  DrawPhaseCurve(canvas, graph, origin, highest, axes);
  canvas.SetPenColor(magnitudeColor);
  DrawMagnitudeCurve(canvas, graph, highest, axes);
  canvas.SetPenWidth(1);
}

}  // namespace trimscribe
