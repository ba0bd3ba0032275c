// Ink classification, the curve colour search and the tracer.
#include "digitize/tracer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "digitize/digitize_error.h"

namespace trimscribe {

namespace {

// Colours are counted in bins of 32 levels per channel: coarse enough that
// JPEG noise does not scatter one ink over many bins.
constexpr int kBinBits = 3;
constexpr int kBins = 1 << (3 * kBinBits);

int BinOf(Rgb colour) {
  constexpr int shift = 8 - kBinBits;
  return (colour.R >> shift) << (2 * kBinBits) | (colour.G >> shift) << kBinBits |
         (colour.B >> shift);
}

struct ColourBin {
  std::size_t Count = 0;
  std::array<std::uint64_t, 3> Sum{};
  Rgb Mean() const {
    if (Count == 0)
      return {};
    const auto mean = [&](int channel) {
      return static_cast<std::uint8_t>((Sum[channel] + Count / 2) / Count);
    };
    return {mean(0), mean(1), mean(2)};
  }
};

// Every pixel of a small image, a regular subset of about half a million
// of a larger one: plenty to rank the inks of a chart.
std::size_t SampleStride(const RgbaImage& image) {
  return std::max<std::size_t>(1, image.Pixels.size() / 500'000);
}

std::array<ColourBin, kBins> Histogram(const RgbaImage& image) {
  std::array<ColourBin, kBins> bins{};
  const std::size_t stride = SampleStride(image);
  for (std::size_t i = 0; i < image.Pixels.size(); i += stride) {
    const Rgb colour = OverPaper(image.Pixels[i]);
    ColourBin& bin = bins[static_cast<std::size_t>(BinOf(colour))];
    ++bin.Count;
    bin.Sum[0] += colour.R;
    bin.Sum[1] += colour.G;
    bin.Sum[2] += colour.B;
  }
  return bins;
}

Rgb PaperOf(const std::array<ColourBin, kBins>& bins) {
  const auto top = std::max_element(bins.begin(), bins.end(),
                                    [](const auto& a, const auto& b) { return a.Count < b.Count; });
  return top->Mean();
}

// Colours closer than this are shades of one ink.
constexpr double kDistinctInks = 60;

int Squared(double tolerance) {
  const double clamped = std::clamp(tolerance, 0.0, 442.0);
  return static_cast<int>(clamped * clamped);
}

// Whether an ink draws like a curve: a curve is a function of frequency
// across much of the chart, so most columns that meet it meet it once (twice
// where it crosses itself or a dash ends) in a short run, and such columns
// cover a good part of the image's width. Level lines of a grid cross a
// column many times and a frequency line runs down it; lettering meets few
// columns. Every few columns are enough to tell.
bool DrawsLikeACurve(const RgbaImage& image, Rgb ink, int limit) {
  const int longRun = std::max(8, image.Height / 10);
  int sampled = 0;
  int columns = 0;
  int curveLike = 0;
  const int step = std::max(3, image.Width / 600);
  for (int x = 0; x < image.Width; x += step) {
    ++sampled;
    int runs = 0;
    int longest = 0;
    int length = 0;
    for (int y = 0; y <= image.Height; ++y) {
      const bool inked =
          y < image.Height && DistanceSquared(OverPaper(image.At(x, y)), ink) <= limit;
      if (inked) {
        runs += length == 0 ? 1 : 0;
        ++length;
      } else {
        longest = std::max(longest, length);
        length = 0;
      }
    }
    if (runs == 0)
      continue;
    ++columns;
    curveLike += runs <= 2 && longest < longRun ? 1 : 0;
  }
  return curveLike * 2 > columns && curveLike * 4 >= sampled;
}

std::string Hex(Rgb colour) {
  return "#" + HexColor(colour);
}

std::string ToleranceText(double tolerance) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", tolerance);
  return text;
}

}  // namespace

std::optional<Rgb> ParseHexColor(std::string_view text) {
  if (!text.empty() && text.front() == '#')
    text.remove_prefix(1);
  if (text.size() != 6)
    return std::nullopt;
  std::array<int, 6> digits{};
  for (std::size_t i = 0; i < 6; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9')
      digits[i] = c - '0';
    else if (c >= 'a' && c <= 'f')
      digits[i] = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digits[i] = c - 'A' + 10;
    else
      return std::nullopt;
  }
  const auto channel = [&](int at) {
    return static_cast<std::uint8_t>(digits[at] * 16 + digits[at + 1]);
  };
  return Rgb{channel(0), channel(2), channel(4)};
}

std::string HexColor(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour.R, colour.G, colour.B);
  return text;
}

InkClassifier::BlendLine::BlendLine(Rgb ink, Rgb paper)
    : Ink(ink),
      Dr(static_cast<float>(ink.R - paper.R)),
      Dg(static_cast<float>(ink.G - paper.G)),
      Db(static_cast<float>(ink.B - paper.B)),
      Length2(std::max(1.0f, Dr * Dr + Dg * Dg + Db * Db)) {}

InkClassifier::InkClassifier(Rgb curve, const ChartInks& inks, double tolerance)
    : curve_(curve, inks.Paper), paper_(inks.Paper), limit_(Squared(tolerance)) {
  // An ink close to the curve's colour is the curve itself (or its JPEG
  // shade), not a rival.
  for (const Rgb ink : inks.Printed) {
    if (DistanceSquared(ink, curve) > Squared(kDistinctInks))
      others_.emplace_back(ink, inks.Paper);
  }
}

ChartInks FindInks(const RgbaImage& image) {
  const std::array<ColourBin, kBins> bins = Histogram(image);
  ChartInks inks{PaperOf(bins), {}};
  std::size_t total = 0;
  std::vector<int> order;
  for (int bin = 0; bin < kBins; ++bin) {
    total += bins[static_cast<std::size_t>(bin)].Count;
    order.push_back(bin);
  }
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return bins[static_cast<std::size_t>(a)].Count > bins[static_cast<std::size_t>(b)].Count;
  });
  // Commonest first, each far enough from the paper and from those before
  // it to be an ink of its own rather than a blend or a shade.
  constexpr std::size_t kMostInks = 8;
  for (const int bin : order) {
    const ColourBin& b = bins[static_cast<std::size_t>(bin)];
    if (b.Count < std::max<std::size_t>(20, total / 5000) || inks.Printed.size() == kMostInks)
      break;
    const Rgb mean = b.Mean();
    bool distinct = DistanceSquared(mean, inks.Paper) > Squared(kDistinctInks);
    for (const Rgb ink : inks.Printed)
      distinct = distinct && DistanceSquared(mean, ink) > Squared(kDistinctInks);
    if (distinct)
      inks.Printed.push_back(mean);
  }
  return inks;
}

Rgb PaperColor(const RgbaImage& image) {
  return PaperOf(Histogram(image));
}

Rgb PickColor(const RgbaImage& image, PixelPoint click) {
  const Rgb paper = PaperColor(image);
  const int cx = static_cast<int>(std::lround(click.X));
  const int cy = static_cast<int>(std::lround(click.Y));
  constexpr int kReach = 3;
  Rgb best = paper;
  int bestDistance = -1;
  for (int y = cy - kReach; y <= cy + kReach; ++y) {
    for (int x = cx - kReach; x <= cx + kReach; ++x) {
      if (!image.Contains(x, y))
        continue;
      const Rgb colour = OverPaper(image.At(x, y));
      const int distance = DistanceSquared(colour, paper);
      if (distance > bestDistance) {
        bestDistance = distance;
        best = colour;
      }
    }
  }
  return best;
}

std::optional<Rgb> FindCurveColor(const RgbaImage& image) {
  // The printed inks come commonest first.
  for (const Rgb ink : FindInks(image).Printed) {
    if (DrawsLikeACurve(image, ink, Squared(kDistinctInks)))
      return ink;
  }
  return std::nullopt;
}

namespace {

// A run of curve pixels along one level line, in samples (pixels along the
// level axis) from the line's origin.
struct Run {
  int Start = 0;
  int End = 0;  // inclusive
  double Centre() const { return (Start + End) / 2.0; }
  int Length() const { return End - Start + 1; }
};

// The level lines of the calibrated frame: for a frequency u, the line
// through the image along which only the level changes, sampled one pixel
// apart. Sample t lies at level t / pixelsPerDb.
class LevelLines {
 public:
  LevelLines(const RgbaImage& image, const AxisCalibration& calibration, const InkClassifier& ink)
      : image_(image), calibration_(calibration), ink_(ink) {
    pixelsPerDb_ = calibration.PixelsPerDb();
    const PixelPoint zero = calibration.PixelAt({0, 0});
    const PixelPoint one = calibration.PixelAt({0, 1 / pixelsPerDb_});
    stepX_ = one.X - zero.X;
    stepY_ = one.Y - zero.Y;
  }

  double PixelsPerDb() const { return pixelsPerDb_; }
  PixelPoint At(double u, double t) const {
    const PixelPoint origin = calibration_.PixelAt({u, 0});
    return {origin.X + t * stepX_, origin.Y + t * stepY_};
  }

  // The samples of the line at u that fall inside the image; empty (first >
  // last) when the line misses it.
  std::pair<int, int> Extent(double u) const {
    const PixelPoint origin = calibration_.PixelAt({u, 0});
    double low = -1e9;
    double high = 1e9;
    const auto clip = [&](double start, double step, int size) {
      if (std::abs(step) < 1e-12) {
        if (start < -0.5 || start > size - 0.5) {
          low = 1;
          high = 0;
        }
        return;
      }
      double a = (-0.5 - start) / step;
      double b = (size - 0.5 - start) / step;
      if (a > b)
        std::swap(a, b);
      low = std::max(low, a);
      high = std::min(high, b);
    };
    clip(origin.X, stepX_, image_.Width);
    clip(origin.Y, stepY_, image_.Height);
    if (low > high)
      return {1, 0};
    return {static_cast<int>(std::ceil(low)), static_cast<int>(std::floor(high))};
  }

  // Runs of curve pixels on the line at u between samples from and to.
  void Runs(double u, int from, int to, std::vector<Run>& runs) const {
    runs.clear();
    const PixelPoint origin = calibration_.PixelAt({u, 0});
    bool inside = false;
    for (int t = from; t <= to; ++t) {
      const long x = std::lround(origin.X + t * stepX_);
      const long y = std::lround(origin.Y + t * stepY_);
      const bool curve = x >= 0 && y >= 0 && x < image_.Width && y < image_.Height &&
                         ink_.IsCurve(image_.At(static_cast<int>(x), static_cast<int>(y)));
      if (curve && !inside)
        runs.push_back({t, t});
      else if (curve)
        runs.back().End = t;
      inside = curve;
    }
  }

 private:
  const RgbaImage& image_;
  const AxisCalibration& calibration_;
  const InkClassifier& ink_;
  double pixelsPerDb_ = 1;
  double stepX_ = 0;
  double stepY_ = 0;
};

struct Sample {
  int Step = 0;  // steps of one pixel along the frequency axis from the start
  double T = 0;  // sample along the level line
};

struct Start {
  double U = 0;
  double T = 0;
  double Width = 0;
};

// Where to begin without a click: the level line that crosses the curve's
// colour exactly once, nearest the middle of the image; failing that, the
// thickest run on the line with the fewest.
std::optional<Start> FindStart(const LevelLines& lines, double lowU, double highU) {
  constexpr int kLines = 97;
  std::vector<Run> runs;
  std::optional<Start> best;
  std::size_t bestCount = 0;
  double bestMiddle = 0;
  for (int i = 0; i < kLines; ++i) {
    const double u = lowU + (highU - lowU) * (0.05 + 0.9 * i / (kLines - 1));
    const auto [from, to] = lines.Extent(u);
    if (from > to)
      continue;
    lines.Runs(u, from, to, runs);
    // Hairlines and specks are not the curve; neither is a run across a good
    // part of the chart (a line of the frame or the grid in the curve's ink).
    const int longest = std::max(8, (to - from) / 10);
    std::erase_if(runs,
                  [longest](const Run& run) { return run.Length() < 2 || run.Length() > longest; });
    if (runs.empty())
      continue;
    const double middle = std::abs(i - kLines / 2);
    if (best && (runs.size() > bestCount || (runs.size() == bestCount && middle >= bestMiddle)))
      continue;
    const Run& thickest =
        *std::max_element(runs.begin(), runs.end(),
                          [](const Run& a, const Run& b) { return a.Length() < b.Length(); });
    best = Start{u, thickest.Centre(), static_cast<double>(thickest.Length())};
    bestCount = runs.size();
    bestMiddle = middle;
  }
  return best;
}

// Follows the curve from the start in one direction (+1 towards higher
// frequencies, -1 towards lower ones) and appends what it finds.
void Walk(const LevelLines& lines, const Start& start, double stepU, int direction, int longestGap,
          int stepLimit, std::vector<Sample>& found) {
  std::vector<Run> runs;
  std::vector<Sample> recent{{0, start.T}};
  double width = start.Width;
  int missed = 0;
  for (int step = direction; std::abs(step) <= stepLimit; step += direction) {
    const double u = start.U + step * stepU;
    const auto [lineFrom, lineTo] = lines.Extent(u);
    if (lineFrom > lineTo)
      break;
    // Heading: the slope over the last few points found.
    const Sample& last = recent.back();
    const Sample& early = recent.front();
    const double slope =
        last.Step == early.Step ? 0.0 : (last.T - early.T) / (last.Step - early.Step);
    const double predicted = last.T + slope * (step - last.Step);
    const double reach = width / 2 + 3 + 0.5 * missed;
    const int longest = static_cast<int>(std::max(4 * width, 12.0) + 2 * std::abs(slope));
    const int shortest = width >= 4 ? static_cast<int>(width / 3) : 1;
    const int from = std::max(lineFrom, static_cast<int>(std::floor(predicted - reach)) - longest);
    const int to = std::min(lineTo, static_cast<int>(std::ceil(predicted + reach)) + longest);
    const Run* chosen = nullptr;
    if (from <= to) {
      lines.Runs(u, from, to, runs);
      double nearest = reach;
      for (const Run& run : runs) {
        if (run.Length() < shortest || run.Length() > longest)
          continue;
        // A run that clips the window may go on beyond it; judge what is seen.
        const double distance = std::max({0.0, run.Start - predicted, predicted - run.End}) +
                                std::abs(run.Centre() - predicted) * 1e-3;
        if (distance <= nearest) {
          nearest = distance;
          chosen = &run;
        }
      }
    }
    if (chosen == nullptr) {
      if (++missed > longestGap)
        break;
      continue;
    }
    missed = 0;
    // A run much wider than the curve is the curve merged with something of
    // its ink (a crossing curve, a grid line): its centre is pulled aside, so
    // take the heading's point within it and leave the heading as it was.
    if (chosen->Length() > 1.5 * width + 2) {
      const double half = std::min(width / 2, chosen->Length() / 2.0);
      found.push_back({step, std::clamp(predicted, chosen->Start + half, chosen->End - half)});
      continue;
    }
    width = 0.9 * width + 0.1 * chosen->Length();
    found.push_back({step, chosen->Centre()});
    recent.push_back(found.back());
    constexpr std::size_t kHeading = 8;
    if (recent.size() > kHeading)
      recent.erase(recent.begin());
  }
}

}  // namespace

std::vector<TracePoint> TraceCurve(const RgbaImage& image, const AxisCalibration& calibration,
                                   const TraceSettings& settings) {
  const InkClassifier ink(settings.Color, FindInks(image), settings.Tolerance);
  const LevelLines lines(image, calibration, ink);

  // The image's span of frequencies, from its corners.
  double lowU = 1e300;
  double highU = -1e300;
  for (const PixelPoint corner :
       {PixelPoint{-0.5, -0.5}, PixelPoint{image.Width - 0.5, -0.5},
        PixelPoint{-0.5, image.Height - 0.5}, PixelPoint{image.Width - 0.5, image.Height - 0.5}}) {
    const double u = calibration.ValueAt(corner).U;
    lowU = std::min(lowU, u);
    highU = std::max(highU, u);
  }
  const double stepU = 1 / calibration.PixelsPerDecade();
  const double stepsAcross = (highU - lowU) / stepU;

  std::optional<Start> start;
  if (settings.Start) {
    const ChartValue value = calibration.ValueAt(*settings.Start);
    const double t = value.V * lines.PixelsPerDb();
    constexpr int kReach = 8;
    std::vector<Run> runs;
    lines.Runs(value.U, static_cast<int>(t) - kReach - 32, static_cast<int>(t) + kReach + 32, runs);
    double nearest = kReach;
    for (const Run& run : runs) {
      const double distance = std::max({0.0, run.Start - t, t - run.End});
      if (distance <= nearest) {
        nearest = distance;
        start = Start{value.U, run.Centre(), static_cast<double>(std::min(run.Length(), 16))};
      }
    }
    if (!start) {
      throw DigitizeError("No pixel of the curve's colour " + Hex(settings.Color) +
                          " lies at the point clicked: click on the curve itself.");
    }
  } else {
    start = FindStart(lines, lowU, highU);
    if (!start) {
      const bool any = std::any_of(image.Pixels.begin(), image.Pixels.end(),
                                   [&](Rgba pixel) { return ink.IsCurve(pixel); });
      if (!any) {
        throw DigitizeError("No pixel of the curve's colour " + Hex(settings.Color) +
                            " (tolerance " + ToleranceText(settings.Tolerance) +
                            ") is in the image.");
      }
      throw DigitizeError("The curve's colour " + Hex(settings.Color) +
                          " occurs only in specks and hairlines, not as a curve: check the "
                          "colour or raise the tolerance.");
    }
  }

  // Gaps up to a tenth of the chart's width are bridged; a longer stretch
  // without the curve is its end.
  const int longestGap = std::max(40, static_cast<int>(std::min(stepsAcross / 10, 1e9)));
  std::vector<Sample> below;
  std::vector<Sample> above;
  // One step is a pixel along the frequency axis, so no walk inside the
  // image is longer than its diagonal, whatever the map says.
  const int stepLimit = static_cast<int>(std::ceil(std::hypot(static_cast<double>(image.Width),
                                                              static_cast<double>(image.Height)))) +
                        2;
  Walk(lines, *start, stepU, -1, longestGap, stepLimit, below);
  Walk(lines, *start, stepU, +1, longestGap, stepLimit, above);

  std::vector<TracePoint> trace;
  trace.reserve(below.size() + above.size() + 1);
  const auto add = [&](const Sample& sample) {
    const double u = start->U + sample.Step * stepU;
    const PixelPoint pixel = lines.At(u, sample.T);
    trace.push_back({pixel.X, pixel.Y, std::pow(10.0, u), sample.T / lines.PixelsPerDb()});
  };
  for (auto it = below.rbegin(); it != below.rend(); ++it)
    add(*it);
  add({0, start->T});
  for (const Sample& sample : above)
    add(sample);
  return trace;
}

}  // namespace trimscribe
