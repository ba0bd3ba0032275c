// The vector chart reader: segments, frame, grid, labels, axes, curves.
#include "digitize/vector_chart.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "digitize/digitize_error.h"
#include "digitize/tick_label.h"

namespace trimscribe {

namespace {

// Positions on a drawing are exact: lines and labels agree to a fraction of
// a point, whatever the program rounded its coordinates to.
constexpr double kSame = 0.6;      // points: one line, one place
constexpr double kLeastLine = 20;  // points: shorter segments are no grid line
constexpr double kAxisTolerance = 0.5;
// Segments kept for the frame search: a page of a million segments is no
// chart, and the search is quadratic in them.
constexpr std::size_t kMaxCandidates = 150;

struct Segment {
  double At = 0;  // y of a horizontal segment, x of a vertical one
  double From = 0;
  double To = 0;
  double Length() const { return To - From; }
};

struct Segments {
  std::vector<Segment> Horizontal;
  std::vector<Segment> Vertical;
};

// Every axis-parallel piece of every stroked path (and of thin filled
// rectangles, which some programs draw lines as), however short.
Segments AxisParallel(const VectorPage& page) {
  Segments found;
  for (const VectorPath& path : page.Paths) {
    if (!path.Stroked)
      continue;
    for (const auto& sub : path.Subpaths) {
      for (std::size_t i = 1; i < sub.size(); ++i) {
        const VectorPoint a = sub[i - 1];
        const VectorPoint b = sub[i];
        const double dx = std::fabs(b.X - a.X);
        const double dy = std::fabs(b.Y - a.Y);
        if (dy <= 1e-3 * std::max(dx, 1.0) && dx > 0)
          found.Horizontal.push_back({a.Y, std::min(a.X, b.X), std::max(a.X, b.X)});
        else if (dx <= 1e-3 * std::max(dy, 1.0) && dy > 0)
          found.Vertical.push_back({a.X, std::min(a.Y, b.Y), std::max(a.Y, b.Y)});
      }
    }
  }
  return found;
}

// Joins collinear pieces that touch or overlap, so a frame drawn side by
// side or a grid line drawn in dashes counts as one line.
std::vector<Segment> Joined(std::vector<Segment> segments) {
  std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
    return a.At != b.At ? a.At < b.At : a.From < b.From;
  });
  std::vector<Segment> joined;
  std::size_t i = 0;
  while (i < segments.size()) {
    std::size_t j = i;
    while (j < segments.size() && segments[j].At - segments[i].At <= 0.05)
      ++j;
    std::vector<Segment> line(segments.begin() + static_cast<long>(i),
                              segments.begin() + static_cast<long>(j));
    std::sort(line.begin(), line.end(),
              [](const Segment& a, const Segment& b) { return a.From < b.From; });
    Segment current = line.front();
    for (std::size_t k = 1; k < line.size(); ++k) {
      // Dashes leave gaps of a few points.
      if (line[k].From <= current.To + 6) {
        current.To = std::max(current.To, line[k].To);
      } else {
        joined.push_back(current);
        current = line[k];
      }
    }
    joined.push_back(current);
    i = j;
  }
  return joined;
}

std::vector<Segment> Longest(std::vector<Segment> segments) {
  std::erase_if(segments, [](const Segment& s) { return s.Length() < kLeastLine; });
  std::sort(segments.begin(), segments.end(),
            [](const Segment& a, const Segment& b) { return a.Length() > b.Length(); });
  if (segments.size() > kMaxCandidates)
    segments.resize(kMaxCandidates);
  return segments;
}

// The largest rectangle whose four sides are drawn: two horizontal lines
// and the outermost two vertical lines that join them within both their
// extents. Ticks standing outward lengthen a side's line, so the extents need
// not match.
std::optional<VectorRect> FindFrame(const std::vector<Segment>& horizontal,
                                    const std::vector<Segment>& vertical) {
  std::optional<VectorRect> best;
  double bestArea = 0;
  for (const Segment& top : horizontal) {
    for (const Segment& bottom : horizontal) {
      if (bottom.At - top.At < kLeastLine)
        continue;
      const double from = std::max(top.From, bottom.From) - kSame;
      const double to = std::min(top.To, bottom.To) + kSame;
      if (to - from < kLeastLine || (to - from) * (bottom.At - top.At) <= bestArea)
        continue;
      double left = INFINITY;
      double right = -INFINITY;
      for (const Segment& side : vertical) {
        if (side.At < from || side.At > to || side.From > top.At + kSame ||
            side.To < bottom.At - kSame)
          continue;
        left = std::min(left, side.At);
        right = std::max(right, side.At);
      }
      if (right - left < kLeastLine)
        continue;
      const double area = (right - left) * (bottom.At - top.At);
      if (area <= bestArea)
        continue;
      bestArea = area;
      best = VectorRect{left, top.At, right, bottom.At};
    }
  }
  return best;
}

// Lines across the frame and ticks on its sides, as positions along one
// axis: x of vertical lines, or y of horizontal ones, with the ticks of one
// side only when `tickSide` is given (a right-hand axis has ticks of its
// own). The frame's own sides are left out.
std::vector<double> LinesAlong(const std::vector<Segment>& lines, double low, double high,
                               double sideA, double sideB, std::optional<double> tickSide) {
  std::vector<double> positions;
  for (const Segment& s : lines) {
    if (s.At <= low + kSame || s.At >= high - kSame)
      continue;
    // A grid line spans the frame; a tick stands on one of its sides.
    const bool across = s.From <= sideA + kSame && s.To >= sideB - kSame;
    const auto touches = [&](double side) {
      return std::fabs(s.From - side) <= kSame || std::fabs(s.To - side) <= kSame ||
             (s.From < side && s.To > side);
    };
    const bool tick = !across && s.Length() < 0.2 * (sideB - sideA) &&
                      (tickSide ? touches(*tickSide) : touches(sideA) || touches(sideB));
    if (across || tick)
      positions.push_back(s.At);
  }
  std::sort(positions.begin(), positions.end());
  std::vector<double> distinct;
  for (const double p : positions)
    if (distinct.empty() || p - distinct.back() > kSame)
      distinct.push_back(p);
  return distinct;
}

struct Label {
  std::string Text;
  VectorRect Box;
  TickLabel Read;
  double Position = 0;
};

// The texts along one side of the frame that read as tick labels, joined
// into one label where a program wrote a label in pieces ("10" and a raised
// "3", "1" and "k").
std::vector<const VectorText*> Strip(const VectorPage& page, const VectorRect& frame, char side) {
  std::vector<const VectorText*> strip;
  const double reach = 40;
  for (const VectorText& text : page.Texts) {
    const VectorRect& b = text.Box;
    bool in = false;
    if (side == 'b')
      in = b.Top >= frame.Bottom - 2 && b.Top <= frame.Bottom + reach &&
           b.CenterX() >= frame.Left - 15 && b.CenterX() <= frame.Right + 15;
    else if (side == 't')
      in = b.Bottom <= frame.Top + 2 && b.Bottom >= frame.Top - reach &&
           b.CenterX() >= frame.Left - 15 && b.CenterX() <= frame.Right + 15;
    else if (side == 'l')
      in = b.Right <= frame.Left + 2 && b.Right >= frame.Left - reach &&
           b.CenterY() >= frame.Top - 8 && b.CenterY() <= frame.Bottom + 8;
    else
      in = b.Left >= frame.Right - 2 && b.Left <= frame.Right + reach &&
           b.CenterY() >= frame.Top - 8 && b.CenterY() <= frame.Bottom + 8;
    if (in)
      strip.push_back(&text);
  }
  return strip;
}

// The labels of a strip with the place each names: a label's centre along
// the side. Only the row (or column) of texts nearest the frame is taken, so
// an axis title further out is not read as a label.
std::vector<Label> ReadStrip(const std::vector<const VectorText*>& strip, bool horizontal,
                             std::vector<std::string>* leftOver) {
  // A power of ten drawn as its base and a smaller raised exponent just
  // after it is one label, "10^3".
  std::vector<VectorText> pieces;
  std::vector<bool> used(strip.size(), false);
  for (std::size_t i = 0; i < strip.size(); ++i) {
    if (used[i])
      continue;
    VectorText piece = *strip[i];
    const VectorRect base = piece.Box;
    for (std::size_t j = 0; j < strip.size(); ++j) {
      const VectorRect& e = strip[j]->Box;
      if (j == i || used[j] || piece.Text != "10")
        continue;
      if (e.Left >= base.Right - 1 && e.Left <= base.Right + 3 &&
          e.Height() < 0.85 * base.Height() &&
          e.CenterY() < base.CenterY() - 0.15 * base.Height() && e.Bottom > base.Top) {
        piece.Text += "^" + strip[j]->Text;
        piece.Box = {base.Left, std::min(base.Top, e.Top), e.Right, base.Bottom};
        used[j] = true;
        break;
      }
    }
    used[i] = true;
    pieces.push_back(std::move(piece));
  }
  std::vector<std::string> texts;
  for (const VectorText& t : pieces)
    texts.push_back(t.Text);
  const DecimalMark mark = DecimalMarkOf(texts);
  std::vector<Label> labels;
  for (const VectorText& t : pieces) {
    const auto read = ReadTickLabel(t.Text, mark);
    if (!read) {
      if (leftOver)
        leftOver->push_back(t.Text);
      continue;
    }
    // The base's centre names the place of a power of ten.
    const VectorRect& box = t.Box;
    labels.push_back({t.Text, box, *read, horizontal ? box.CenterX() : box.CenterY()});
  }
  return labels;
}

double Distance(const VectorRect& box, const VectorRect& frame, char side) {
  switch (side) {
    case 'b':
      return box.Top - frame.Bottom;
    case 't':
      return frame.Top - box.Bottom;
    case 'l':
      return frame.Left - box.Right;
    default:
      return box.Left - frame.Right;
  }
}

// The labels nearest the frame: those within a label's size of the
// nearest one, so a second row further out (an axis title, a unit) stays
// out.
std::vector<Label> Nearest(std::vector<Label> labels, const VectorRect& frame, char side) {
  if (labels.empty())
    return labels;
  double nearest = INFINITY;
  for (const Label& l : labels)
    nearest = std::min(nearest, Distance(l.Box, frame, side));
  std::erase_if(labels, [&](const Label& l) {
    const double size = side == 'b' || side == 't' ? l.Box.Height() : 12;
    return Distance(l.Box, frame, side) > nearest + std::max(size, 3.0);
  });
  return labels;
}

AxisVerdict Weigh(const std::string& name, const std::string& unit, AxisScale scale,
                  const std::vector<Label>& labels, const std::vector<double>& lines, double end0,
                  double end1, bool vertical) {
  AxisTestimony testimony;
  testimony.Name = name;
  testimony.Unit = unit;
  testimony.Scale = scale;
  testimony.Vertical = vertical;
  testimony.Ends[0] = end0;
  testimony.Ends[1] = end1;
  testimony.Tolerance = kAxisTolerance;
  testimony.Lines = lines;
  std::vector<double> places = lines;
  places.push_back(end0);
  places.push_back(end1);
  for (const Label& label : labels) {
    const double value = label.Read.Value;
    // A label names the line it stands beside: its place is the line's,
    // exactly, when one is near enough.
    const VectorRect& box = label.Box;
    const double reach = std::max(3.0, (vertical ? box.Height() : box.Width()) / 2);
    double position = label.Position;
    double nearest = reach;
    for (const double place : places) {
      if (std::fabs(place - label.Position) <= nearest) {
        nearest = std::fabs(place - label.Position);
        position = place;
      }
    }
    if (scale == AxisScale::Logarithmic) {
      if (!(value > 0)) {
        testimony.LeftOver.push_back(label.Text);
        continue;
      }
      testimony.Pairs.push_back({position, std::log10(value)});
    } else {
      testimony.Pairs.push_back({position, value});
    }
  }
  testimony.Fit = FitScale(testimony.Pairs, kAxisTolerance, 0);
  if (testimony.Fit) {
    for (std::size_t i = 0; i < testimony.Pairs.size(); ++i) {
      if (std::find(testimony.Fit->Agreeing.begin(), testimony.Fit->Agreeing.end(), i) ==
          testimony.Fit->Agreeing.end())
        testimony.LeftOver.push_back(std::to_string(testimony.Pairs[i].Value));
    }
  }
  return WeighAxis(testimony);
}

bool LooksLinear(const std::vector<Label>& labels) {
  std::vector<ScalePair> pairs;
  for (const Label& l : labels)
    pairs.push_back({l.Position, l.Read.Value});
  const auto fit = FitScale(pairs, kAxisTolerance, 0);
  return fit && fit->Agreeing.size() >= 3 && fit->Agreeing.size() == pairs.size();
}

bool MentionsPhase(const VectorPage& page, const VectorRect& frame,
                   const std::vector<Label>& labels) {
  for (const Label& l : labels)
    if (l.Read.Unit == LabelUnit::Degree)
      return true;
  for (const VectorText& t : page.Texts) {
    if (t.Box.Left < frame.Right || t.Box.Left > frame.Right + 80 || t.Box.CenterY() < frame.Top ||
        t.Box.CenterY() > frame.Bottom)
      continue;
    std::string lower;
    for (const char c : t.Text)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("phase") != std::string::npos || lower.find("deg") != std::string::npos ||
        lower.find("\xc2\xb0") != std::string::npos)
      return true;
  }
  return false;
}

bool IsAxisParallel(const std::vector<VectorPoint>& sub) {
  for (std::size_t i = 1; i < sub.size(); ++i) {
    const double dx = std::fabs(sub[i].X - sub[i - 1].X);
    const double dy = std::fabs(sub[i].Y - sub[i - 1].Y);
    if (dx > 1e-3 * std::max(dy, 1.0) && dy > 1e-3 * std::max(dx, 1.0))
      return false;
  }
  return true;
}

struct Style {
  Rgb Color;
  bool Dashed = false;
  double Width = 0;
};

bool SameStyle(const Style& a, const Style& b) {
  return a.Color == b.Color && a.Dashed == b.Dashed && std::fabs(a.Width - b.Width) < 0.05;
}

}  // namespace

bool HasVectorFrame(const VectorPage& page) {
  const Segments segments = AxisParallel(page);
  return FindFrame(Longest(Joined(segments.Horizontal)), Longest(Joined(segments.Vertical)))
      .has_value();
}

VectorChart ReadVectorChart(const VectorPage& page) {
  const Segments segments = AxisParallel(page);
  const std::vector<Segment> horizontal = Longest(Joined(segments.Horizontal));
  const std::vector<Segment> vertical = Longest(Joined(segments.Vertical));
  const auto frame = FindFrame(horizontal, vertical);
  if (!frame)
    throw DigitizeError(kNoVectorChart);
  VectorChart chart;
  chart.Frame = *frame;
  const VectorRect& f = *frame;

  // Short segments count as ticks.
  const std::vector<Segment> allVertical = Joined(segments.Vertical);
  const std::vector<Segment> allHorizontal = Joined(segments.Horizontal);
  const std::vector<double> xLines =
      LinesAlong(allVertical, f.Left, f.Right, f.Top, f.Bottom, std::nullopt);
  const std::vector<double> leftLines =
      LinesAlong(allHorizontal, f.Top, f.Bottom, f.Left, f.Right, f.Left);
  const std::vector<double> rightLines =
      LinesAlong(allHorizontal, f.Top, f.Bottom, f.Left, f.Right, f.Right);

  // The frequency axis: labels below the frame, else above it.
  std::vector<Label> bottom = Nearest(ReadStrip(Strip(page, f, 'b'), true, nullptr), f, 'b');
  if (bottom.size() < 2)
    bottom = Nearest(ReadStrip(Strip(page, f, 't'), true, nullptr), f, 't');
  std::vector<Label> left = Nearest(ReadStrip(Strip(page, f, 'l'), false, nullptr), f, 'l');
  std::vector<Label> right = Nearest(ReadStrip(Strip(page, f, 'r'), false, nullptr), f, 'r');
  if (bottom.size() < 2 && left.size() < 2)
    throw DigitizeError(
        "holds a plot frame, but no tick labels were found as text beside it (a drawing whose "
        "labels are outlines, not text, has to be read as an image).");
  if (bottom.size() < 2)
    throw DigitizeError("holds a chart whose frequency axis has fewer than two labels.");
  bool levelOnRight = false;
  if (left.size() < 2) {
    // A chart with its level labels on the right only.
    left = right;
    right.clear();
    levelOnRight = true;
  }
  if (left.size() < 2)
    throw DigitizeError("holds a chart whose level axis has fewer than two labels.");

  const AxisVerdict frequency =
      Weigh("frequency", "Hz", AxisScale::Logarithmic, bottom, xLines, f.Left, f.Right, false);
  if (!frequency.Agreed) {
    const bool linear = LooksLinear(bottom) || FindEvenPattern(xLines, kAxisTolerance).has_value();
    if (linear)
      throw DigitizeError(
          "holds a chart whose frequency axis is linear: a correction curve needs a "
          "logarithmic frequency axis.");
    throw DigitizeError("holds a chart whose axes do not read: " + frequency.Refusal);
  }
  chart.Frequency = {frequency.Slope, frequency.Offset, frequency.Witnesses};
  const AxisVerdict level = Weigh("level", "dB", AxisScale::Linear, left,
                                  levelOnRight ? rightLines : leftLines, f.Top, f.Bottom, true);
  if (!level.Agreed)
    throw DigitizeError("holds a chart whose axes do not read: " + level.Refusal);
  chart.Level = {level.Slope, level.Offset, level.Witnesses};
  if (right.size() >= 2 && MentionsPhase(page, f, right)) {
    const AxisVerdict phase =
        Weigh("phase", "\xc2\xb0", AxisScale::Linear, right, rightLines, f.Top, f.Bottom, true);
    if (!phase.Agreed)
      throw DigitizeError("holds a chart whose axes do not read: " + phase.Refusal);
    chart.Phase = VectorAxis{phase.Slope, phase.Offset, phase.Witnesses};
  }
  chart.PlottedLow = std::pow(10.0, chart.Frequency.ValueAt(f.Left));
  chart.PlottedHigh = std::pow(10.0, chart.Frequency.ValueAt(f.Right));
  if (!(chart.PlottedLow > 0) || !(chart.PlottedHigh > chart.PlottedLow))
    throw DigitizeError("holds a chart whose frequency axis falls from left to right.");

  // The curves: stroked paths in the frame that are not grid, frame or tick.
  struct Candidate {
    Style Look;
    std::vector<VectorPoint> Points;
  };
  std::vector<Candidate> candidates;
  struct Sample {
    Style Look;
    VectorRect Box;
  };
  std::vector<Sample> samples;
  const double width = f.Width();
  for (const VectorPath& path : page.Paths) {
    if (!path.Stroked)
      continue;
    const Style look{path.Stroke, !path.Dashes.empty(), path.Width};
    for (const auto& sub : path.Subpaths) {
      if (sub.size() < 2)
        continue;
      double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
      int inside = 0;
      for (const VectorPoint& p : sub) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
        inside += f.Contains(p, 1) ? 1 : 0;
      }
      // A closed outline is a box (the legend's, a label's), never a curve.
      const bool closed = sub.size() > 2 && std::hypot(sub.front().X - sub.back().X,
                                                       sub.front().Y - sub.back().Y) < 0.01;
      if (inside == 0 || closed || path.Filled)
        continue;
      if (IsAxisParallel(sub)) {
        // A short horizontal stroke in the frame: a legend's sample line.
        if (maxY - minY < 0.01 && maxX - minX < 0.15 * width && maxX - minX > 3)
          samples.push_back({look, {minX, minY, maxX, maxY}});
        continue;
      }
      if (maxX - minX < 0.02 * width || sub.size() < 3)
        continue;
      candidates.push_back({look, sub});
    }
  }

  // Pieces of one style whose ends meet are one curve drawn in parts.
  std::vector<Candidate> joined;
  for (Candidate& c : candidates) {
    if (c.Points.front().X > c.Points.back().X)
      std::reverse(c.Points.begin(), c.Points.end());
    bool merged = false;
    for (Candidate& j : joined) {
      if (!SameStyle(j.Look, c.Look))
        continue;
      const VectorPoint end = j.Points.back();
      const VectorPoint start = c.Points.front();
      if (std::hypot(end.X - start.X, end.Y - start.Y) <= 0.05) {
        j.Points.insert(j.Points.end(), c.Points.begin() + 1, c.Points.end());
        merged = true;
        break;
      }
    }
    if (!merged)
      joined.push_back(std::move(c));
  }

  const auto map = [&](VectorPoint p) {
    VectorCurvePoint point;
    point.X = p.X;
    point.Y = p.Y;
    point.Frequency = std::pow(10.0, chart.Frequency.ValueAt(p.X));
    point.Level = chart.Level.ValueAt(p.Y);
    point.Phase = chart.Phase ? chart.Phase->ValueAt(p.Y) : 0;
    return point;
  };
  for (const Candidate& c : joined) {
    VectorCurve curve;
    curve.Color = c.Look.Color;
    curve.Dashed = c.Look.Dashed;
    curve.Width = c.Look.Width;
    // The frame's sides cut the path; a vertex outside them is not on the
    // chart, but where the path crosses a side is.
    const auto& pts = c.Points;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const VectorPoint p = pts[i];
      const bool in = p.X >= f.Left && p.X <= f.Right;
      if (i > 0) {
        const VectorPoint q = pts[i - 1];
        for (const double side : {f.Left, f.Right}) {
          if ((q.X - side) * (p.X - side) < 0) {
            const double t = (side - q.X) / (p.X - q.X);
            curve.Points.push_back(map({side, q.Y + t * (p.Y - q.Y)}));
          }
        }
      }
      if (in)
        curve.Points.push_back(map(p));
    }
    std::stable_sort(curve.Points.begin(), curve.Points.end(),
                     [](const VectorCurvePoint& a, const VectorCurvePoint& b) {
                       return a.Frequency < b.Frequency;
                     });
    if (curve.Points.size() < 2)
      continue;
    curve.Low = curve.Points.front().Frequency;
    curve.High = curve.Points.back().Frequency;
    for (const Sample& s : samples) {
      if (!SameStyle(s.Look, c.Look))
        continue;
      std::string name;
      for (const VectorText& t : page.Texts) {
        if (t.Box.Left >= s.Box.Right && t.Box.Left <= s.Box.Right + 25 &&
            t.Box.Top <= s.Box.Top + 1 && t.Box.Bottom >= s.Box.Top - 1)
          name += (name.empty() ? "" : " ") + t.Text;
      }
      if (!name.empty()) {
        curve.Name = name;
        break;
      }
    }
    chart.Curves.push_back(std::move(curve));
  }
  if (chart.Curves.empty())
    throw DigitizeError("holds a chart frame with its axes, but no curve is drawn in it.");
  return chart;
}

DigitizeResult VectorCurveList(const VectorChart& chart) {
  DigitizeResult result;
  result.PlottedLow = chart.PlottedLow;
  result.PlottedHigh = chart.PlottedHigh;
  for (const VectorCurve& curve : chart.Curves) {
    FoundCurve found;
    found.Color = curve.Color;
    found.Style = curve.Dashed ? CurveStyle::Dashed : CurveStyle::Solid;
    for (const VectorCurvePoint& p : curve.Points)
      found.Trace.push_back({p.X, p.Y, p.Frequency, p.Level});
    found.Low = curve.Low;
    found.High = curve.High;
    found.Support = 1;
    const auto end = [&](double x, double side) {
      return std::fabs(x - side) <= kSame ? CurveEnd::FrameEdge : CurveEnd::Own;
    };
    found.LowEnd = end(curve.Points.front().X, chart.Frame.Left);
    found.HighEnd = end(curve.Points.back().X, chart.Frame.Right);
    if (CoversLittle(found, result)) {
      found.Verdict = CurveVerdict::Partial;
      found.Message = "The curve covers only " + CoverageText(found, result);
    }
    result.Curves.push_back(std::move(found));
  }
  return result;
}

}  // namespace trimscribe
