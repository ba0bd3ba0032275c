// The response curve plot: the correction graph drawn over the chart grid as
// a phase polyline and, on top of it, a magnitude polyline.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "chart/canvas.h"
#include "model/axis.h"
#include "model/editor_state.h"

namespace trimscribe {

inline constexpr int kCurveVertexCapacity = 8192;

// Where each curve's vertices are gathered before they go to the canvas as
// one polyline; the magnitude curve overwrites the phase curve's. Kept for
// the whole run so that plotting allocates nothing.
extern std::array<CanvasPoint, kCurveVertexCapacity> CurveVertexBuffer;

struct CurveAxes {
  FrequencyAxis Frequency;
  LevelAxis Level;  // dB
  LevelAxis Phase;  // radians
};

// Where the curves' frequency axis starts: at lowest, or at 5 Hz when lowest
// is below 4 Hz (or not a number).
double CurveAxisOrigin(double lowest);

// The axes the curves are drawn on in a chart of width x height whose
// frequency axis runs from origin to highest; none where that axis has no
// scale, and the curves then have no place.
std::optional<CurveAxes> MakeCurveAxes(int width, int height, double origin, double highest,
                                       double pixelsPerDb);

// The column of every slot the curves walk, computed once for both curves:
// the logarithm is most of the cost of a vertex.
using SlotColumns = std::array<std::optional<std::int32_t>, kGraphSlots>;

// Columns and magnitude rows of the last drawing, slot by slot, with the
// values they came from. Most repaints (a cursor step, an exposed window, a
// typed field) show the same curve, and an edit changes a stretch of it, so
// only slots whose frequency or magnitude changed, or all of them after the
// axes changed, pay for their logarithm again. The caller keeps one for as
// long as it repaints, so that plotting allocates nothing; the painters only
// read and refresh it, and a fresh one gives the same picture.
struct VertexMemo {
  CurveAxes Axes;
  bool AxesValid = false;
  std::array<double, kGraphSlots> Frequency{};
  std::array<bool, kGraphSlots> ColumnValid{};
  SlotColumns Column;
  std::array<double, kGraphSlots> Magnitude{};
  std::array<bool, kGraphSlots> RowValid{};
  std::array<std::optional<std::int32_t>, kGraphSlots> Row;
};

// Draws the phase curve (2 pixels, phaseColor) and then the magnitude curve
// (2 pixels, magnitudeColor) on the chart geometry of DrawChartGrid, with
// the frequency axis starting at 5 Hz when lowest is below 4 Hz. Each walk
// ends at the first point at or above highest or after the last slot. A
// point without a place on the chart (frequency or magnitude 0 or below, or
// a position that is not a finite pixel) gives no vertex. Leaves the pen at
// 1 pixel in magnitudeColor.
void DrawResponseCurve(Canvas& canvas, const CorrectionGraph& graph, int width, int height,
                       double lowest, double highest, double pixelsPerDb,
                       std::uint32_t magnitudeColor, std::uint32_t phaseColor, VertexMemo& memo);

// The level of a curve on the same axes as a thin dashed trace (1 pixel, in
// color), for a curve shown only to compare against; no phase. Leaves the
// pen solid, 1 pixel, in color.
void DrawLevelTrace(Canvas& canvas, const CorrectionGraph& graph, int width, int height,
                    double lowest, double highest, double pixelsPerDb, std::uint32_t color,
                    VertexMemo& memo);

}  // namespace trimscribe
