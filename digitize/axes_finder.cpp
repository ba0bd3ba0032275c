// Finding the axes on the scan. Everything is measured in the frame's upright
// coordinates: the homography that takes the frame's corners to a rectangle
// of the frame's own size puts a turned scan upright and takes a photo's
// keystone out, so along every side a position is an affine image of the
// printed page's and the one-dimensional fits of the witnesses hold. The
// labels are the scan's text boxes beyond each side, put together into
// labels, cut upright out of the normalised page and read one by one.
#include "digitize/axes_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "digitize/digitize_error.h"
#include "digitize/label_boxes.h"
#include "digitize/label_strip.h"
#include "digitize/pipeline.h"
#include "model/curve_tools.h"

namespace trimscribe {

namespace {

// Labels agree with a scale when their ticks lie this close to it, pixels.
constexpr double kAgreePixels = 1.5;
// The witnesses must agree this closely at the frame's ends, pixels; twice
// that on a photo, whose lines are softer and whose corners are stretched.
// Pixels of the image as given, at every resolution: both witnesses are
// line centres fitted along whole lines, which a 10 px line of a 600 dpi
// scan gives as closely as a thin one (such a scan agrees within 0.1 px),
// so a pixel is never widened to the lines' width. Where a large scan's
// lines disagreed by more, the scan had found the wrong lines.
constexpr double kWitnessPixels = 1.0;
constexpr double kPhotoWitnessPixels = 2.0;
// A frame whose corners are this far from right angles is a photo's.
constexpr double kPhotoKeystoneDegrees = 0.75;
// Labels are looked for this far beyond the frame, as a share of its size.
constexpr double kLabelReach = 0.3;

[[noreturn]] void Refuse(const std::string& why) {
  throw DigitizeError("Cannot find the axes: " + why);
}

double Distance(PixelPoint a, PixelPoint b) {
  return std::hypot(a.X - b.X, a.Y - b.Y);
}

// The frame's upright coordinates: x from 0 at the left side to Width at the
// right, y from 0 at the top to Height at the bottom.
struct Upright {
  Homography ToFrame{};
  Homography ToImage{};
  double Width = 0;
  double Height = 0;

  PlanePoint Frame(PixelPoint p) const { return Apply(ToFrame, {p.X, p.Y}); }
  PixelPoint Image(double x, double y) const {
    const PlanePoint p = Apply(ToImage, {x, y});
    return {p.X, p.Y};
  }
};

Upright MakeUpright(const Quad& edge) {
  Upright upright;
  upright.Width = (Distance(edge.TopLeft(), edge.TopRight()) +
                   Distance(edge.BottomLeft(), edge.BottomRight())) /
                  2;
  upright.Height = (Distance(edge.TopLeft(), edge.BottomLeft()) +
                    Distance(edge.TopRight(), edge.BottomRight())) /
                   2;
  std::vector<PlanePoint> from, to;
  for (const PixelPoint& corner : edge.Corners)
    from.push_back({corner.X, corner.Y});
  to = {{0, 0}, {upright.Width, 0}, {upright.Width, upright.Height}, {0, upright.Height}};
  const auto fitted = FitHomography(from, to);
  if (!fitted || upright.Width < 16 || upright.Height < 16)
    Refuse("no frame or axis lines were found.");
  upright.ToFrame = *fitted;
  upright.ToImage = Inverse(*fitted);
  return upright;
}

// The normalised page's grey level at an image point, bilinear, 0 black to
// 255 white.
float GreyAt(const RgbaImage& page, double x, double y) {
  const auto grey = [&](int px, int py) {
    px = std::clamp(px, 0, page.Width - 1);
    py = std::clamp(py, 0, page.Height - 1);
    const Rgb c = OverPaper(page.At(px, py));
    return 0.299f * c.R + 0.587f * c.G + 0.114f * c.B;
  };
  const double fx = std::floor(x), fy = std::floor(y);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const float ax = static_cast<float>(x - fx), ay = static_cast<float>(y - fy);
  return (grey(x0, y0) * (1 - ax) + grey(x0 + 1, y0) * ax) * (1 - ay) +
         (grey(x0, y0 + 1) * (1 - ax) + grey(x0 + 1, y0 + 1) * ax) * ay;
}

// A box of the frame's upright coordinates cut out of the page upright, one
// upright pixel a pixel, a pixel of margin all round.
GrayImage CutUpright(const RgbaImage& page, const Upright& upright, const GlyphBox& box) {
  const double left = std::floor(box.Left) - 1, top = std::floor(box.Top) - 1;
  const int width = static_cast<int>(std::ceil(box.Right) + 1 - left) + 1;
  const int height = static_cast<int>(std::ceil(box.Bottom) + 1 - top) + 1;
  GrayImage cut(std::max(1, width), std::max(1, height));
  for (int y = 0; y < cut.Height; ++y) {
    for (int x = 0; x < cut.Width; ++x) {
      const PixelPoint p = upright.Image(left + x, top + y);
      cut.At(x, y) =
          static_cast<std::uint8_t>(std::clamp(std::lround(GreyAt(page, p.X, p.Y)), 0L, 255L));
    }
  }
  return cut;
}

// A label's box widened to the left over a sign printed before it: a minus
// is a thin dash, which the scan may take for too small a mark to be a
// character. Ink at mid-height within half a digit of the box, in a run no
// wider than a digit, ending before `limit` (the frame, for labels beside
// its right side).
GlyphBox WithSign(const RgbaImage& page, const Upright& upright, GlyphBox box, double digit,
                  double limit) {
  const double top = box.Top + 0.3 * (box.Bottom - box.Top);
  const double bottom = box.Bottom - 0.25 * (box.Bottom - box.Top);
  const auto inked = [&](double x) {
    for (double y = top; y <= bottom; y += 0.5) {
      const PixelPoint p = upright.Image(x, y);
      if (GreyAt(page, p.X, p.Y) < 140)
        return true;
    }
    return false;
  };
  double left = box.Left;
  bool seen = false;
  for (double x = box.Left - 1; x >= box.Left - 1.5 * digit; x -= 1) {
    if (x <= limit) {
      // Ink that runs on to the side's line is the side's tick.
      if (seen)
        return box;
      break;
    }
    if (inked(x)) {
      seen = true;
      left = x - 0.5;
    } else if (seen || x < box.Left - 0.5 * digit) {
      break;
    }
  }
  if (seen && box.Left - left <= 1.2 * digit)
    box.Left = left;
  return box;
}

// An exponent printed so close that it touches the digit before it (a
// blurred "10" with a raised "2"): the label's print rises above the digits'
// tops only at its right end. Splits the label there into its base and its
// raised part; leaves a label whose print is level alone.
void SplitTouchingExponent(const RgbaImage& page, const Upright& upright, LabelBox& label) {
  if (label.HasRaised() || label.BaseBoxes.size() < 2)
    return;
  // The digits' height: the tallest character before the last, which alone
  // rises above them, holding the exponent it touches.
  double digit = 0;
  for (std::size_t i = 0; i + 1 < label.BaseBoxes.size(); ++i)
    digit = std::max(digit, label.BaseBoxes[i].Height());
  const double baseline = label.Base.Bottom;
  const double digitTop = baseline - digit;
  if (!(digit > 0) || label.BaseBoxes.back().Top > digitTop - 0.25 * digit)
    return;
  // The columns with ink above the digits' tops.
  const auto raisedInk = [&](double x) {
    for (double y = label.Bounds.Top; y <= digitTop - 0.15 * digit; y += 0.5) {
      const PixelPoint p = upright.Image(x, y);
      if (GreyAt(page, p.X, p.Y) < 140)
        return true;
    }
    return false;
  };
  double from = INFINITY;
  for (double x = label.Bounds.Left; x <= label.Bounds.Right; x += 1)
    if (raisedInk(x)) {
      from = x;
      break;
    }
  const double width = label.Bounds.Right - label.Bounds.Left;
  if (!std::isfinite(from) || from < label.Bounds.Left + 0.4 * width)
    return;
  // The raised part fills much of what lies to the right of where it starts
  // (a raised 4 is narrow at its top).
  int inked = 0, columns = 0;
  for (double x = from; x <= label.Bounds.Right; x += 1, ++columns)
    inked += raisedInk(x) ? 1 : 0;
  if (inked < 0.35 * columns)
    return;
  label.Raised = {from - 0.5, label.Bounds.Top, label.Bounds.Right, baseline - 0.3 * digit};
  label.Base = {label.Base.Left, digitTop, from - 1, baseline};
  label.DigitHeight = digit;
  label.TouchingRaised = true;
}

std::string Read(const ChartScan& scan, const Upright& upright, LabelReader& reader,
                 const GlyphBox& box, double digitHeight) {
  return reader.ReadLine(
      ScaleForReading(CutUpright(scan.Page, upright, box), ReadingScale(digitHeight)));
}

bool HorizontalSide(FrameSide side) {
  return side == FrameSide::Bottom || side == FrameSide::Top;
}

// The labels beside one side, read, with their positions along it.
struct SideReading {
  FrameSide Side = FrameSide::Bottom;
  std::vector<LabelBox> Boxes;
  std::vector<std::string> Texts;
  std::vector<std::optional<TickLabel>> Values;
  std::vector<double> Positions;       // of each label's tick along the side
  std::vector<double> Lines;           // marks along the side, ascending
  std::vector<bool> LineIsGrid;        // runs across the plot to the far side
  std::vector<PixelPoint> LineWheres;  // where each meets the side, image pixels
  int Readable = 0;
  // Labels in line with the strip but past the side's ends, not yet read:
  // where the scan took grid lines inside the plot for its frame, the axis's
  // own labels go on beyond them.
  std::vector<LabelBox> PastEnds;
  DecimalMark Mark = DecimalMark::Point;
};

// A label's text as read: its number, then a raised exponent after "^" or a
// small raised ring as a degree sign. `limit` keeps a sign looked for before
// the label from reaching back over the frame.
// Where a sign before a label may be looked for: on the right-hand side,
// only beyond the side's line. Ink that runs on to the line is a tick, not
// a sign (a tick beside "90°" would read "-90°").
double SignLimit(const ChartScan& scan, const Upright& upright, FrameSide side) {
  if (side != FrameSide::Right)
    return -INFINITY;
  return upright.Width + scan.Frame->LineWidth[static_cast<std::size_t>(side)] / 2 + 1.5;
}

std::string ReadLabel(const ChartScan& scan, const Upright& upright, LabelReader& reader,
                      LabelBox& label, double limit) {
  SplitTouchingExponent(scan.Page, upright, label);
  label.Base = WithSign(scan.Page, upright, label.Base, label.DigitHeight, limit);
  label.Bounds.Left = std::min(label.Bounds.Left, label.Base.Left);
  std::string text = Read(scan, upright, reader, label.Base, label.DigitHeight);
  if (label.HasRaised()) {
    // A small raised ring after the number is a degree sign, which the
    // reader, seeing it alone, seldom names; an exponent reads as digits.
    const std::string raised = Read(scan, upright, reader, label.Raised, label.Raised.Height());
    const double aspect = label.Raised.Width() / std::max(1.0, label.Raised.Height());
    const bool ring =
        label.Raised.Height() <= 0.6 * label.DigitHeight && aspect > 0.6 && aspect < 1.6;
    const bool power =
        !raised.empty() && raised.find_first_not_of("0123456789-+") == std::string::npos;
    text += ring && !power ? std::string("\u00B0") : "^" + raised;
  }
  return text;
}

// Of `labels`, those in line with the strip: on a horizontal side their
// baselines within half a digit of the strip's, on a vertical side their
// near ends within three digits of its; digits of the strip's height.
std::vector<LabelBox> InLineWith(const std::vector<LabelBox>& strip,
                                 const std::vector<LabelBox>& labels, bool horizontal,
                                 int outward) {
  std::vector<LabelBox> inLine;
  if (strip.empty())
    return inLine;
  const auto near = [&](const LabelBox& label) {
    return horizontal ? label.Base.Bottom : (outward > 0 ? label.Bounds.Left : label.Bounds.Right);
  };
  std::vector<double> nears, digits;
  for (const LabelBox& label : strip) {
    nears.push_back(near(label));
    digits.push_back(label.DigitHeight);
  }
  std::nth_element(nears.begin(), nears.begin() + nears.size() / 2, nears.end());
  std::nth_element(digits.begin(), digits.begin() + digits.size() / 2, digits.end());
  const double at = nears[nears.size() / 2], digit = digits[digits.size() / 2];
  for (const LabelBox& label : labels)
    if (std::abs(near(label) - at) <= (horizontal ? 0.5 : 3) * digit &&
        std::abs(label.DigitHeight - digit) <= 0.35 * digit)
      inLine.push_back(label);
  return inLine;
}

SideReading ReadSide(const ChartScan& scan, const Upright& upright, LabelReader& reader,
                     FrameSide side, const std::vector<LabelBox>& labels) {
  SideReading reading;
  reading.Side = side;
  const bool horizontal = HorizontalSide(side);
  const double length = horizontal ? upright.Width : upright.Height;
  const double across = horizontal ? upright.Height : upright.Width;
  const double reach = kLabelReach * std::max(across, length / 2);

  // The side's marks, leaving out the frame's own corners.
  const PlotFrame& frame = *scan.Frame;
  struct Placed {
    double Along;
    const SideMark* Mark;
  };
  std::vector<Placed> marks;
  for (const SideMark& mark : frame.Marks[static_cast<std::size_t>(side)]) {
    const PlanePoint at = upright.Frame(mark.Where);
    const double along = horizontal ? at.X : at.Y;
    if (along > 1.5 && along < length - 1.5)
      marks.push_back({along, &mark});
  }
  std::sort(marks.begin(), marks.end(),
            [](const Placed& a, const Placed& b) { return a.Along < b.Along; });
  for (const Placed& placed : marks) {
    reading.Lines.push_back(placed.Along);
    reading.LineIsGrid.push_back(placed.Mark->Grid);
    reading.LineWheres.push_back(placed.Mark->Where);
  }

  // Labels beyond the side, level with its extent, and further along.
  std::vector<LabelBox> beyond, pastEnds;
  for (const LabelBox& label : labels) {
    const GlyphBox& b = label.Bounds;
    const double middleX = (b.Left + b.Right) / 2, middleY = (b.Top + b.Bottom) / 2;
    bool near = false;
    switch (side) {
      case FrameSide::Bottom:
        near = b.Top >= upright.Height - 0.5 && b.Top <= upright.Height + reach;
        break;
      case FrameSide::Top:
        near = b.Bottom <= 0.5 && b.Bottom >= -reach;
        break;
      case FrameSide::Left:
        near = b.Right <= 0.5 && b.Right >= -reach;
        break;
      case FrameSide::Right:
        near = b.Left >= upright.Width - 0.5 && b.Left <= upright.Width + reach;
        break;
    }
    const double along = horizontal ? middleX : middleY;
    if (near && along >= -0.08 * length && along <= 1.08 * length)
      beyond.push_back(label);
    else if (near && along >= -0.5 * length && along <= 1.5 * length)
      pastEnds.push_back(label);
  }
  const double edge = side == FrameSide::Bottom  ? upright.Height
                      : side == FrameSide::Right ? upright.Width
                                                 : 0;
  const int outward = side == FrameSide::Bottom || side == FrameSide::Right ? +1 : -1;
  reading.Boxes = LabelStrip(beyond, edge, outward, horizontal);
  reading.PastEnds = InLineWith(reading.Boxes, pastEnds, horizontal, outward);

  const double limit = SignLimit(scan, upright, side);
  for (LabelBox& label : reading.Boxes)
    reading.Texts.push_back(ReadLabel(scan, upright, reader, label, limit));
  const DecimalMark mark = DecimalMarkOf(reading.Texts);
  reading.Mark = mark;
  for (std::size_t i = 0; i < reading.Boxes.size(); ++i) {
    const LabelBox& label = reading.Boxes[i];
    reading.Values.push_back(ReadTickLabel(reading.Texts[i], mark));
    reading.Readable += reading.Values.back() ? 1 : 0;
    // The tick nearest the label's middle, when one is near enough.
    const double middle = horizontal ? (label.Base.Left + label.Base.Right) / 2
                                     : (label.Base.Top + label.Base.Bottom) / 2;
    const double tickReach = horizontal ? std::max(0.6 * label.Bounds.Width(), label.DigitHeight)
                                        : 0.8 * label.DigitHeight;
    // The frame's own lines at the side's ends carry labels too.
    double position = middle;
    if (!reading.Lines.empty()) {
      position = NAN;
      std::vector<double> candidates = reading.Lines;
      candidates.push_back(0);
      candidates.push_back(length);
      for (const double line : candidates)
        if (std::abs(line - middle) <= tickReach &&
            (std::isnan(position) || std::abs(line - middle) < std::abs(position - middle)))
          position = line;
    }
    reading.Positions.push_back(position);
  }
  return reading;
}

// The side's readings as one axis's testimony.
AxisTestimony Testimony(const SideReading& side, const Upright& upright, ChartAxis axis,
                        double tolerance, std::vector<std::size_t>* pairLabels,
                        bool ticksOnly = false) {
  AxisTestimony testimony;
  testimony.Name = axis == ChartAxis::Frequency ? "frequency"
                   : axis == ChartAxis::Level   ? "level"
                                                : "phase";
  testimony.Unit = axis == ChartAxis::Frequency ? "Hz" : axis == ChartAxis::Level ? "dB" : "\u00B0";
  testimony.Scale = axis == ChartAxis::Frequency ? AxisScale::Logarithmic : AxisScale::Linear;
  testimony.Vertical = !HorizontalSide(side.Side);
  testimony.Ends[0] = 0;
  testimony.Ends[1] = testimony.Vertical ? upright.Height : upright.Width;
  // A second scale's grid lines are the first scale's: only its own ticks
  // witness it.
  // On a linear axis the frame's own lines at the ends are often grid
  // lines too; where they are not, the pattern leaves them unexplained.
  if (testimony.Scale == AxisScale::Linear)
    testimony.Lines.push_back(0);
  for (std::size_t i = 0; i < side.Lines.size(); ++i)
    if (!ticksOnly || !side.LineIsGrid[i])
      testimony.Lines.push_back(side.Lines[i]);
  if (testimony.Scale == AxisScale::Linear)
    testimony.Lines.push_back(testimony.Ends[1]);
  testimony.Tolerance = tolerance;
  for (std::size_t i = 0; i < side.Boxes.size(); ++i) {
    const auto& value = side.Values[i];
    const bool usable = value && !std::isnan(side.Positions[i]) &&
                        (testimony.Scale == AxisScale::Linear || value->Value > 0);
    if (!usable)
      continue;
    testimony.Pairs.push_back({side.Positions[i], testimony.Scale == AxisScale::Logarithmic
                                                      ? std::log10(value->Value)
                                                      : value->Value});
    pairLabels->push_back(i);
  }
  testimony.Fit = FitScale(testimony.Pairs, kAgreePixels, testimony.Vertical ? -1 : +1);
  // Print in the strip the fit does not explain.
  std::vector<bool> explained(side.Boxes.size(), false);
  if (testimony.Fit)
    for (const std::size_t k : testimony.Fit->Agreeing)
      explained[(*pairLabels)[k]] = true;
  for (std::size_t i = 0; i < side.Boxes.size(); ++i)
    if (!explained[i])
      testimony.LeftOver.push_back(side.Texts[i]);
  return testimony;
}

bool AnyDegrees(const SideReading& side) {
  for (const auto& value : side.Values)
    if (value && value->Unit == LabelUnit::Degree)
      return true;
  return false;
}

// Whether the right side's labels say something the left side's do not: a
// second scale rather than the level labels repeated.
bool SecondScale(const SideReading& right, const SideReading& left) {
  if (AnyDegrees(right))
    return true;
  for (std::size_t i = 0; i < right.Values.size(); ++i) {
    if (!right.Values[i])
      continue;
    bool repeated = false;
    for (std::size_t j = 0; j < left.Values.size(); ++j)
      repeated = repeated || (left.Values[j] && left.Values[j]->Value == right.Values[i]->Value &&
                              std::abs(left.Positions[j] - right.Positions[i]) <= kAgreePixels);
    if (!repeated)
      return true;
  }
  return false;
}

// A label past one of the side's ends that the axis's map puts at its own
// place: the axis goes on beyond the frame found, whose sides are then grid
// lines inside the plot, and the plot's extent is not known. The refusal
// says so; nothing when every label past the ends (a unit, a note) is none
// of the axis's.
std::optional<std::string> LabelPastEnd(const ChartScan& scan, const Upright& upright,
                                        LabelReader& reader, const SideReading& side,
                                        const AxisTestimony& testimony,
                                        const AxisVerdict& verdict) {
  const bool horizontal = HorizontalSide(side.Side);
  const double length = testimony.Ends[1];
  const double limit = SignLimit(scan, upright, side.Side);
  for (LabelBox label : side.PastEnds) {
    const std::string text = ReadLabel(scan, upright, reader, label, limit);
    const auto value = ReadTickLabel(text, side.Mark);
    if (!value || (testimony.Scale == AxisScale::Logarithmic && !(value->Value > 0)))
      continue;
    const double v =
        testimony.Scale == AxisScale::Logarithmic ? std::log10(value->Value) : value->Value;
    const double at = (v - verdict.Offset) / verdict.Slope;
    const double middle = horizontal ? (label.Base.Left + label.Base.Right) / 2
                                     : (label.Base.Top + label.Base.Bottom) / 2;
    const double reach = horizontal ? std::max(0.6 * label.Bounds.Width(), label.DigitHeight)
                                    : 0.8 * label.DigitHeight;
    const bool past = at < -testimony.Tolerance || at > length + testimony.Tolerance;
    if (!std::isfinite(at) || !past || std::abs(at - middle) > reach)
      continue;
    const char* end = horizontal ? (at < 0 ? "left" : "right") : (at < 0 ? "top" : "bottom");
    return "the " + testimony.Name + " labels go on past the frame's " + end + " side (\"" + text +
           "\" beyond it): the lines taken for the frame are grid lines inside the plot.";
  }
  return std::nullopt;
}

}  // namespace

double PhaseScale::DegreesAt(PixelPoint pixel) const {
  return Slope * Apply(ToFrame, {pixel.X, pixel.Y}).Y + Offset;
}

FoundAxes FindAxes(const ChartScan& scan, LabelReader& reader) {
  if (!scan.Frame)
    Refuse("no frame or axis lines were found.");
  const Upright upright = MakeUpright(scan.Frame->Edge);
  const bool photo = scan.KeystoneDegrees > kPhotoKeystoneDegrees;
  const double tolerance = photo ? kPhotoWitnessPixels : kWitnessPixels;

  // The characters beyond the frame, upright, put together into labels.
  std::vector<GlyphBox> glyphs;
  for (const TextBox& text : scan.Text) {
    const PixelRect& r = text.Bounds;
    GlyphBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& [x, y] : {std::pair{r.Left - 0.5, r.Top - 0.5},
                               {r.Right + 0.5, r.Top - 0.5},
                               {r.Right + 0.5, r.Bottom + 0.5},
                               {r.Left - 0.5, r.Bottom + 0.5}}) {
      const PlanePoint p = upright.Frame({x, y});
      box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X),
             std::max(box.Bottom, p.Y)};
    }
    const bool inside = box.Left > 0.5 && box.Right < upright.Width - 0.5 && box.Top > 0.5 &&
                        box.Bottom < upright.Height - 0.5;
    // Marks that touch a side are its ticks, not print: labels stand clear.
    const auto reach = [&](FrameSide side) {
      return scan.Frame->LineWidth[static_cast<std::size_t>(side)] / 2 + 1.5;
    };
    const bool alongX = box.Right >= 0 && box.Left <= upright.Width;
    const bool alongY = box.Bottom >= 0 && box.Top <= upright.Height;
    const bool touches =
        (alongX && box.Top <= upright.Height + reach(FrameSide::Bottom) &&
         box.Bottom >= upright.Height - reach(FrameSide::Bottom)) ||
        (alongX && box.Top <= reach(FrameSide::Top) && box.Bottom >= -reach(FrameSide::Top)) ||
        (alongY && box.Left <= reach(FrameSide::Left) && box.Right >= -reach(FrameSide::Left)) ||
        (alongY && box.Left <= upright.Width + reach(FrameSide::Right) &&
         box.Right >= upright.Width - reach(FrameSide::Right));
    if (!inside && !touches)
      glyphs.push_back(box);
  }
  const std::vector<LabelBox> labels = GroupLabels(glyphs);

  SideReading sides[4];
  for (const FrameSide side :
       {FrameSide::Bottom, FrameSide::Left, FrameSide::Right, FrameSide::Top})
    sides[static_cast<int>(side)] = ReadSide(scan, upright, reader, side, labels);
  const SideReading& bottom = sides[static_cast<int>(FrameSide::Bottom)];
  const SideReading& top = sides[static_cast<int>(FrameSide::Top)];
  const SideReading& left = sides[static_cast<int>(FrameSide::Left)];
  const SideReading& right = sides[static_cast<int>(FrameSide::Right)];

  // Which side carries which axis: frequency below, else above; level on
  // the left, else on the right; a right side with a scale of its own is
  // the phase.
  const SideReading* frequencySide = bottom.Readable >= 2 ? &bottom
                                     : top.Readable >= 2  ? &top
                                                          : nullptr;
  const bool rightIsPhase =
      right.Readable >= 2 && (left.Readable < 2 ? AnyDegrees(right) : SecondScale(right, left));
  const SideReading* levelSide = left.Readable >= 2                     ? &left
                                 : right.Readable >= 2 && !rightIsPhase ? &right
                                                                        : nullptr;
  if (!frequencySide && !levelSide)
    Refuse("no readable labels on either axis.");
  if (!frequencySide)
    Refuse("labels on one axis only; the frequency axis has no readable labels.");
  if (!levelSide)
    Refuse("labels on one axis only; the level axis has no readable labels.");

  FoundAxes found;
  found.Degrees = scan.TurnDegrees;
  // Every label read, for the user to check.
  std::vector<std::size_t> firstLabel(4, 0);
  const auto axisOf = [&](const SideReading& side) -> std::optional<ChartAxis> {
    if (&side == frequencySide)
      return ChartAxis::Frequency;
    if (&side == levelSide)
      return ChartAxis::Level;
    if (rightIsPhase && &side == &right)
      return ChartAxis::Phase;
    return std::nullopt;
  };
  for (const SideReading& side : sides) {
    firstLabel[static_cast<std::size_t>(side.Side)] = found.Labels.size();
    // Print beside a side that carries no axis (a title above the frame)
    // is no label.
    if (!axisOf(side))
      continue;
    for (std::size_t i = 0; i < side.Boxes.size(); ++i) {
      FoundLabel shown;
      shown.Axis = *axisOf(side);
      shown.Side = side.Side;
      shown.Text = side.Texts[i];
      if (side.Values[i])
        shown.Value = side.Values[i]->Value;
      const GlyphBox& b = side.Boxes[i].Bounds;
      shown.Corners[0] = upright.Image(b.Left, b.Top);
      shown.Corners[1] = upright.Image(b.Right, b.Top);
      shown.Corners[2] = upright.Image(b.Right, b.Bottom);
      shown.Corners[3] = upright.Image(b.Left, b.Bottom);
      const double along =
          std::isnan(side.Positions[i])
              ? (HorizontalSide(side.Side) ? (b.Left + b.Right) / 2 : (b.Top + b.Bottom) / 2)
              : side.Positions[i];
      const double edge = side.Side == FrameSide::Bottom  ? upright.Height
                          : side.Side == FrameSide::Right ? upright.Width
                                                          : 0;
      shown.Tick =
          HorizontalSide(side.Side) ? upright.Image(along, edge) : upright.Image(edge, along);
      found.Labels.push_back(std::move(shown));
    }
  }

  // A linear frequency axis: the labels agree better on a linear scale.
  {
    std::vector<ScalePair> linear;
    for (std::size_t i = 0; i < frequencySide->Boxes.size(); ++i)
      if (frequencySide->Values[i] && !std::isnan(frequencySide->Positions[i]))
        linear.push_back({frequencySide->Positions[i], frequencySide->Values[i]->Value});
    std::vector<std::size_t> unused;
    const AxisTestimony log =
        Testimony(*frequencySide, upright, ChartAxis::Frequency, tolerance, &unused);
    const auto linearFit = FitScale(linear, kAgreePixels, +1);
    const std::size_t logAgree = log.Fit ? log.Fit->Agreeing.size() : 0;
    if (linearFit && linearFit->Agreeing.size() >= 3 && linearFit->Agreeing.size() > logAgree)
      Refuse("linear frequency axis; only a chart with a logarithmic frequency axis can be read.");
  }

  // Each axis weighed; the frequency and level axes must hold.
  struct Weighed {
    const SideReading* Side = nullptr;
    ChartAxis Axis = ChartAxis::Frequency;
    AxisTestimony Testimony;
    AxisVerdict Verdict;
    std::vector<std::size_t> PairLabels;
  };
  std::vector<Weighed> weighed;
  const auto weigh = [&](const SideReading& side, ChartAxis axis) {
    Weighed w;
    w.Side = &side;
    w.Axis = axis;
    w.Testimony =
        Testimony(side, upright, axis, tolerance, &w.PairLabels, axis == ChartAxis::Phase);
    w.Verdict = WeighAxis(w.Testimony);
    FoundAxis shown;
    shown.Axis = axis;
    shown.Side = side.Side;
    shown.Verdict = w.Verdict;
    // Where each line the pattern was looked for in meets the side.
    const double edge = side.Side == FrameSide::Bottom  ? upright.Height
                        : side.Side == FrameSide::Right ? upright.Width
                                                        : 0;
    for (const double line : w.Testimony.Lines)
      shown.Lines.push_back(HorizontalSide(side.Side) ? upright.Image(line, edge)
                                                      : upright.Image(edge, line));
    shown.OnPattern.assign(shown.Lines.size(), false);
    if (w.Verdict.Pattern)
      for (const std::size_t k : w.Verdict.Pattern->Explained)
        shown.OnPattern[k] = true;
    found.Axes.push_back(std::move(shown));
    // Used and outvoted labels, and every label's residual along its side.
    const std::size_t first = firstLabel[static_cast<std::size_t>(side.Side)];
    if (w.Testimony.Fit)
      for (const std::size_t k : w.Testimony.Fit->Agreeing)
        found.Labels[first + w.PairLabels[k]].Used = true;
    for (std::size_t k = 0; k < w.Testimony.Pairs.size(); ++k) {
      const ScalePair& pair = w.Testimony.Pairs[k];
      const double at = (pair.Value - w.Verdict.Offset) / w.Verdict.Slope;
      if (!std::isfinite(at))
        continue;
      const double edge = HorizontalSide(side.Side) ? upright.Height / 2 : upright.Width / 2;
      const PixelPoint a = HorizontalSide(side.Side) ? upright.Image(pair.Position, edge)
                                                     : upright.Image(edge, pair.Position);
      const PixelPoint b =
          HorizontalSide(side.Side) ? upright.Image(at, edge) : upright.Image(edge, at);
      found.Labels[first + w.PairLabels[k]].Residual = Distance(a, b);
    }
    weighed.push_back(std::move(w));
    return weighed.back();
  };
  const Weighed frequency = weigh(*frequencySide, ChartAxis::Frequency);
  const Weighed level = weigh(*levelSide, ChartAxis::Level);
  if (!frequency.Verdict.Agreed)
    Refuse(frequency.Verdict.Refusal);
  if (!level.Verdict.Agreed)
    Refuse(level.Verdict.Refusal);
  for (const Weighed* w : {&frequency, &level})
    if (const auto past = LabelPastEnd(scan, upright, reader, *w->Side, w->Testimony, w->Verdict))
      Refuse(*past);
  if (rightIsPhase && levelSide != &right) {
    const Weighed phase = weigh(right, ChartAxis::Phase);
    if (phase.Verdict.Agreed)
      found.Phase = PhaseScale{upright.ToFrame, phase.Verdict.Slope, phase.Verdict.Offset};
    else
      found.PhaseRefusal = phase.Verdict.Refusal;
  }

  // Reference points where the lines meet the frame, as the scan measured
  // them: each frequency line at both its ends (the top and bottom sides),
  // each level line at both of its; the values from the axes' maps. The
  // projective fit over all of them holds the whole frame, however the
  // scan's frame lines lean.
  const bool levelAcross =
      levelSide->Side == FrameSide::Left || levelSide->Side == FrameSide::Right;
  if (!levelAcross)
    Refuse("the level axis must run up a side of the frame.");
  const auto frequencyAt = [&](double x) {
    return std::pow(10.0, frequency.Verdict.Slope * x + frequency.Verdict.Offset);
  };
  const auto levelAt = [&](double y) { return level.Verdict.Slope * y + level.Verdict.Offset; };
  const auto linesOf = [](const Weighed& w) {
    // The lines the pattern explains, else the used labels' ticks.
    std::vector<double> lines;
    if (w.Verdict.Pattern) {
      for (const std::size_t k : w.Verdict.Pattern->Explained)
        lines.push_back(w.Testimony.Lines[k]);
    } else if (w.Testimony.Fit) {
      for (const std::size_t k : w.Testimony.Fit->Agreeing)
        lines.push_back(w.Testimony.Pairs[k].Position);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    // A few spread along the side are as good as all and keep the list short.
    constexpr std::size_t kMost = 8;
    if (lines.size() > kMost) {
      std::vector<double> few;
      for (std::size_t i = 0; i < kMost; ++i)
        few.push_back(lines[i * (lines.size() - 1) / (kMost - 1)]);
      lines = few;
    }
    return lines;
  };
  // The mark on a side nearest a place along it, when one is close.
  const auto markNear = [&](const SideReading& side, double along) -> std::optional<PixelPoint> {
    std::optional<PixelPoint> best;
    double bestMiss = 2.5;
    for (std::size_t i = 0; i < side.Lines.size(); ++i)
      if (const double miss = std::abs(side.Lines[i] - along); miss <= bestMiss) {
        bestMiss = miss;
        best = side.LineWheres[i];
      }
    return best;
  };
  const SideReading& frequencyOpposite = &bottom == frequencySide ? top : bottom;
  const SideReading& levelOpposite = &left == levelSide ? right : left;
  const double frequencyEdge = &bottom == frequencySide ? upright.Height : 0;
  const double levelEdge = &left == levelSide ? 0 : upright.Width;
  // Each line's points: its value from its axis; the other value first from
  // the frame's side, then from the other lines' own calibration, which
  // holds even where the scan's frame line leans off the grid.
  std::vector<ReferencePoint> frequencyPoints, levelPoints;
  for (const double x : linesOf(frequency)) {
    const PixelPoint own = upright.Image(x, frequencyEdge);
    frequencyPoints.push_back({own.X, own.Y, frequencyAt(x), levelAt(frequencyEdge)});
    if (const auto far = markNear(frequencyOpposite, x))
      frequencyPoints.push_back(
          {far->X, far->Y, frequencyAt(x), levelAt(upright.Height - frequencyEdge)});
  }
  for (const double y : linesOf(level)) {
    const PixelPoint own = upright.Image(levelEdge, y);
    levelPoints.push_back({own.X, own.Y, frequencyAt(levelEdge), levelAt(y)});
    if (markNear(levelOpposite, y)) {
      const PixelPoint far = upright.Image(upright.Width - levelEdge, y);
      levelPoints.push_back({far.X, far.Y, frequencyAt(upright.Width - levelEdge), levelAt(y)});
    }
  }
  const auto calibrated =
      [](const std::vector<ReferencePoint>& points) -> std::optional<AxisCalibration> {
    if (points.size() < 6)
      return std::nullopt;
    try {
      return AxisCalibration(points);
    } catch (const DigitizeError&) {
      return std::nullopt;
    }
  };
  for (int round = 0; round < 2; ++round) {
    if (const auto byFrequency = calibrated(frequencyPoints))
      for (ReferencePoint& point : levelPoints)
        point.Frequency = byFrequency->FrequencyAt({point.X, point.Y});
    if (const auto byLevel = calibrated(levelPoints))
      for (ReferencePoint& point : frequencyPoints)
        point.Level = byLevel->ValueAt({point.X, point.Y}).V;
  }
  found.LinePoints = frequencyPoints;
  found.LinePoints.insert(found.LinePoints.end(), levelPoints.begin(), levelPoints.end());
  // The frame's corners, where the lines' own calibration puts their values
  // (from the axes' maps alone for a chart with too few lines to span it):
  // the plot's extent for the stages after.
  const auto lines = calibrated(found.LinePoints);
  for (const auto& [x, y] : {std::pair{0.0, 0.0},
                             {upright.Width, 0.0},
                             {upright.Width, upright.Height},
                             {0.0, upright.Height}}) {
    const PixelPoint p = upright.Image(x, y);
    if (lines && found.LinePoints.size() >= 8) {
      const ChartValue value = lines->ValueAt(p);
      found.Points.push_back({p.X, p.Y, std::pow(10.0, value.U), value.V});
    } else {
      found.Points.push_back({p.X, p.Y, frequencyAt(x), levelAt(y)});
    }
  }
  if (lines) {
    for (const ReferencePoint& point : found.LinePoints) {
      const PixelPoint at = lines->PixelAt({std::log10(point.Frequency), point.Level});
      found.LineResiduals.push_back(std::hypot(at.X - point.X, at.Y - point.Y));
    }
  }
  try {
    const AxisCalibration calibration(found.Points);
  } catch (const DigitizeError&) {
    Refuse("the axes found do not make a map of the chart.");
  }
  return found;
}

std::vector<std::string> AxesEvidence(const FoundAxes& axes) {
  static const char* const kSides[4] = {"top", "right", "bottom", "left"};
  std::vector<std::string> lines;
  for (const FoundAxis& axis : axes.Axes) {
    const char* name = axis.Axis == ChartAxis::Frequency ? "Frequency"
                       : axis.Axis == ChartAxis::Level   ? "Level"
                                                         : "Phase";
    std::string line = std::string(name) + " axis (" + kSides[static_cast<int>(axis.Side)] + ")";
    const AxisVerdict& v = axis.Verdict;
    if (v.Disagreement[0] && v.Disagreement[1]) {
      char text[96];
      std::snprintf(text, sizeof text, " %s within %.2f px at the frame's ends",
                    v.Agreed ? "agree" : "do not agree",
                    std::max(*v.Disagreement[0], *v.Disagreement[1]));
      line += ": " + v.Witnesses + text;
    } else if (!v.Witnesses.empty()) {
      line += ": " + v.Witnesses;
    }
    int used = 0, read = 0;
    std::string outvoted;
    for (const FoundLabel& label : axes.Labels) {
      if (label.Axis != axis.Axis || label.Side != axis.Side)
        continue;
      ++read;
      used += label.Used ? 1 : 0;
      if (!label.Used)
        outvoted += (outvoted.empty() ? "" : ", ") + ("\"" + label.Text + "\"");
    }
    line += "; " + std::to_string(used) + " of " + std::to_string(read) + " labels used";
    if (!outvoted.empty())
      line += ", outvoted: " + outvoted;
    if (!v.Agreed)
      line += "; not used: " + v.Refusal;
    // A refusal ends in its own full stop.
    lines.push_back(line.ends_with('.') ? line : line + ".");
  }
  return lines;
}

std::vector<LevelPoint> WithPhaseOf(std::vector<LevelPoint> levels,
                                    const std::vector<TracePoint>& phaseCurve,
                                    const PhaseScale& phase) {
  std::vector<LevelPoint> read;
  for (const TracePoint& point : phaseCurve)
    if (point.Frequency > 0 && std::isfinite(point.Frequency))
      read.push_back({point.Frequency, phase.DegreesAt({point.X, point.Y}), 0});
  read = SortAndMerge(std::move(read));
  // Each point the whole turns that bring it nearest the last one kept; a
  // point still far from it lies on the vertical line of a printed wrap.
  std::vector<LevelPoint> unwrapped;
  for (const LevelPoint& point : read) {
    if (unwrapped.empty()) {
      unwrapped.push_back(point);
      continue;
    }
    const double last = unwrapped.back().Level;
    const double turns = std::nearbyint((last - point.Level) / 360);
    const double degrees = point.Level + 360 * turns;
    if (std::abs(degrees - last) > 90)
      continue;
    unwrapped.push_back({point.Frequency, degrees, 0});
  }
  if (unwrapped.size() < 2)
    throw DigitizeError(
        "The phase curve is too short to read: it needs points at two frequencies.");
  // Beyond its ends the phase would be held, a guess: the phase curve must
  // span the level curve (within a few hundredths of a decade).
  const auto [low, high] = std::minmax_element(
      levels.begin(), levels.end(),
      [](const LevelPoint& a, const LevelPoint& b) { return a.Frequency < b.Frequency; });
  constexpr double kSlack = 1.1;
  if (!levels.empty() && (unwrapped.front().Frequency > low->Frequency * kSlack ||
                          unwrapped.back().Frequency < high->Frequency / kSlack)) {
    throw DigitizeError("The phase curve covers only " +
                        RangeText(unwrapped.front().Frequency, unwrapped.back().Frequency) +
                        " of the level curve's " + RangeText(low->Frequency, high->Frequency) +
                        ": where a printed phase curve steps across \u00B1180\u00B0 its trace may "
                        "stop, and nothing is guessed in its place.");
  }
  for (LevelPoint& point : levels)
    point.Phase = LevelAt(unwrapped, point.Frequency);
  return levels;
}

FoundAxes FindAxes(const RgbaImage& image, LabelReader& reader) {
  return FindAxes(ScanChart(image), reader);
}

}  // namespace trimscribe
