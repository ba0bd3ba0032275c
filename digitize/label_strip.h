// A label strip made ready for the reader: scaled so its digits are the height
// the reader reads best, big scans down as well as small ones up, with a
// white border. Pure, so it is tested without the recognition library.
#pragma once

#include "digitize/label_reader.h"

namespace trimscribe {

// The digit height, in pixels, at which the reader reads best.
inline constexpr double kReadDigitHeight = 32;

// The scale that brings digits `digitHeight` pixels high to
// kReadDigitHeight, kept between 1/16 and 8.
double ReadingScale(double digitHeight);

// `strip` resampled by `scale`: area averages when shrinking, so the thin
// strokes of a big scan stay grey rather than fall between samples, bilinear
// when growing; then a white border of `pad` pixels all round.
GrayImage ScaleForReading(const GrayImage& strip, double scale, int pad = 10);

}  // namespace trimscribe
