// The chart's two axes as small value types, so that every painter, the
// cursor line and a click on the chart map values and pixels the same way.
//
// Frequency runs logarithmically, level and phase linearly; rows grow
// downwards from row 0 at the top:
//
//   column of f  = (ln f - ln lowest) * PixelsPerLnHz
//   f at column  = exp(ln lowest + x / PixelsPerLnHz)
//   row of v     = Centre - v * PixelsPerUnit
//   v at row     = (Centre - y) / PixelsPerUnit
//
// Positions are real numbers in long double; rounding them to pixels is the
// caller's, as only the caller knows what a position without a pixel means.
#pragma once

#include <cmath>
#include <optional>

namespace trimscribe {

struct FrequencyAxis {
  long double LnLowest = 0;  // ln of the frequency at column 0
  long double PixelsPerLnHz = 0;

  static FrequencyAxis FromLowest(double lowest, long double pixelsPerLnHz) {
    return {std::log(static_cast<long double>(lowest)), pixelsPerLnHz};
  }

  // The axis of a chart `width` pixels wide with `lowest` at column 0 and
  // `highest` at column `width`:
  //   PixelsPerLnHz = width / ln(highest / lowest).
  // None where no such axis exists: lowest not above 0, a ratio
  // highest / lowest that is not finite and above 0, equal ends, or a scale
  // too large for a double.
  static std::optional<FrequencyAxis> Spanning(double lowest, double highest, int width) {
    if (!(lowest > 0))
      return std::nullopt;
    const long double ratio = static_cast<long double>(highest) / lowest;
    if (!(ratio > 0) || !std::isfinite(ratio))
      return std::nullopt;
    const long double lnRatio = std::log(ratio);
    if (lnRatio == 0)
      return std::nullopt;
    const long double pixelsPerLnHz = width / lnRatio;
    if (!std::isfinite(static_cast<double>(pixelsPerLnHz)))
      return std::nullopt;
    return FromLowest(lowest, pixelsPerLnHz);
  }

  // For f above 0.
  long double Column(double f) const {
    return (std::log(static_cast<long double>(f)) - LnLowest) * PixelsPerLnHz;
  }
  long double FrequencyAt(long double x) const { return std::exp(LnLowest + x / PixelsPerLnHz); }

  friend bool operator==(const FrequencyAxis&, const FrequencyAxis&) = default;
};

// The level axis in dB (PixelsPerUnit is the chart's pixels per dB) and the
// phase axis in radians share this form: both are centred on the chart.
struct LevelAxis {
  long double Centre = 0;  // row of 0, height / 2 as a real number
  long double PixelsPerUnit = 0;

  long double Row(long double value) const { return Centre - value * PixelsPerUnit; }
  long double LevelAt(long double y) const { return (Centre - y) / PixelsPerUnit; }

  friend bool operator==(const LevelAxis&, const LevelAxis&) = default;
};

}  // namespace trimscribe
