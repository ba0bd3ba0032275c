// The digitizer's pipeline: calibration, colour, trace, order.
#include "digitize/pipeline.h"

#include <algorithm>
#include <cmath>

#include "digitize/digitize_error.h"
#include "model/units.h"

namespace trimscribe {

// Whether the trace spans less than half the plot, measured in decades as the axis is drawn. For
// 478 to 765 Hz of 20 to 20,000 Hz that is 0.2 of 3 decades, so partial. An empty trace or an
// unusable plotted range also counts as partial.
bool DigitizeResult::Partial() const {
  if (Trace.empty() || !(PlottedHigh > PlottedLow) || !(PlottedLow > 0))
    return true;
  const double covered = std::log10(CoveredHigh / CoveredLow);
  const double plotted = std::log10(PlottedHigh / PlottedLow);
  return covered < 0.5 * plotted;
}

std::vector<TracePoint> SortAndMerge(std::vector<TracePoint> trace) {
  // Must precede the sort: a frequency that is not a number would break the ordering the sort
  // relies on.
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
      // Running mean of the levels at one frequency: 1, 2 and 6 give 1, then 1.5, then 3. The
      // count starts again at 1 with each new frequency.
      merged.back().Level += (point.Level - merged.back().Level) / count;
      continue;
    }
    count = 1;
    merged.push_back(point);
  }
  return merged;
}

namespace {

// A frequency for a message: three significant digits, thousands grouped;
// a plot's edge, which lies a pixel or so off its round value, to two
// digits when that is within 2 %.
std::string Rounded(double frequency, bool edge = false) {
  if (!(frequency > 0) || !std::isfinite(frequency))
    return "?";
  // The place value of the third significant digit: 10 for 1234, which becomes 1230. An edge at
  // 20.3 has 20 as its two-digit value, 0.3 away and within 2 %, so it reads 20.
  const double magnitude = std::pow(10.0, std::floor(std::log10(frequency)) - 2);
  double value = std::nearbyint(frequency / magnitude) * magnitude;
  const double round = std::nearbyint(frequency / (10 * magnitude)) * 10 * magnitude;
  if (edge && std::abs(round - frequency) <= 0.02 * frequency)
    value = round;
  const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  std::string text = FormatGrouped(value, 15, decimals);
  // Zeros are stripped only after a decimal point; otherwise 200 would shrink to 2.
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
         Rounded(result.PlottedLow, true) + "\u2013" + Rounded(result.PlottedHigh, true) + " Hz";
}

DigitizeResult DigitizeChart(const RgbaImage& image, const DigitizeRequest& request) {
  // Built first, so that unusable reference points throw before any work on the image.
  const AxisCalibration calibration(request.References);
  DigitizeResult result;
  const ChartInks inks = FindInks(image);
  const StraightLines lines(image, inks.Paper);

  // The reference points' span; the frame around it when one is printed.
  double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
  double lowest = 1e300, highest = -1e300;
  for (const ReferencePoint& point : request.References) {
    left = std::min(left, point.X);
    right = std::max(right, point.X);
    top = std::min(top, point.Y);
    bottom = std::max(bottom, point.Y);
    lowest = std::min(lowest, point.Frequency);
    highest = std::max(highest, point.Frequency);
  }
  const auto whole = [](double value) { return static_cast<int>(std::lround(value)); };
  const PixelRect span{whole(left), whole(top), whole(right), whole(bottom)};
  if (const auto frame = FindPlotArea(lines, span)) {
    result.Area = *frame;
    const double middle = (frame->Top + frame->Bottom) / 2.0;
    // Pixel coordinates mark centres, so half a pixel outwards reaches the frame's outer edge.
    // Mid-height is used because on a tilted scan the frequency along an edge changes with y.
    const double a = calibration.FrequencyAt({frame->Left - 0.5, middle});
    const double b = calibration.FrequencyAt({frame->Right + 0.5, middle});
    // Sorted by value, since the frequency may fall from left to right.
    result.PlottedLow = std::min(a, b);
    result.PlottedHigh = std::max(a, b);
  } else {
    // Without a frame the area is the references' span plus 5 % a side, at least 8 pixels: 30 for
    // a span of 600. The plotted range stays that of the references, without the margin.
    const double marginX = std::max(8.0, 0.05 * (right - left));
    const double marginY = std::max(8.0, 0.05 * (bottom - top));
    result.Area = {whole(left - marginX), whole(top - marginY), whole(right + marginX),
                   whole(bottom + marginY)};
    result.PlottedLow = lowest;
    result.PlottedHigh = highest;
  }
  result.Area.Left = std::max(result.Area.Left, 0);
  result.Area.Top = std::max(result.Area.Top, 0);
  result.Area.Right = std::min(result.Area.Right, image.Width - 1);
  result.Area.Bottom = std::min(result.Area.Bottom, image.Height - 1);

  // A given colour wins over the click, and the click over the search. The click still goes to the
  // tracer as the start in either case.
  if (request.Color) {
    result.Color = *request.Color;
  } else if (request.Start) {
    result.Color = PickColor(image, *request.Start);
  } else {
    const auto choices = RankCurveColors(image, inks, lines, result.Area);
    if (choices.empty())
      throw DigitizeError(kNoCurveColor);
    result.Color = choices.front().Color;
    result.ColorFound = true;
    result.OtherColors.assign(choices.begin() + 1, choices.end());
  }
  // The settings hold a pointer to lines, which must therefore outlive the trace.
  TraceSettings settings{result.Color, request.Tolerance, request.Start, result.Area, &lines};
  result.Trace = SortAndMerge(TraceCurve(image, calibration, settings));
  // SortAndMerge leaves ascending frequencies, so the first and last points are the covered range.
  if (!result.Trace.empty()) {
    result.CoveredLow = result.Trace.front().Frequency;
    result.CoveredHigh = result.Trace.back().Frequency;
  }
  return result;
}

}  // namespace trimscribe
