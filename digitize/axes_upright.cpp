// Finding the axes where the scan found no frame. The page is first turned upright: the angle that
// makes the frame and grid lines sharpest in row and column sums. In the upright page the frame is
// the outermost long lines, ticks and grid lines are short runs crossing a thin band beside the
// bottom and left frame lines, and the labels are the first line of print beyond each of them.
// Every label is cut out, scaled up and read on its own; a fit over all labels decides which
// readings are true.
#include "digitize/axes_upright.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "digitize/digitize_error.h"
#include "digitize/label_strip.h"
#include "digitize/tracer.h"

namespace trimscribe {

namespace {

// Darkness from which a pixel counts as part of a line or tick, and as print.
constexpr float kLineInk = 0.12f;
constexpr float kTextInk = 0.25f;
// A frame or grid line runs along at least this share of the image.
constexpr double kLongLine = 0.4;
// Labels agree with a scale when their ticks lie this close to it, in pixels.
constexpr double kAgreePixels = 1.5;
// Turns of the page that are looked for, in degrees either way.
constexpr double kMostDegrees = 5;

// How dark each pixel prints, 0 for the paper to 1 for black. Strongly
// coloured pixels count as paper: frames, grids and labels are black or
// grey, curves are mostly coloured.
struct InkMap {
  int Width = 0;
  int Height = 0;
  std::vector<float> Dark;

  float At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height)
      return 0;
    return Dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                static_cast<std::size_t>(x)];
  }
  float Sample(double x, double y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float ax = static_cast<float>(x - fx), ay = static_cast<float>(y - fy);
    return (At(x0, y0) * (1 - ax) + At(x0 + 1, y0) * ax) * (1 - ay) +
           (At(x0, y0 + 1) * (1 - ax) + At(x0 + 1, y0 + 1) * ax) * ay;
  }
};

InkMap MakeInkMap(const RgbaImage& image) {
  const Rgb paper = PaperColor(image);
  const float paperLight =
      std::max(1.0f, 0.299f * static_cast<float>(paper.R) + 0.587f * static_cast<float>(paper.G) +
                         0.114f * static_cast<float>(paper.B));
  InkMap map{image.Width, image.Height, std::vector<float>(image.Pixels.size())};
  for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
    const Rgb c = OverPaper(image.Pixels[i]);
    const int chroma = std::max({c.R, c.G, c.B}) - std::min({c.R, c.G, c.B});
    if (chroma > 80)
      continue;
    const float light = 0.299f * static_cast<float>(c.R) + 0.587f * static_cast<float>(c.G) +
                        0.114f * static_cast<float>(c.B);
    map.Dark[i] = std::clamp((paperLight - light) / paperLight, 0.0f, 1.0f);
  }
  return map;
}

// The page turned upright: page pixel (u, v) shows image point Image(u, v).
struct Page {
  double Cos = 1, Sin = 0;
  double ImageCx = 0, ImageCy = 0;
  double PageCx = 0, PageCy = 0;
  int Width = 0, Height = 0;
  std::vector<float> Dark;

  PixelPoint Image(double u, double v) const {
    const double du = u - PageCx, dv = v - PageCy;
    return {ImageCx + du * Cos - dv * Sin, ImageCy + du * Sin + dv * Cos};
  }
  float At(int u, int v) const {
    if (u < 0 || v < 0 || u >= Width || v >= Height)
      return 0;
    return Dark[static_cast<std::size_t>(v) * static_cast<std::size_t>(Width) +
                static_cast<std::size_t>(u)];
  }
  float Near(int u, int v) const { return std::max({At(u - 1, v), At(u, v), At(u + 1, v)}); }
  float NearV(int u, int v) const { return std::max({At(u, v - 1), At(u, v), At(u, v + 1)}); }
};

Page TurnUpright(const InkMap& ink, double radians) {
  Page page;
  page.Cos = std::cos(radians);
  page.Sin = std::sin(radians);
  // A margin wide enough that no corner of the turned image is lost.
  const int margin =
      static_cast<int>(std::ceil(std::abs(page.Sin) * std::max(ink.Width, ink.Height) / 2.0 + 2));
  page.Width = ink.Width + 2 * margin;
  page.Height = ink.Height + 2 * margin;
  page.ImageCx = (ink.Width - 1) / 2.0;
  page.ImageCy = (ink.Height - 1) / 2.0;
  page.PageCx = page.ImageCx + margin;
  page.PageCy = page.ImageCy + margin;
  page.Dark.assign(static_cast<std::size_t>(page.Width) * static_cast<std::size_t>(page.Height),
                   0.0f);
  for (int v = 0; v < page.Height; ++v) {
    for (int u = 0; u < page.Width; ++u) {
      const PixelPoint p = page.Image(u, v);
      page.Dark[static_cast<std::size_t>(v) * static_cast<std::size_t>(page.Width) +
                static_cast<std::size_t>(u)] =
          radians == 0
              ? ink.At(static_cast<int>(std::lround(p.X)), static_cast<int>(std::lround(p.Y)))
              : ink.Sample(p.X, p.Y);
    }
  }
  return page;
}

// The turn of the page, in radians clockwise: the angle at which the dark
// pixels' row and column sums are most sharply peaked, as they are when
// the long lines lie along rows and columns.
double FindTurn(const InkMap& ink) {
  struct Dot {
    float X, Y, D;
  };
  std::vector<Dot> dots;
  for (int y = 0; y < ink.Height; ++y)
    for (int x = 0; x < ink.Width; ++x)
      if (const float d = ink.At(x, y); d >= kLineInk)
        dots.push_back({static_cast<float>(x), static_cast<float>(y), d});
  if (dots.empty())
    return 0;
  const double reach = ink.Width + ink.Height;
  const auto bins = static_cast<std::size_t>(2 * reach + 4);
  std::vector<double> rows(bins), columns(bins);
  const auto sharpness = [&](double radians) {
    std::fill(rows.begin(), rows.end(), 0.0);
    std::fill(columns.begin(), columns.end(), 0.0);
    const double c = std::cos(radians), s = std::sin(radians);
    for (const Dot& dot : dots) {
      const double row = -dot.X * s + dot.Y * c + reach;
      const double column = dot.X * c + dot.Y * s + reach;
      rows[static_cast<std::size_t>(row + 0.5)] += dot.D;
      columns[static_cast<std::size_t>(column + 0.5)] += dot.D;
    }
    double sum = 0;
    for (std::size_t i = 0; i < bins; ++i)
      sum += rows[i] * rows[i] + columns[i] * columns[i];
    return sum;
  };
  const auto search = [&](double from, double to, double step) {
    double best = from, bestSharpness = -1;
    for (double degrees = from; degrees <= to + step / 2; degrees += step) {
      const double value = sharpness(degrees * std::numbers::pi / 180);
      if (value > bestSharpness) {
        bestSharpness = value;
        best = degrees;
      }
    }
    return best;
  };
  double degrees = search(-kMostDegrees, kMostDegrees, 0.25);
  degrees = search(degrees - 0.25, degrees + 0.25, 0.05);
  degrees = search(degrees - 0.05, degrees + 0.05, 0.01);
  return degrees * std::numbers::pi / 180;
}

// A long straight line of the upright page: its row (or column), to a
// fraction of a pixel, how thick it is and where it starts and ends.
struct Line {
  double Position = 0;
  double HalfWidth = 0.5;
  int From = 0, To = 0;
};

// Rows (horizontal = true) or columns along which ink runs for a long way.
std::vector<Line> FindLines(const Page& page, bool horizontal) {
  const int across = horizontal ? page.Height : page.Width;
  const int along = horizontal ? page.Width : page.Height;
  const auto dark = [&](int a, int b) { return horizontal ? page.At(b, a) : page.At(a, b); };
  std::vector<int> count(static_cast<std::size_t>(across));
  std::vector<double> sum(static_cast<std::size_t>(across));
  for (int a = 0; a < across; ++a) {
    int n = 0;
    double s = 0;
    for (int b = 0; b < along; ++b) {
      const float d = dark(a, b);
      s += d;
      if (d >= kLineInk || dark(a - 1, b) >= kLineInk || dark(a + 1, b) >= kLineInk)
        ++n;
    }
    count[static_cast<std::size_t>(a)] = n;
    sum[static_cast<std::size_t>(a)] = s;
  }
  const int imageAlong = horizontal
                             ? page.Width - 2 * static_cast<int>(page.PageCx - page.ImageCx)
                             : page.Height - 2 * static_cast<int>(page.PageCy - page.ImageCy);
  const double least = kLongLine * imageAlong;
  std::vector<Line> lines;
  for (int a = 0; a < across;) {
    if (count[static_cast<std::size_t>(a)] < least) {
      ++a;
      continue;
    }
    int end = a;
    while (end + 1 < across && count[static_cast<std::size_t>(end + 1)] >= least)
      ++end;
    double weight = 0, moment = 0, peak = 0;
    for (int i = a; i <= end; ++i) {
      weight += sum[static_cast<std::size_t>(i)];
      moment += sum[static_cast<std::size_t>(i)] * i;
      peak = std::max(peak, sum[static_cast<std::size_t>(i)]);
    }
    Line line;
    line.Position = weight > 0 ? moment / weight : (a + end) / 2.0;
    int thick = 0;
    for (int i = a; i <= end; ++i)
      thick += sum[static_cast<std::size_t>(i)] >= peak / 2 ? 1 : 0;
    line.HalfWidth = thick / 2.0;
    // Its extent: the first and last places where it is inked.
    const int row = static_cast<int>(std::lround(line.Position));
    line.From = along;
    line.To = -1;
    for (int b = 0; b < along; ++b) {
      if (std::max({dark(row - 1, b), dark(row, b), dark(row + 1, b)}) >= kLineInk) {
        line.From = std::min(line.From, b);
        line.To = b;
      }
    }
    lines.push_back(line);
    a = end + 1;
  }
  return lines;
}

// The turn refined by the long lines themselves: in the upright page each
// should run exactly along a row or column, and the slope left over, fitted
// over the whole length of every line, is the turn the search missed.
double RefineTurn(const Page& page, const std::vector<Line>& rows, const std::vector<Line>& columns,
                  double radians) {
  double weight = 0, sum = 0;
  const auto fit = [&](const Line& line, bool horizontal) {
    const int centre = static_cast<int>(std::lround(line.Position));
    double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
    for (int b = line.From; b <= line.To; ++b) {
      double mass = 0, moment = 0;
      for (int a = centre - 2; a <= centre + 2; ++a) {
        const float d = horizontal ? page.At(b, a) : page.At(a, b);
        mass += d;
        moment += d * a;
      }
      if (mass < 0.3)
        continue;
      const double at = moment / mass;
      if (std::abs(at - line.Position) > 1.5)
        continue;
      n += 1;
      sa += b;
      sb += at;
      saa += static_cast<double>(b) * b;
      sab += b * at;
    }
    const double spread = n * saa - sa * sa;
    if (n < 50 || spread <= 0)
      return;
    const double slope = (n * sab - sa * sb) / spread;
    sum += n * (horizontal ? std::atan(slope) : -std::atan(slope));
    weight += n;
  };
  for (const Line& line : rows)
    fit(line, true);
  for (const Line& line : columns)
    fit(line, false);
  return weight > 0 ? radians + sum / weight : radians;
}

// Ticks and grid lines along a frame line: places where ink crosses a thin
// band just inside or just outside it. `side` is the direction to the plot.
std::vector<double> FindTicks(const Page& page, const Line& axis, bool horizontal, int side) {
  constexpr int kBand = 3;
  const int start = static_cast<int>(std::ceil(axis.HalfWidth)) + 1;
  const int row = static_cast<int>(std::lround(axis.Position));
  const auto near = [&](int b, int a) { return horizontal ? page.Near(b, a) : page.NearV(a, b); };
  const auto at = [&](int b, int a) { return horizontal ? page.At(b, a) : page.At(a, b); };
  std::vector<double> ticks;
  double weight = 0, moment = 0;
  const auto close = [&] {
    if (weight > 0)
      ticks.push_back(moment / weight);
    weight = moment = 0;
  };
  for (int b = axis.From - 2; b <= axis.To + 2; ++b) {
    bool crossed = false;
    double w = 0;
    for (const int direction : {side, -side}) {
      bool all = true;
      double bandWeight = 0;
      for (int k = 0; k < kBand && all; ++k) {
        const int a = row + direction * (start + k);
        all = near(b, a) >= kLineInk;
        bandWeight += at(b, a);
      }
      if (all) {
        crossed = true;
        w += bandWeight;
      }
    }
    if (crossed) {
      weight += w;
      moment += w * b;
    } else {
      close();
    }
  }
  close();
  return ticks;
}

// A box in the upright page, inclusive.
struct Box {
  int U0 = 0, V0 = 0, U1 = -1, V1 = -1;
  int Width() const { return U1 - U0 + 1; }
  int Height() const { return V1 - V0 + 1; }
};

bool RowInked(const Page& page, int v, int u0, int u1) {
  for (int u = u0; u <= u1; ++u)
    if (page.At(u, v) >= kTextInk)
      return true;
  return false;
}
bool ColumnInked(const Page& page, int u, int v0, int v1) {
  for (int v = v0; v <= v1; ++v)
    if (page.At(u, v) >= kTextInk)
      return true;
  return false;
}

// The ink of a box, trimmed to its printed part; an empty box when blank.
Box Trim(const Page& page, Box box) {
  while (box.V0 <= box.V1 && !RowInked(page, box.V0, box.U0, box.U1))
    ++box.V0;
  while (box.V1 >= box.V0 && !RowInked(page, box.V1, box.U0, box.U1))
    --box.V1;
  while (box.U0 <= box.U1 && !ColumnInked(page, box.U0, box.V0, box.V1))
    ++box.U0;
  while (box.U1 >= box.U0 && !ColumnInked(page, box.U1, box.V0, box.V1))
    --box.U1;
  return box;
}

// Splits [from, to] at blank runs of at least `gap`; `inked(i)` tells
// whether place i holds print.
template <typename Inked>
std::vector<std::pair<int, int>> Split(int from, int to, int gap, Inked inked) {
  std::vector<std::pair<int, int>> parts;
  int start = -1, last = -1;
  for (int i = from; i <= to; ++i) {
    if (!inked(i))
      continue;
    if (start < 0) {
      start = i;
    } else if (i - last - 1 >= gap) {
      parts.emplace_back(start, last);
      start = i;
    }
    last = i;
  }
  if (start >= 0)
    parts.emplace_back(start, last);
  return parts;
}

// A box of the page cut out as grey print on white, one page pixel a pixel,
// then scaled so its print is the height the reader reads best (down for a
// big scan, up for a small chart), with a white border.
GrayImage Cut(const Page& page, const InkMap& ink, const Box& box, int printHeight) {
  GrayImage cut(std::max(1, box.Width()), std::max(1, box.Height()));
  for (int y = 0; y < cut.Height; ++y) {
    for (int x = 0; x < cut.Width; ++x) {
      const PixelPoint p = page.Image(box.U0 + x, box.V0 + y);
      const float d = ink.Sample(p.X, p.Y);
      cut.At(x, y) = static_cast<std::uint8_t>(std::lround(255 * (1 - d)));
    }
  }
  return ScaleForReading(cut, ReadingScale(printHeight), 12);
}

struct Label {
  Box Where;
  std::string Text;
  std::optional<double> Value;
};

// The bottom labels: the first line of print below the frame, beyond any
// ticks, cut into labels at gaps wider than most of a digit's height.
// A trailing group of small raised print is an exponent: "10" with a
// raised "3" reads "10^3".
std::vector<Label> ReadBottomLabels(const Page& page, const InkMap& ink, const Line& bottom,
                                    const Line& left, const Line& right, LabelReader& reader,
                                    int& printHeight, int& printTop) {
  const int margin = static_cast<int>(0.05 * page.Width);
  const int u0 = std::max(0, static_cast<int>(left.Position) - margin);
  const int u1 = std::min(page.Width - 1, static_cast<int>(right.Position) + margin);
  int v = static_cast<int>(std::lround(bottom.Position + bottom.HalfWidth)) + 1;
  const int limit = std::min(page.Height - 1, v + static_cast<int>(0.2 * page.Height));
  // Past the ticks and whatever else touches the frame.
  for (int skipped = 0; v < limit && skipped < 24 && RowInked(page, v, u0, u1); ++skipped)
    ++v;
  while (v < limit && !RowInked(page, v, u0, u1))
    ++v;
  const int top = v;
  while (v < limit && RowInked(page, v, u0, u1))
    ++v;
  const int bottomRow = v - 1;
  std::vector<Label> labels;
  if (bottomRow < top)
    return labels;
  printHeight = bottomRow - top + 1;
  printTop = top;
  const int gap = std::max(3, static_cast<int>(0.6 * printHeight));
  for (const auto& [a, b] :
       Split(u0, u1, gap, [&](int u) { return ColumnInked(page, u, top, bottomRow); })) {
    const Box box = Trim(page, {a, top, b, bottomRow});
    if (box.Width() <= 0)
      continue;
    // Glyphs, split at every blank column, with their print's extent.
    struct Glyph {
      int U0, U1, Top, Bottom;
    };
    std::vector<Glyph> glyphs;
    for (const auto& [g0, g1] :
         Split(box.U0, box.U1, 1, [&](int u) { return ColumnInked(page, u, box.V0, box.V1); })) {
      const Box glyph = Trim(page, {g0, box.V0, g1, box.V1});
      glyphs.push_back({g0, g1, glyph.V0, glyph.V1});
    }
    const int baseline = box.V1;
    const int height = box.Height();
    std::size_t raised = glyphs.size();
    while (raised > 0 && glyphs[raised - 1].Bottom < baseline - 0.3 * height &&
           glyphs[raised - 1].Top <= box.V0 + 0.15 * height)
      --raised;
    Label label;
    label.Where = box;
    if (raised > 0 && raised < glyphs.size()) {
      const Box base = Trim(page, {box.U0, box.V0, glyphs[raised - 1].U1, box.V1});
      const Box power = Trim(page, {glyphs[raised].U0, box.V0, box.U1, box.V1});
      const std::string baseText = reader.ReadLine(Cut(page, ink, base, base.Height()));
      const std::string powerText = reader.ReadLine(Cut(page, ink, power, power.Height()));
      label.Text = baseText + "^" + powerText;
    } else {
      label.Text = reader.ReadLine(Cut(page, ink, box, box.Height()));
    }
    label.Value = ParseTickLabel(label.Text);
    labels.push_back(std::move(label));
  }
  return labels;
}

// The left labels: the first block of print left of the frame, beyond any
// ticks, ending at a blank gap about as wide as the print is high, cut into
// labels at blank rows.
std::vector<Label> ReadLeftLabels(const Page& page, const InkMap& ink, const Line& left,
                                  const Line& top, const Line& bottom, LabelReader& reader,
                                  int printHeight, int printTop) {
  // Half a label beyond the outermost level lines, but none of the bottom
  // labels.
  const int margin = printHeight > 0 ? printHeight : static_cast<int>(0.02 * page.Height);
  const int v0 = std::max(0, static_cast<int>(top.Position) - margin);
  int v1 = std::min(page.Height - 1, static_cast<int>(bottom.Position) + margin);
  if (printTop > bottom.Position)
    v1 = std::min(v1, printTop - 1);
  int u = static_cast<int>(std::lround(left.Position - left.HalfWidth)) - 1;
  const int limit = std::max(0, u - static_cast<int>(0.3 * page.Width));
  for (int skipped = 0; u > limit && skipped < 24 && ColumnInked(page, u, v0, v1); ++skipped)
    --u;
  while (u > limit && !ColumnInked(page, u, v0, v1))
    --u;
  const int right = u;
  const int gap = std::max(6, printHeight > 0 ? printHeight : 12);
  int blank = 0, leftmost = u;
  for (; u > limit && blank < gap; --u) {
    if (ColumnInked(page, u, v0, v1)) {
      blank = 0;
      leftmost = u;
    } else {
      ++blank;
    }
  }
  std::vector<Label> labels;
  if (right <= limit)
    return labels;
  for (const auto& [a, b] :
       Split(v0, v1, 2, [&](int v) { return RowInked(page, v, leftmost, right); })) {
    const Box box = Trim(page, {leftmost, a, right, b});
    if (box.Width() <= 0)
      continue;
    Label label;
    label.Where = box;
    label.Text = reader.ReadLine(Cut(page, ink, box, box.Height()));
    label.Value = ParseTickLabel(label.Text);
    labels.push_back(std::move(label));
  }
  return labels;
}

// The tick nearest a label's middle, when one lies within `reach`.
std::optional<double> NearestTick(const std::vector<double>& ticks, double middle, double reach) {
  std::optional<double> best;
  for (const double tick : ticks)
    if (std::abs(tick - middle) <= reach &&
        (!best || std::abs(tick - middle) < std::abs(*best - middle)))
      best = tick;
  return best;
}

[[noreturn]] void Refuse(const std::string& why) {
  throw DigitizeError("Cannot find the axes: " + why);
}

}  // namespace

FoundAxes FindAxesUpright(const RgbaImage& image, LabelReader& reader) {
  if (image.Width < 16 || image.Height < 16)
    Refuse("the image is too small to hold a chart.");
  const InkMap ink = MakeInkMap(image);
  double turn = FindTurn(ink);
  Page page = TurnUpright(ink, turn);
  std::vector<Line> rows = FindLines(page, true);
  std::vector<Line> columns = FindLines(page, false);
  if (const double refined = RefineTurn(page, rows, columns, turn);
      std::abs(refined - turn) > 1e-6) {
    turn = refined;
    page = TurnUpright(ink, turn);
    rows = FindLines(page, true);
    columns = FindLines(page, false);
  }
  if (rows.empty() || columns.empty())
    Refuse("no frame or axis lines were found.");
  const Line& top = rows.front();
  const Line& bottom = rows.back();
  const Line& left = columns.front();
  Line right = columns.back();
  if (columns.size() == 1) {
    right.Position = bottom.To;
    right.HalfWidth = 0.5;
  }
  if (bottom.Position - top.Position < 16 && rows.size() > 1)
    Refuse("no frame or axis lines were found.");

  // A tick that is the end of a grid line takes the line's position, measured
  // over its whole length: print beside the frame can touch a tick.
  const auto onLines = [](std::vector<double> ticks, const std::vector<Line>& lines) {
    for (double& tick : ticks)
      for (const Line& line : lines)
        if (std::abs(line.Position - tick) <= 2.5)
          tick = line.Position;
    return ticks;
  };
  const std::vector<double> bottomTicks = onLines(FindTicks(page, bottom, true, -1), columns);
  const std::vector<double> leftTicks = onLines(FindTicks(page, left, false, +1), rows);

  int printHeight = 0, printTop = -1;
  std::vector<Label> frequencyLabels =
      ReadBottomLabels(page, ink, bottom, left, right, reader, printHeight, printTop);
  std::vector<Label> levelLabels = ReadLeftLabels(page, ink, left, rows.size() > 1 ? top : bottom,
                                                  bottom, reader, printHeight, printTop);

  FoundAxes found;
  found.Degrees = turn * 180 / std::numbers::pi;
  // Pairs of each axis: a label's value with the position of its tick.
  struct Paired {
    std::vector<ScalePair> Pairs;
    std::vector<std::size_t> Labels;  // index into found.Labels
  };
  const auto pair = [&](std::vector<Label>& labels, ChartAxis axis,
                        const std::vector<double>& ticks, bool logarithmic) {
    Paired paired;
    for (Label& label : labels) {
      FoundLabel shown;
      shown.Axis = axis;
      shown.Text = label.Text;
      shown.Value = label.Value;
      const Box& b = label.Where;
      const double corners[4][2] = {{b.U0 - 0.5, b.V0 - 0.5},
                                    {b.U1 + 0.5, b.V0 - 0.5},
                                    {b.U1 + 0.5, b.V1 + 0.5},
                                    {b.U0 - 0.5, b.V1 + 0.5}};
      for (int i = 0; i < 4; ++i)
        shown.Corners[i] = page.Image(corners[i][0], corners[i][1]);
      found.Labels.push_back(shown);
      if (!label.Value || (logarithmic && *label.Value <= 0))
        continue;
      const double middle =
          axis == ChartAxis::Frequency ? (b.U0 + b.U1) / 2.0 : (b.V0 + b.V1) / 2.0;
      const double reach = axis == ChartAxis::Frequency
                               ? std::max(0.6 * b.Width(), static_cast<double>(b.Height()))
                               : 0.8 * b.Height();
      const auto tick = NearestTick(ticks, middle, reach);
      if (!tick)
        continue;
      paired.Pairs.push_back({*tick, logarithmic ? std::log10(*label.Value) : *label.Value});
      paired.Labels.push_back(found.Labels.size() - 1);
    }
    return paired;
  };
  const Paired frequencies = pair(frequencyLabels, ChartAxis::Frequency, bottomTicks, true);
  const Paired levels = pair(levelLabels, ChartAxis::Level, leftTicks, false);

  // The frequency labels read as plain numbers, to tell a linear axis.
  std::vector<ScalePair> linearFrequencies;
  for (const Label& label : frequencyLabels) {
    if (!label.Value)
      continue;
    const double middle = (label.Where.U0 + label.Where.U1) / 2.0;
    if (const auto tick = NearestTick(
            bottomTicks, middle, std::max(0.6 * label.Where.Width(), double(label.Where.Height()))))
      linearFrequencies.push_back({*tick, *label.Value});
  }
  const auto linear = FitScale(linearFrequencies, kAgreePixels, +1);

  if (linearFrequencies.empty() && levels.Pairs.empty())
    Refuse("no readable labels on either axis.");
  if (linearFrequencies.empty())
    Refuse("labels on one axis only; the frequency axis has no readable labels.");
  if (levels.Pairs.empty())
    Refuse("labels on one axis only; the level axis has no readable labels.");

  const auto frequencyFit = FitScale(frequencies.Pairs, kAgreePixels, +1);
  const std::size_t logAgree = frequencyFit ? frequencyFit->Agreeing.size() : 0;
  if (linear && linear->Agreeing.size() >= 3 && linear->Agreeing.size() > logAgree)
    Refuse("linear frequency axis; only a chart with a logarithmic frequency axis can be read.");
  if (!frequencyFit)
    Refuse("the frequency axis has fewer than two labels that agree on one logarithmic scale.");
  const auto levelFit = FitScale(levels.Pairs, kAgreePixels, -1);
  if (!levelFit)
    Refuse("the level axis has fewer than two labels that agree on one linear scale.");

  for (const std::size_t k : frequencyFit->Agreeing)
    found.Labels[frequencies.Labels[k]].Used = true;
  for (const std::size_t k : levelFit->Agreeing)
    found.Labels[levels.Labels[k]].Used = true;

  // The labelled range's corners and the labelled crossing nearest its middle.
  const auto range = [](const Paired& paired, const ScaleFit& fit) {
    std::vector<double> values;
    for (const std::size_t k : fit.Agreeing)
      values.push_back(paired.Pairs[k].Value);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    const double middle = (values.front() + values.back()) / 2;
    const double inner = *std::min_element(values.begin(), values.end(), [&](double a, double b) {
      return std::abs(a - middle) < std::abs(b - middle);
    });
    return std::array<double, 3>{values.front(), values.back(), inner};
  };
  const auto [uLow, uHigh, uInner] = range(frequencies, *frequencyFit);
  const auto [levelLow, levelHigh, levelInner] = range(levels, *levelFit);
  const auto point = [&](double u, double level) {
    const PixelPoint p = page.Image((u - frequencyFit->Offset) / frequencyFit->Slope,
                                    (level - levelFit->Offset) / levelFit->Slope);
    return ReferencePoint{p.X, p.Y, std::pow(10.0, u), level};
  };
  found.Points = {point(uLow, levelHigh), point(uHigh, levelHigh), point(uLow, levelLow),
                  point(uHigh, levelLow)};
  const bool innerIsCorner =
      (uInner == uLow || uInner == uHigh) && (levelInner == levelLow || levelInner == levelHigh);
  if (!innerIsCorner)
    found.Points.push_back(point(uInner, levelInner));
  return found;
}

}  // namespace trimscribe
