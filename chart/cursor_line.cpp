/*
 * Turns the frequency into one pixel column and draws there, touching the pen only when a line
 * follows.
 */
#include "chart/cursor_line.h"

#include "chart/pixel.h"
#include "model/axis.h"

namespace trimscribe {

void DrawCursorLine(Canvas& canvas, int height, double frequency, const FrequencyAxis& axis,
                    std::uint32_t color) {
  // Written negated so that NaN is turned away too.
  if (!(frequency > 0))
    return;
  if (const auto x = chart_detail::RoundToPixel(axis.Column(frequency))) {
    canvas.SetPenWidth(1);
    canvas.SetPenColor(color);
    canvas.Line(*x, 0, *x, height);
  }
}

}  // namespace trimscribe
