// The cursor line: a vertical hairline at the cursor's grid frequency over
// the whole height of the chart.
#pragma once

#include <cstdint>

#include "chart/canvas.h"
#include "model/axis.h"

namespace trimscribe {

// Draws from row 0 towards row `height` at the column of `frequency` on the
// chart's axis, 1 pixel wide in `color`. A frequency of 0 or below, or a
// column that is no pixel, draws nothing.
void DrawCursorLine(Canvas& canvas, int height, double frequency, const FrequencyAxis& axis,
                    std::uint32_t color);

}  // namespace trimscribe
