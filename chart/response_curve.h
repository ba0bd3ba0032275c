// The response curve plot: the correction graph drawn over the chart grid as
// a phase polyline and, on top of it, a magnitude polyline.
#pragma once

#include <array>
#include <cstdint>

#include "chart/canvas.h"
#include "model/editor_state.h"

namespace trimscribe {

inline constexpr int kCurveVertexCapacity = 8192;

// Where each curve's vertices are gathered before they go to the canvas as
// one polyline; the magnitude curve overwrites the phase curve's. Kept for
// the whole run so that plotting allocates nothing.
extern std::array<CanvasPoint, kCurveVertexCapacity> CurveVertexBuffer;

// Draws the phase curve (2 pixels, phaseColor) and then the magnitude curve
// (2 pixels, magnitudeColor) on the chart geometry of DrawChartGrid, with
// the frequency axis starting at 5 Hz when lowest is below 4 Hz. Each walk
// ends at the first point at or above highest or after the last slot. A
// point without a place on the chart (frequency or magnitude 0 or below, or
// a position that is not a finite pixel) gives no vertex. Leaves the pen at
// 1 pixel in magnitudeColor.
void DrawResponseCurve(Canvas& canvas, const CorrectionGraph& graph, int width, int height,
                       double lowest, double highest, double pixelsPerDb,
                       std::uint32_t magnitudeColor, std::uint32_t phaseColor);

// The level of a curve on the same axes as a thin dashed trace (1 pixel, in
// color), for a curve shown only to compare against; no phase. Leaves the
// pen solid, 1 pixel, in color.
void DrawLevelTrace(Canvas& canvas, const CorrectionGraph& graph, int width, int height,
                    double lowest, double highest, double pixelsPerDb, std::uint32_t color);

}  // namespace trimscribe
