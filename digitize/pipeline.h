// From a chart image to a curve in Hz and dB: the one road the digitizer
// window and the batch tool both take. Callers differ only in how they ask
// for what is missing and how they show the result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "digitize/axis_calibration.h"
#include "digitize/image.h"
#include "digitize/inks.h"
#include "digitize/tracer.h"

namespace trimscribe {

struct DigitizeRequest {
  std::vector<ReferencePoint> References;
  // The curve's colour; without it, the colour under Start, else the colour
  // that draws most like a curve.
  std::optional<Rgb> Color;
  double Tolerance = kDefaultTolerance;
  // A pixel on the curve (the window's click, the batch tool's --start).
  std::optional<PixelPoint> Start;
};

struct DigitizeResult {
  // Ascending in frequency, one point per frequency.
  std::vector<TracePoint> Trace;
  Rgb Color;
  // True when the colour was found rather than given.
  bool ColorFound = false;
  // Other colours that also draw a curve, best first (only when the colour
  // was searched for).
  std::vector<CurveColorChoice> OtherColors;
  // Where the curve was looked for: inside the frame, or the reference
  // points' span widened a little when no frame was found.
  PixelRect Area;
  // The frequencies the trace covers and the plot spans (the frame's, or
  // the reference points' when no frame was found), in Hz.
  double CoveredLow = 0;
  double CoveredHigh = 0;
  double PlottedLow = 0;
  double PlottedHigh = 0;

  // Whether the trace covers less than half of the plot's frequency span
  // (on the logarithmic axis): too little to stand behind unasked.
  bool Partial() const;
};

// Calibrates, finds the colour when none is given, traces and orders the
// trace. Throws DigitizeError with the user's message when any step cannot
// be done.
DigitizeResult DigitizeChart(const RgbaImage& image, const DigitizeRequest& request);

// Sorts trace points by frequency and merges points at one frequency into
// their mean level; points without a finite, positive frequency or a finite
// level are dropped.
std::vector<TracePoint> SortAndMerge(std::vector<TracePoint> trace);

// "478–765 Hz of 20–20,000 Hz": the covered and the plotted range.
std::string CoverageText(const DigitizeResult& result);

// The message when no colour draws a curve.
inline constexpr const char* kNoCurveColor =
    "No curve colour found in the image: give the curve's colour or a point on the curve.";

}  // namespace trimscribe
