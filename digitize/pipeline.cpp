// The digitizer's pipeline: calibration, colour, trace, order.
#include "digitize/pipeline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "digitize/checks.h"
#include "digitize/digitize_error.h"
#include "digitize/label_boxes.h"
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

// The lettering printed inside the plot: characters (as tall as a letter, not
// a hairline) put together into labels, and labels of one line of text
// joined across the gaps between their words, where characters that run
// together into a piece too long for a character may be. Each is widened by
// its height at either side and by half of it above and below, or to the
// border of a box drawn round it.
std::vector<PixelRect> Lettering(const ChartScan& scan) {
  std::vector<GlyphBox> glyphs;
  for (const TextBox& box : scan.Text)
    if (box.Bounds.Height() >= 8 && box.Bounds.Width() * 4 >= box.Bounds.Height() &&
        (scan.LayersAt((box.Bounds.Left + box.Bounds.Right) / 2,
                       (box.Bounds.Top + box.Bounds.Bottom) / 2) &
         kOutsideFrame) == 0)
      glyphs.push_back({box.Bounds.Left - 0.5, box.Bounds.Top - 0.5, box.Bounds.Right + 0.5,
                        box.Bounds.Bottom + 0.5});
  std::vector<GlyphBox> lines;
  for (const LabelBox& label : GroupLabels(glyphs)) {
    const GlyphBox& b = label.Bounds;
    if (!lines.empty()) {
      GlyphBox& last = lines.back();
      const double overlap = std::min(last.Bottom, b.Bottom) - std::max(last.Top, b.Top);
      const double height = std::max(last.Height(), b.Height());
      if (overlap >= 0.7 * height && b.Left >= last.Left && b.Left - last.Right <= 4 * height) {
        last = {last.Left, std::min(last.Top, b.Top), std::max(last.Right, b.Right),
                std::max(last.Bottom, b.Bottom)};
        continue;
      }
    }
    lines.push_back(b);
  }
  // Whether a row (or column) of the page is inked along most of a span,
  // a pixel either side allowed for a turned page: a box's border.
  const auto inked = [&](int x, int y) { return scan.Contains(x, y) && scan.InkAt(x, y) >= 0; };
  const auto ruled = [&](int at, int from, int to, bool row) {
    int on = 0;
    for (int k = from; k <= to; ++k)
      on += row ? inked(k, at - 1) || inked(k, at) || inked(k, at + 1)
                : inked(at - 1, k) || inked(at, k) || inked(at + 1, k);
    return on >= 0.8 * (to - from + 1);
  };
  std::vector<PixelRect> words;
  for (const GlyphBox& b : lines) {
    const double margin = b.Height();
    PixelRect word{static_cast<int>(std::floor(b.Left - margin)),
                   static_cast<int>(std::floor(b.Top - margin / 2)),
                   static_cast<int>(std::ceil(b.Right + margin)),
                   static_cast<int>(std::ceil(b.Bottom + margin / 2))};
    // A box drawn round it, up to twice its height away: the box is the
    // lettering's, border and all.
    const int left = static_cast<int>(b.Left), right = static_cast<int>(b.Right);
    const int top = static_cast<int>(b.Top), bottom = static_cast<int>(b.Bottom);
    const int reach = static_cast<int>(2 * b.Height());
    std::optional<int> boxTop, boxBottom, boxLeft, boxRight;
    for (int y = top - 1; y >= top - reach && !boxTop; --y)
      if (ruled(y, left, right, true))
        boxTop = y;
    for (int y = bottom + 1; y <= bottom + reach && !boxBottom; ++y)
      if (ruled(y, left, right, true))
        boxBottom = y;
    if (boxTop && boxBottom) {
      // The sides: along both borders for as far as they run (past the
      // words beside this one in the box), the first column ruled from one
      // border to the other.
      const auto border = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
          if (inked(x, y + dy) && (scan.LayersAt(x, y + dy) & kOnHorizontalLine) == 0)
            return true;
        return false;
      };
      const auto side = [&](int from, int step) -> std::optional<int> {
        int x = from;
        for (int k = 0; k <= reach; x += step, ++k)
          if (ruled(x, *boxTop, *boxBottom, false))
            return x;
        // Farther, a box's corners: its borders end at the side, where a
        // grid line would go on.
        for (; border(x, *boxTop) && border(x, *boxBottom); x += step)
          if (ruled(x, *boxTop, *boxBottom, false))
            return !border(x + 3 * step, *boxTop) && !border(x + 3 * step, *boxBottom)
                       ? std::optional<int>(x)
                       : std::nullopt;
        return std::nullopt;
      };
      boxLeft = side(left - 1, -1);
      boxRight = side(right + 1, +1);
    }
    if (boxLeft && boxRight)
      word = {std::min(word.Left, *boxLeft - 3), std::min(word.Top, *boxTop - 3),
              std::max(word.Right, *boxRight + 3), std::max(word.Bottom, *boxBottom + 3)};
    words.push_back(word);
  }
  return words;
}

// A trace's points on a word printed over the curve follow the letters, not
// the curve: they are taken out, and the curve is bridged there as over any
// other gap. Only between points of the curve's own: a trace that ends
// there keeps its end, for the checks to judge.
std::vector<TracePoint> OffLettering(std::vector<TracePoint> trace,
                                     const std::vector<PixelRect>& words) {
  const auto onWord = [&](const TracePoint& point) {
    return std::any_of(words.begin(), words.end(),
                       [&](const PixelRect& word) { return word.Contains(point.X, point.Y); });
  };
  const auto first = std::find_if_not(trace.begin(), trace.end(), onWord);
  const auto last = std::find_if_not(trace.rbegin(), trace.rend(), onWord).base();
  if (first >= last)
    return trace;
  trace.erase(std::remove_if(first, last, onWord), last);
  return trace;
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

// Whether two curves are one curve traced in two inks (the darker core of a
// blurred line and its paler edges, each bridging where the other found ink):
// where both were traced, their mean distance over every tenth of a decade
// under six pixels. A paler edge lies within a blurred line's width of its
// core; two curves drawn apart are farther apart over a stretch.
bool Coincide(const FoundCurve& a, const FoundCurve& b, double pixelsPerDb) {
  constexpr double kStretch = 0.1;  // decades
  int both = 0;
  std::map<long, std::pair<double, int>> stretches;  // offset sum (px) and count
  for (const TracePoint& point : a.Trace) {
    const auto it = std::lower_bound(b.Trace.begin(), b.Trace.end(), point.Frequency,
                                     [](const TracePoint& p, double f) { return p.Frequency < f; });
    if (it == b.Trace.begin() || it == b.Trace.end())
      continue;
    const TracePoint& low = *(it - 1);
    const double t = (point.Frequency - low.Frequency) / (it->Frequency - low.Frequency);
    ++both;
    auto& [sum, n] = stretches[std::lround(std::floor(std::log10(point.Frequency) / kStretch))];
    sum += (point.Level - (low.Level + t * (it->Level - low.Level))) * pixelsPerDb;
    ++n;
  }
  if (both < 20)
    return false;
  return std::none_of(stretches.begin(), stretches.end(), [](const auto& stretch) {
    const auto& [sum, n] = stretch.second;
    return n >= 5 && std::abs(sum / n) >= 6;
  });
}

// Of two tracings of one curve, whether the first is the one to read: it
// covers more of the plot, or as much with more of its own ink, or as much
// again in a darker ink: the middle of a blurred line, not its paler edges.
bool Better(const FoundCurve& a, const FoundCurve& b, const DigitizeResult& result) {
  const double shareA = PlotShare(a, result), shareB = PlotShare(b, result);
  if (std::abs(shareA - shareB) > 0.02)
    return shareA > shareB;
  if (std::abs(a.Support - b.Support) > 0.02)
    return a.Support > b.Support;
  const Rgb paper = result.Scan ? ScanInks(*result.Scan).Paper : Rgb{255, 255, 255};
  return DistanceSquared(a.Color, paper) > DistanceSquared(b.Color, paper);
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
  // A curve in the grid's own ink is most likely what is left of the grid
  // between the curves crossing it.
  const auto gridInk = [&](const FoundCurve& curve) {
    if (!result.Scan)
      return false;
    int lines = 0;
    for (const PageLine& line : result.Scan->Lines)
      lines += DistanceSquared(line.Ink, curve.Color) <= 70 * 70 ? 1 : 0;
    return lines >= 3;
  };
  const double pixelsPerDb = result.Calibration ? result.Calibration->PixelsPerDb() : 1;
  const auto responseCurve = [&](const FoundCurve& curve, double share) {
    return curve.Verdict != CurveVerdict::Refused && PlotShare(curve, result) >= share &&
           !Straight(curve);
  };
  // Of the curves that pass `keep`, one for each curve drawn: two tracings
  // of one curve (a blurred line's core and its paler edges) count once, as
  // the better of them.
  const auto distinctCurves = [&](const auto& keep) {
    std::vector<std::size_t> distinct;
    for (std::size_t i = 0; i < count; ++i) {
      if (!keep(result.Curves[i]))
        continue;
      // Only pixels have a line's blur: curves read from a drawing are each
      // their own.
      const auto same = std::find_if(distinct.begin(), distinct.end(), [&](std::size_t j) {
        return result.Calibration && Coincide(result.Curves[i], result.Curves[j], pixelsPerDb);
      });
      if (same == distinct.end())
        distinct.push_back(i);
      else if (Better(result.Curves[i], result.Curves[*same], result))
        *same = i;
    }
    return distinct;
  };
  const std::vector<std::size_t> comparable = distinctCurves(
      [&](const FoundCurve& curve) { return responseCurve(curve, 0.5) && !gridInk(curve); });
  const auto refuse = [&](const std::vector<std::size_t>& which) {
    result.ChoiceText = "The chart has " + std::to_string(which.size()) +
                        " curves that could be the one to read:" + ListText(result, which);
  };
  if (comparable.size() > 1) {
    refuse(comparable);
    return;
  }
  std::size_t chosen = 0;
  if (comparable.size() == 1) {
    chosen = comparable.front();
  } else {
    // Every response curve is in the grid's ink (a black curve in a black
    // frame, or a blur that has paled every ink to greys): of those, the one
    // curve they all trace, or the user's choice when they trace several.
    const std::vector<std::size_t> distinct =
        distinctCurves([&](const FoundCurve& curve) { return responseCurve(curve, 0.5); });
    if (distinct.size() > 1) {
      refuse(distinct);
      return;
    }
    // Else nothing that reads as a response curve over most of the plot:
    // the best of what was found, for the checks to speak about.
    if (!distinct.empty())
      chosen = distinct.front();
  }
  // The same curve traced again in another shade, the grid's too: the better
  // tracing of it.
  for (std::size_t i = 0; i < count; ++i)
    if (i != chosen && responseCurve(result.Curves[i], 0.5) &&
        Coincide(result.Curves[i], result.Curves[chosen], pixelsPerDb) &&
        Better(result.Curves[i], result.Curves[chosen], result))
      chosen = i;
  // Another response curve apart from it over a good part of the plot (a
  // 90° curve that shows only where it leaves the 0° one): which is meant is
  // the user's word.
  std::vector<std::size_t> rivals{chosen};
  for (std::size_t i = 0; i < count; ++i)
    if (i != chosen && responseCurve(result.Curves[i], 0.25) && !gridInk(result.Curves[i]) &&
        !Coincide(result.Curves[i], result.Curves[chosen], pixelsPerDb))
      rivals.push_back(i);
  if (rivals.size() > 1) {
    std::sort(rivals.begin(), rivals.end());
    refuse(rivals);
    return;
  }
  result.Chosen = chosen;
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

// Curves of two colours that lie on each other over most of where both were
// found are one curve (the darker ink and the paler blend at its edges, as a
// thin line or JPEG leaves): the better supported one stays.
void DropShades(std::vector<FoundCurve>& curves, double pixelsPerDb) {
  const auto levelAt = [](const std::vector<TracePoint>& trace, double f) -> std::optional<double> {
    const auto it = std::lower_bound(trace.begin(), trace.end(), f,
                                     [](const TracePoint& p, double g) { return p.Frequency < g; });
    if (it == trace.end() || it == trace.begin())
      return std::nullopt;
    const TracePoint& a = *(it - 1);
    const TracePoint& b = *it;
    if (std::log10(b.Frequency / a.Frequency) > 0.01)
      return std::nullopt;  // a gap in the trace
    return a.Level + (b.Level - a.Level) * (f - a.Frequency) / (b.Frequency - a.Frequency);
  };
  const auto same = [&](const FoundCurve& a, const FoundCurve& b) {
    int both = 0, close = 0;
    for (const TracePoint& point : a.Trace) {
      const auto other = levelAt(b.Trace, point.Frequency);
      if (!other)
        continue;
      ++both;
      // The blend runs along the line's edge, up to 3 px from its middle
      // where a line 2-3 px wide climbs steeply.
      close += std::abs(*other - point.Level) * pixelsPerDb <= 3 ? 1 : 0;
    }
    return both >= 20 && close >= 0.8 * both &&
           both >= 0.5 * static_cast<double>(std::min(a.Trace.size(), b.Trace.size()));
  };
  std::vector<bool> gone(curves.size(), false);
  for (std::size_t i = 0; i < curves.size(); ++i)
    for (std::size_t j = i + 1; j < curves.size(); ++j) {
      if (gone[i] || gone[j] || !same(curves[i], curves[j]))
        continue;
      const bool keepFirst = curves[i].Trace.size() >= curves[j].Trace.size();
      gone[keepFirst ? j : i] = true;
    }
  std::vector<FoundCurve> kept;
  for (std::size_t i = 0; i < curves.size(); ++i)
    if (!gone[i])
      kept.push_back(std::move(curves[i]));
  curves = std::move(kept);
}

// A curve that stops inside the frame where another curve passes over its
// end at the same level is hidden under that one beyond it (a 90° curve
// drawn under the 0° curve where the two coincide): it goes on along the
// covering curve to where that one goes.
void FollowCoveringCurves(DigitizeResult& result, const CheckContext& context) {
  const double pixelsPerDb = context.Calibration.PixelsPerDb();
  for (std::size_t i = 0; i < result.Curves.size(); ++i) {
    FoundCurve& curve = result.Curves[i];
    for (const bool low : {true, false}) {
      if ((low ? curve.LowEnd : curve.HighEnd) == CurveEnd::FrameEdge || curve.Trace.empty())
        continue;
      const TracePoint end = low ? curve.Trace.front() : curve.Trace.back();
      for (std::size_t j = 0; j < result.Curves.size(); ++j) {
        const FoundCurve& other = result.Curves[j];
        if (j == i || other.Trace.size() < 2)
          continue;
        // The other curve's level at the end, and whether it goes on beyond.
        const auto it =
            std::lower_bound(other.Trace.begin(), other.Trace.end(), end.Frequency,
                             [](const TracePoint& p, double f) { return p.Frequency < f; });
        if (it == other.Trace.begin() || it == other.Trace.end())
          continue;
        if (std::abs(it->Level - end.Level) * pixelsPerDb > 3)
          continue;
        std::vector<TracePoint> beyond;
        for (const TracePoint& point : other.Trace)
          if (low ? point.Frequency < end.Frequency : point.Frequency > end.Frequency)
            beyond.push_back(point);
        if (beyond.size() < 10)
          continue;
        curve.Trace.insert(curve.Trace.end(), beyond.begin(), beyond.end());
        curve.Trace = SortAndMerge(std::move(curve.Trace));
        curve.Covered = true;
        if (low)
          curve.LowEnd = other.LowEnd;
        else
          curve.HighEnd = other.HighEnd;
        break;
      }
    }
  }
  // Judged again as a whole; the ends taken from the covering curve stand.
  for (FoundCurve& curve : result.Curves) {
    if (!curve.Covered)
      continue;
    DigitizeResult one;
    one.PlottedLow = result.PlottedLow;
    one.PlottedHigh = result.PlottedHigh;
    one.Curves.push_back(std::move(curve));
    CheckCurves(one, context);
    curve = std::move(one.Curves.front());
    curve.Covered = true;
  }
}

}  // namespace

DigitizeResult DigitizeChart(RgbaImage image, const DigitizeRequest& request) {
  return DigitizeChart(std::make_shared<const ChartScan>(ScanChart(std::move(image))), request);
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
    // The colour typed names the curve; the ink traced is the chart's own
    // as printed.
    colors.push_back(
        PrintedInk(scan, RankCurveColors(scan, area), *request.Color, request.Tolerance));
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
  const std::vector<PixelRect> words = Lettering(scan);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    FoundCurve curve;
    curve.Color = colors[i];
    const TraceSettings settings{curve.Color, request.Tolerance, request.Start, inside, true};
    try {
      TracedPath path = TracePath(scan, calibration, settings);
      curve.Covered = path.Beneath > 0;
      curve.Trace = OffLettering(SortAndMerge(std::move(path.Points)), words);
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
  DropShades(result.Curves, calibration.PixelsPerDb());
  if (result.Curves.empty())
    throw DigitizeError(kNoCurveColor);
  const CheckContext context{scan, calibration, inside, request.Tolerance,
                             request.Start.has_value()};
  CheckCurves(result, context);
  FollowCoveringCurves(result, context);
  ChooseCurve(result, request);
  return result;
}

}  // namespace trimscribe
