// The digitizer's pipeline: calibration, colour, trace, order.
#include "digitize/pipeline.h"

#include <algorithm>
#include <cmath>

#include "digitize/digitize_error.h"
#include "model/units.h"

namespace trimscribe {

bool DigitizeResult::Partial() const {
  if (Trace.empty() || !(PlottedHigh > PlottedLow) || !(PlottedLow > 0))
    return true;
  const double covered = std::log10(CoveredHigh / CoveredLow);
  const double plotted = std::log10(PlottedHigh / PlottedLow);
  return covered < 0.5 * plotted;
}

std::vector<TracePoint> SortAndMerge(std::vector<TracePoint> trace) {
  std::erase_if(trace, [](const TracePoint& point) {
    return !(point.Frequency > 0) || !std::isfinite(point.Frequency) || !std::isfinite(point.Level);
  });
  std::stable_sort(trace.begin(), trace.end(), [](const TracePoint& a, const TracePoint& b) {
    return a.Frequency < b.Frequency;
  });
  std::vector<TracePoint> merged;
  int count = 1;
  for (const TracePoint& point : trace) {
    if (!merged.empty() && merged.back().Frequency == point.Frequency) {
      ++count;
      merged.back().Level += (point.Level - merged.back().Level) / count;
      continue;
    }
    count = 1;
    merged.push_back(point);
  }
  return merged;
}

namespace {

// A frequency for a message: three significant digits, thousands grouped.
std::string Rounded(double frequency) {
  if (!(frequency > 0) || !std::isfinite(frequency))
    return "?";
  const double magnitude = std::pow(10.0, std::floor(std::log10(frequency)) - 2);
  const double value = std::nearbyint(frequency / magnitude) * magnitude;
  const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  std::string text = FormatGrouped(value, 15, decimals);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0')
      text.pop_back();
    if (text.back() == '.')
      text.pop_back();
  }
  return text;
}

}  // namespace

std::string CoverageText(const DigitizeResult& result) {
  return Rounded(result.CoveredLow) + "\u2013" + Rounded(result.CoveredHigh) + " Hz of " +
         Rounded(result.PlottedLow) + "\u2013" + Rounded(result.PlottedHigh) + " Hz";
}

DigitizeResult DigitizeChart(const RgbaImage& image, const DigitizeRequest& request) {
  const AxisCalibration calibration(request.References);
  DigitizeResult result;
  if (request.Color) {
    result.Color = *request.Color;
  } else if (request.Start) {
    result.Color = PickColor(image, *request.Start);
  } else {
    const auto found = FindCurveColor(image);
    if (!found)
      throw DigitizeError(kNoCurveColor);
    result.Color = *found;
    result.ColorFound = true;
  }
  result.Trace = SortAndMerge(
      TraceCurve(image, calibration, {result.Color, request.Tolerance, request.Start}));
  if (!result.Trace.empty()) {
    result.CoveredLow = result.Trace.front().Frequency;
    result.CoveredHigh = result.Trace.back().Frequency;
  }
  return result;
}

}  // namespace trimscribe
