// The digitizer's pipeline: calibration, colour, trace, order.
#include "digitize/pipeline.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "digitize/checks.h"
#include "digitize/digitize_error.h"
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

std::string HzText(double frequency) {
  return Rounded(frequency) + " Hz";
}

std::string EndsText(const FoundCurve& curve) {
  const bool low = curve.LowEnd == CurveEnd::Own, high = curve.HighEnd == CurveEnd::Own;
  if (!low && !high)
    return "";
  std::string text = "The curve itself ";
  if (low)
    text += "starts at " + HzText(curve.Low);
  if (low && high)
    text += " and ";
  if (high)
    text += "ends at " + HzText(curve.High);
  return text + " inside the frame; its end " + (low && high ? "values are" : "value is") +
         " held beyond.";
}

namespace {

// Whether a curve is a straight line on the chart (a tolerance line, a
// reference slope): its levels within a fraction of a dB of one line over
// log f.
bool Straight(const FoundCurve& curve) {
  if (curve.Trace.size() < 3)
    return true;
  double n = 0, su = 0, sv = 0, suu = 0, suv = 0;
  for (const TracePoint& point : curve.Trace) {
    const double u = std::log10(point.Frequency);
    n += 1;
    su += u;
    sv += point.Level;
    suu += u * u;
    suv += u * point.Level;
  }
  const double spread = n * suu - su * su;
  if (spread <= 0)
    return true;
  const double slope = (n * suv - su * sv) / spread;
  const double offset = (sv - slope * su) / n;
  double worst = 0;
  for (const TracePoint& point : curve.Trace)
    worst = std::max(worst, std::abs(point.Level - (offset + slope * std::log10(point.Frequency))));
  return worst < 0.3;
}

std::string ListText(const DigitizeResult& result, const std::vector<std::size_t>& which) {
  std::string text;
  for (const std::size_t i : which)
    text += "\n  " + std::to_string(i + 1) + ": " + CurveSummary(result.Curves[i]);
  return text;
}

}  // namespace

void ChooseCurve(DigitizeResult& result, const DigitizeRequest& request) {
  result.Chosen.reset();
  result.ChoiceText.clear();
  const std::size_t count = result.Curves.size();
  if (request.Curve) {
    if (*request.Curve < 1 || static_cast<std::size_t>(*request.Curve) > count) {
      throw DigitizeError("There is no curve " + std::to_string(*request.Curve) +
                          " on the chart; the curves found are 1 to " + std::to_string(count) +
                          ":" + [&] {
                            std::vector<std::size_t> all(count);
                            for (std::size_t i = 0; i < count; ++i)
                              all[i] = i;
                            return ListText(result, all);
                          }());
    }
    result.Chosen = static_cast<std::size_t>(*request.Curve - 1);
    return;
  }
  if (count == 0)
    return;
  if (request.Color || request.Start) {
    // Traced from the colour or the point given: the first is that curve.
    result.Chosen = 0;
    return;
  }
  // The one clear response curve: of the curves over a good part of the
  // plot, the one that is not a straight line; several such curves are for
  // the user to choose from.
  std::vector<std::size_t> comparable;
  for (std::size_t i = 0; i < count; ++i) {
    const FoundCurve& curve = result.Curves[i];
    if (curve.Verdict != CurveVerdict::Refused && PlotShare(curve, result) >= 0.5 &&
        !Straight(curve))
      comparable.push_back(i);
  }
  if (comparable.size() == 1) {
    result.Chosen = comparable.front();
    return;
  }
  if (comparable.empty()) {
    // Nothing that reads as a response curve over most of the plot: the best
    // of what was found, for the checks to speak about.
    result.Chosen = 0;
    return;
  }
  result.ChoiceText = "The chart has " + std::to_string(comparable.size()) +
                      " curves that could be the one to read:" + ListText(result, comparable);
}

namespace {

// The frame the reference points lie in, of the panels found.
std::optional<PlotFrame> FrameFor(const ChartScan& scan,
                                  const std::vector<ReferencePoint>& points) {
  if (scan.Panels.empty() || points.empty())
    return scan.Frame;
  double x = 0, y = 0;
  for (const ReferencePoint& point : points) {
    x += point.X / static_cast<double>(points.size());
    y += point.Y / static_cast<double>(points.size());
  }
  for (const PlotFrame& frame : scan.Panels)
    if (frame.Edge.Contains({x, y}))
      return frame;
  return std::nullopt;
}

// Whether a trace is broken into many short pieces of about one length: a
// dashed line.
CurveStyle StyleOf(const std::vector<TracePoint>& trace, double stepU) {
  int gaps = 0;
  for (std::size_t i = 1; i < trace.size(); ++i) {
    const double steps = std::log10(trace[i].Frequency / trace[i - 1].Frequency) / stepU;
    gaps += steps > 2.5 && steps < 40 ? 1 : 0;
  }
  return gaps >= 12 ? CurveStyle::Dashed : CurveStyle::Solid;
}

}  // namespace

DigitizeResult DigitizeChart(const RgbaImage& image, const DigitizeRequest& request) {
  return DigitizeChart(std::make_shared<const ChartScan>(ScanChart(image)), request);
}

DigitizeResult DigitizeChart(std::shared_ptr<const ChartScan> scanned,
                             const DigitizeRequest& request) {
  const ChartScan& scan = *scanned;
  DigitizeResult result;
  result.Scan = scanned;
  result.Calibration.emplace(request.References);
  const AxisCalibration& calibration = *result.Calibration;
  // A point that does not fit the others is named before anything is read.
  if (const auto misfit = MisfitText(calibration))
    throw DigitizeError(*misfit);

  // The plot: the frame the points lie in, else the whole image.
  const std::optional<PlotFrame> frame = FrameFor(scan, request.References);
  std::optional<Quad> inside;
  PixelRect area{0, 0, scan.Width - 1, scan.Height - 1};
  if (frame) {
    inside = frame->Inside;
    area = frame->Inside.Bounds();
    const auto& e = frame->Edge.Corners;
    const double a = calibration.FrequencyAt({(e[0].X + e[3].X) / 2, (e[0].Y + e[3].Y) / 2});
    const double b = calibration.FrequencyAt({(e[1].X + e[2].X) / 2, (e[1].Y + e[2].Y) / 2});
    result.PlottedLow = std::min(a, b);
    result.PlottedHigh = std::max(a, b);
  } else {
    const double middle = (scan.Height - 1) / 2.0;
    const double a = calibration.FrequencyAt({-0.5, middle});
    const double b = calibration.FrequencyAt({scan.Width - 0.5, middle});
    result.PlottedLow = std::min(a, b);
    result.PlottedHigh = std::max(a, b);
  }
  area.Left = std::max(area.Left, 0);
  area.Top = std::max(area.Top, 0);
  area.Right = std::min(area.Right, scan.Width - 1);
  area.Bottom = std::min(area.Bottom, scan.Height - 1);

  // Every curve colour, or the one asked for.
  std::vector<Rgb> colors;
  if (request.Color) {
    colors.push_back(*request.Color);
  } else if (request.Start) {
    colors.push_back(PickColor(scan.Page, *request.Start));
  } else {
    const auto choices = RankCurveColors(scan, area);
    if (choices.empty())
      throw DigitizeError(kNoCurveColor);
    for (const CurveColorChoice& choice : choices)
      colors.push_back(choice.Color);
  }
  const double stepU = 1 / calibration.PixelsPerDecade();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    FoundCurve curve;
    curve.Color = colors[i];
    const TraceSettings settings{curve.Color, request.Tolerance, request.Start, inside, true};
    try {
      curve.Trace = SortAndMerge(TraceCurve(scan, calibration, settings));
    } catch (const DigitizeError&) {
      // The colour asked for must be there; of the colours found, one that
      // does not draw a curve after all is left out.
      if (i == 0 && (request.Color || request.Start))
        throw;
      continue;
    }
    curve.Style = StyleOf(curve.Trace, stepU);
    result.Curves.push_back(std::move(curve));
  }
  if (result.Curves.empty())
    throw DigitizeError(kNoCurveColor);
  CheckCurves(result, {scan, calibration, inside, request.Tolerance});
  ChooseCurve(result, request);
  return result;
}

}  // namespace trimscribe
