// Loading a chart image for the digitizer: Qt decodes the file, the digitizer
// gets plain RGBA pixels. Shared by the digitizer window and the batch tool.
#pragma once

#include <QImage>
#include <string>

#include "digitize/image.h"

namespace trimscribe {

// Images above this many pixels are refused before they are decoded, and
// again if what the decoder gives is larger.
inline constexpr long long kMaxChartPixels = 100'000'000;
bool WithinPixelLimit(long long width, long long height);

// SVG text, plain or as it expands from a compressed file, above this size is
// refused before it is drawn: the drawing takes time and memory in proportion.
inline constexpr long long kMaxSvgBytes = 8LL << 20;

// Refuses, naming the file, an SVG or SVGZ file whose text is over
// kMaxSvgBytes (also as it expands) or that nests or reuses its elements
// past what any chart needs.
void RequireBoundedSvg(const std::string& path);

// Reads the file with its orientation tag applied, so pixel positions are
// those of the image as it is shown. Throws DigitizeError with the message
// for a file that is missing, empty, not an image, of an unsupported format,
// broken or truncated (also where its decoder does not notice), or over the
// size limits; never returns half an image. Nothing the decoders say reaches
// the terminal. SVG needs the application object (for its fonts).
QImage LoadChartImage(const std::string& path);

// The pixels of any image, as straight (not premultiplied) RGBA.
RgbaImage ToRgbaImage(const QImage& image);

// ToRgbaImage(LoadChartImage(path)), with the same refusals, in about half
// the memory and time for a large picture: the decoder writes into the
// digitizer's own buffer where it can.
RgbaImage LoadChartPixels(const std::string& path);

}  // namespace trimscribe
