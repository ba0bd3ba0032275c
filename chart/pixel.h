// Turning a real chart position into a pixel coordinate: to the nearest
// integer with halves to the even neighbour, and only when it fits.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace trimscribe::chart_detail {

// Empty for NaN, an infinity or a position outside the 32-bit pixel range,
// so no such value ever reaches a canvas.
inline std::optional<std::int32_t> RoundToPixel(long double position) {
  if (!std::isfinite(position))
    return std::nullopt;
  // Relies on the default rounding mode (to nearest, ties to even). rint
  // rounds as nearbyint does; it only may raise the inexact flag, which
  // nothing reads, and spares the x87 control-word round trip that made
  // nearbyint a third of a repaint.
  const long double rounded = std::rint(position);
  if (rounded < std::numeric_limits<std::int32_t>::min() ||
      rounded > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace trimscribe::chart_detail
