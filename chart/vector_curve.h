// The response curve and the overlay traces for pictures: the same vertices
// as the window's painters, on the same axes, but at their real positions,
// so that a vector drawing keeps them whole and a raster canvas rounds them
// exactly as the window does.
#pragma once

#include <cstdint>

#include "chart/canvas.h"
#include "model/editor_state.h"

namespace trimscribe {

// As DrawResponseCurve, through Canvas::PolylineF.
void DrawResponseCurveAtRealPositions(Canvas& canvas, const CorrectionGraph& graph, int width,
                                      int height, double lowest, double highest, double pixelsPerDb,
                                      std::uint32_t magnitudeColor, std::uint32_t phaseColor);

// As DrawLevelTrace, through Canvas::PolylineF.
void DrawLevelTraceAtRealPositions(Canvas& canvas, const CorrectionGraph& graph, int width,
                                   int height, double lowest, double highest, double pixelsPerDb,
                                   std::uint32_t color);

}  // namespace trimscribe
