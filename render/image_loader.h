// Loading a chart image for the digitizer: Qt decodes the file, the digitizer
// gets plain RGBA pixels. Shared by the digitizer window and the batch tool.
#pragma once

#include <QImage>
#include <string>

#include "digitize/image.h"

namespace trimscribe {

// Images above this many pixels are refused before they are decoded.
inline constexpr long long kMaxChartPixels = 100'000'000;

// Reads the file with its orientation tag applied, so pixel positions are
// those of the image as it is shown. Throws DigitizeError with the message
// for a file that is missing, empty, not an image, of an unsupported format,
// broken or truncated, or over the size limit; never returns half an image.
QImage LoadChartImage(const std::string& path);

// The pixels of any image, as straight (not premultiplied) RGBA.
RgbaImage ToRgbaImage(const QImage& image);

}  // namespace trimscribe
