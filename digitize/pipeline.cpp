// The digitizer's pipeline: calibration, colour, trace, order.
#include "digitize/pipeline.h"

#include <algorithm>
#include <cmath>

#include "digitize/digitize_error.h"
#include "digitize/plot_area.h"
#include "digitize/tracer.h"
#include "model/units.h"

namespace trimscribe {

namespace {

// A frequency for a message: three significant digits, thousands grouped;
// a plot's edge, which lies a pixel or so off its round value, to two
// digits when that is within 2 %.
std::string Rounded(double frequency, bool edge = false) {
  if (!(frequency > 0) || !std::isfinite(frequency))
    return "?";
  const double magnitude = std::pow(10.0, std::floor(std::log10(frequency)) - 2);
  double value = std::nearbyint(frequency / magnitude) * magnitude;
  const double round = std::nearbyint(frequency / (10 * magnitude)) * 10 * magnitude;
  if (edge && std::abs(round - frequency) <= 0.02 * frequency)
    value = round;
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

std::string CoverageText(const FoundCurve& curve, const DigitizeResult& result) {
  return Rounded(curve.Low) + "\u2013" + Rounded(curve.High) + " Hz of " +
         Rounded(result.PlottedLow, true) + "\u2013" + Rounded(result.PlottedHigh, true) + " Hz";
}

double PlotShare(const FoundCurve& curve, const DigitizeResult& result) {
  if (curve.Trace.empty() || !(result.PlottedHigh > result.PlottedLow) ||
      !(result.PlottedLow > 0) || !(curve.Low > 0) || !(curve.High >= curve.Low))
    return 0;
  return std::log10(curve.High / curve.Low) / std::log10(result.PlottedHigh / result.PlottedLow);
}

bool CoversLittle(const FoundCurve& curve, const DigitizeResult& result) {
  return PlotShare(curve, result) < 0.5;
}

std::string RangeText(double low, double high) {
  return Rounded(low) + "\u2013" + Rounded(high) + " Hz";
}

std::string CurveSummary(const FoundCurve& curve) {
  return HexColor(curve.Color) + (curve.Style == CurveStyle::Dashed ? " dashed, " : " solid, ") +
         RangeText(curve.Low, curve.High) + ", support " +
         std::to_string(std::lround(curve.Support * 100)) + " %";
}

std::string CurveFileStem(const FoundCurve& curve) {
  return HexColor(curve.Color) + (curve.Style == CurveStyle::Dashed ? "-dashed" : "-solid");
}

std::vector<LevelPoint> LevelPoints(const std::vector<TracePoint>& trace) {
  std::vector<LevelPoint> points;
  points.reserve(trace.size());
  for (const TracePoint& point : trace)
    points.push_back({point.Frequency, point.Level, 0});
  return points;
}

void ChooseCurve(DigitizeResult& result, const DigitizeRequest&) {
  result.Chosen.reset();
  if (!result.Curves.empty())
    result.Chosen = 0;
}

DigitizeResult DigitizeChart(const RgbaImage& image, const DigitizeRequest& request) {
  return DigitizeChart(std::make_shared<const ChartScan>(ScanChart(image)), request);
}

DigitizeResult DigitizeChart(std::shared_ptr<const ChartScan> scan,
                             const DigitizeRequest& request) {
  const RgbaImage& image = scan->Page;
  const AxisCalibration calibration(request.References);
  DigitizeResult result;
  result.Scan = scan;
  result.Calibration = calibration;
  PixelRect area;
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
    area = *frame;
    const double middle = (frame->Top + frame->Bottom) / 2.0;
    const double a = calibration.FrequencyAt({frame->Left - 0.5, middle});
    const double b = calibration.FrequencyAt({frame->Right + 0.5, middle});
    result.PlottedLow = std::min(a, b);
    result.PlottedHigh = std::max(a, b);
  } else {
    const double marginX = std::max(8.0, 0.05 * (right - left));
    const double marginY = std::max(8.0, 0.05 * (bottom - top));
    area = {whole(left - marginX), whole(top - marginY), whole(right + marginX),
            whole(bottom + marginY)};
    result.PlottedLow = lowest;
    result.PlottedHigh = highest;
  }
  area.Left = std::max(area.Left, 0);
  area.Top = std::max(area.Top, 0);
  area.Right = std::min(area.Right, image.Width - 1);
  area.Bottom = std::min(area.Bottom, image.Height - 1);

  std::vector<Rgb> colors;
  if (request.Color) {
    colors.push_back(*request.Color);
  } else if (request.Start) {
    colors.push_back(PickColor(image, *request.Start));
  } else {
    const auto choices = RankCurveColors(image, inks, lines, area);
    if (choices.empty())
      throw DigitizeError(kNoCurveColor);
    for (const CurveColorChoice& choice : choices)
      colors.push_back(choice.Color);
  }
  for (std::size_t i = 0; i < colors.size(); ++i) {
    FoundCurve curve;
    curve.Color = colors[i];
    TraceSettings settings{curve.Color, request.Tolerance, request.Start, area, &lines};
    try {
      curve.Trace = SortAndMerge(TraceCurve(image, calibration, settings));
    } catch (const DigitizeError&) {
      if (i == 0)
        throw;
      continue;
    }
    if (!curve.Trace.empty()) {
      curve.Low = curve.Trace.front().Frequency;
      curve.High = curve.Trace.back().Frequency;
    }
    curve.Support = 1;
    if (CoversLittle(curve, result)) {
      curve.Verdict = CurveVerdict::Partial;
      curve.Message = "The trace covers only " + CoverageText(curve, result);
    }
    result.Curves.push_back(std::move(curve));
  }
  ChooseCurve(result, request);
  return result;
}

}  // namespace trimscribe
