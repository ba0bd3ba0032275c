// Exported chart images: the chart painters run on an image canvas for PNG or
// on an SVG canvas, and the result comes back as the file's bytes, for the
// caller to save like any other file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chart/canvas.h"
#include "chart/chart_image_size.h"

namespace trimscribe {

// Throws CommandError when the image cannot be made (no memory for the
// pixels, an encoder failure).
// An SVG's title is `title`, or "Trimscribe chart" when that is empty.
std::vector<std::uint8_t> EncodeChartImage(ChartImageFormat format, ImageSize size,
                                           const std::function<void(Canvas&)>& paint,
                                           const std::string& title = "");

// Makes the chart's "Arial" the metric-compatible Liberation Sans: for the
// window and for programs that draw charts without it.
void SubstituteChartFonts();

}  // namespace trimscribe
