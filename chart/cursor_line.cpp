#include "chart/cursor_line.h"

#include "chart/pixel.h"
#include "model/axis.h"

namespace trimscribe {

void DrawCursorLine(Canvas& canvas, int height, double frequency, double lowest,
                    double pixelsPerLnHz, std::uint32_t color) {
  if (!(frequency > 0) || !(lowest > 0))
    return;
  const FrequencyAxis axis = FrequencyAxis::FromLowest(lowest, pixelsPerLnHz);
  if (const auto x = chart_detail::RoundToPixel(axis.Column(frequency))) {
    canvas.SetPenWidth(1);
    canvas.SetPenColor(color);
    canvas.Line(*x, 0, *x, height);
  }
}

}  // namespace trimscribe
