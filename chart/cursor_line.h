// The cursor line: a vertical hairline at the cursor's grid frequency over
// the whole height of the chart.
#pragma once

#include <cstdint>

#include "chart/canvas.h"

namespace trimscribe {

// Draws from row 0 towards row `height` at the column of `frequency` on the
// axis starting at `lowest`, 1 pixel wide in `color`. A frequency or lowest of
// 0 or below, or a column that is no pixel, draws nothing.
void DrawCursorLine(Canvas& canvas, int height, double frequency, double lowest,
                    double pixelsPerLnHz, std::uint32_t color);

}  // namespace trimscribe
