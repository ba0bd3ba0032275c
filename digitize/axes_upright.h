// The axes finder's own search of a page turned upright, for a scan that
// found no frame: bottom and left labels only, labels' fit alone.
#pragma once

#include "digitize/axes_finder.h"

namespace trimscribe {

FoundAxes FindAxesUpright(const RgbaImage& image, LabelReader& reader);

}  // namespace trimscribe
