// The overlays' legend: a small framed box in the chart's top right corner
// that names each trace beside a sample of its line.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "chart/canvas.h"
#include "model/editor_state.h"

namespace trimscribe {

// The overlays' own colours (0x00BBGGRR), taken in turn; none of them is a
// default chart colour.
inline constexpr std::array<std::uint32_t, 6> kOverlayColors = {
    0xFFFF00,  // cyan
    0xFF00FF,  // magenta
    0x0080FF,  // orange
    0xFF8080,  // light blue
    0x80FF80,  // light green
    0x8080FF,  // pink
};

struct LegendEntry {
  std::string Name;  // UTF-8
  std::uint32_t Color = 0;
  bool Dashed = true;
};

// Room left free at the right edge for the phase labels.
inline constexpr int kLegendRightMargin = 40;

// Draws the box with its right edge kLegendRightMargin left of the chart's
// right edge, background and frame in the grid's colours (slots 0 and 2),
// names in the label colour (slot 3). Nothing for no entries. Leaves the
// pen solid, 1 pixel. `scale` is how many times larger than the window's the
// canvas sets its fonts: the box's spacing and line samples grow with them.
void DrawLegend(Canvas& canvas, int width, std::span<const LegendEntry> entries,
                const DisplayColors& colors, double scale = 1);

}  // namespace trimscribe
