// Ink classification, colour parsing and the curve colour search.
#include "digitize/inks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace trimscribe {

namespace {

// Colours are counted in bins of 32 levels per channel: coarse enough that
// JPEG noise does not scatter one ink over many bins.
constexpr int kBinBits = 3;
// Three bits from each of three channels make a nine-bit index, so there are 512 bins.
constexpr int kBins = 1 << (3 * kBinBits);

// Packs the top three bits of each channel into one index, red highest: (200, 30, 100) gives 6, 0
// and 3, so bin 6 * 64 + 0 * 8 + 3 = 387.
int BinOf(Rgb color) {
  constexpr int shift = 8 - kBinBits;
  return (color.R >> shift) << (2 * kBinBits) | (color.G >> shift) << kBinBits | (color.B >> shift);
}

// Count and channel sums of the pixels in one bin, so that its mean gives the ink's own shade
// rather than the bin's corner. An empty bin's mean is black.
struct ColorBin {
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
  // At least 1, or the loop in Histogram would not advance. The division rounds down, so an image
  // below a million pixels is read whole and one of 2,000,000 gives every fourth pixel.
  return std::max<std::size_t>(1, image.Pixels.size() / 500'000);
}

std::array<ColorBin, kBins> Histogram(const RgbaImage& image) {
  std::array<ColorBin, kBins> bins{};
  const std::size_t stride = SampleStride(image);
  for (std::size_t i = 0; i < image.Pixels.size(); i += stride) {
    const Rgb color = OverPaper(image.Pixels[i]);
    ColorBin& bin = bins[static_cast<std::size_t>(BinOf(color))];
    ++bin.Count;
    bin.Sum[0] += color.R;
    bin.Sum[1] += color.G;
    bin.Sum[2] += color.B;
  }
  return bins;
}

Rgb PaperOf(const std::array<ColorBin, kBins>& bins) {
  const auto top = std::max_element(bins.begin(), bins.end(),
                                    [](const auto& a, const auto& b) { return a.Count < b.Count; });
  return top->Mean();
}

// Colours closer than this are shades of one ink.
constexpr double kDistinctInks = 60;

int Squared(double tolerance) {
  // The cap keeps the square well within int and still admits every colour: 442 squared is
  // 195,364, above the 195,075 between black and white.
  const double clamped = std::clamp(tolerance, 0.0, 442.0);
  return static_cast<int>(clamped * clamped);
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
  // Joins two digits into a byte: "1E46C8" gives 1 * 16 + 14 = 30, then 70 and 200.
  const auto channel = [&](int at) {
    return static_cast<std::uint8_t>(digits[at] * 16 + digits[at + 1]);
  };
  return Rgb{channel(0), channel(2), channel(4)};
}

std::string HexColor(Rgb color) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", color.R, color.G, color.B);
  return text;
}

// Length2 reads Dr, Dg and Db, which are declared, and so initialised, before it. Its floor of 1
// avoids a division by zero in Distance when ink and paper are the same colour.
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
  // Nor is a pale shade of it, a blend with the paper that anti-aliasing and
  // JPEG leave around a thin line.
  for (const Rgb ink : inks.Printed) {
    if (DistanceSquared(ink, curve) > Squared(kDistinctInks) &&
        curve_.Distance(ink, inks.Paper) > 40.0f * 40.0f)
      others_.emplace_back(ink, inks.Paper);
  }
}

ChartInks FindInks(const RgbaImage& image) {
  const std::array<ColorBin, kBins> bins = Histogram(image);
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
    const ColorBin& b = bins[static_cast<std::size_t>(bin)];
    // The bins come in descending order, so the first one too small ends the search. With 500,000
    // samples a bin needs 100; below 100,000 samples the floor of 20 applies.
    if (b.Count < std::max<std::size_t>(20, total / 5000) || inks.Printed.size() == kMostInks)
      break;
    const Rgb mean = b.Mean();
    // The paper's own bin drops out here, at distance 0. An ink whose shades straddle a bin border
    // turns up twice, and its second bin fails against the first.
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
  // Below any real distance, so the first pixel inside the image replaces the paper colour. When
  // the whole 7 by 7 square lies outside, the paper colour is returned.
  int bestDistance = -1;
  for (int y = cy - kReach; y <= cy + kReach; ++y) {
    for (int x = cx - kReach; x <= cx + kReach; ++x) {
      if (!image.Contains(x, y))
        continue;
      const Rgb color = OverPaper(image.At(x, y));
      const int distance = DistanceSquared(color, paper);
      if (distance > bestDistance) {
        bestDistance = distance;
        best = color;
      }
    }
  }
  return best;
}

namespace {

// Squared distance of a colour from the blends of an ink with the paper.
double BlendDistance(Rgb color, Rgb ink, Rgb paper) {
  const double dr = ink.R - paper.R, dg = ink.G - paper.G, db = ink.B - paper.B;
  const double r = color.R - paper.R, g = color.G - paper.G, b = color.B - paper.B;
  const double length = std::max(1.0, dr * dr + dg * dg + db * db);
  // Position of the nearest point on the segment, 0 at the paper and 1 at the full ink. For black
  // on white, grey (100, 100, 100) gives 155 / 255 = 0.61 and lies on the line, at distance 0 but
  // for rounding.
  const double t = std::clamp((r * dr + g * dg + b * db) / length, 0.0, 1.0);
  const double er = r - t * dr, eg = g - t * dg, eb = b - t * db;
  return er * er + eg * eg + eb * eb;
}

}  // namespace

std::vector<CurveColorChoice> RankCurveColors(const ChartScan& scan, const PixelRect& area) {
  const RgbaImage& image = scan.Page;
  ChartInks inks{{255, 255, 255}, {}};
  for (const ChartInk& ink : scan.Palette)
    inks.Printed.push_back(ink.Color);
  const int left = std::max(area.Left, 0);
  const int right = std::min(area.Right, image.Width - 1);
  const int top = std::max(area.Top, 0);
  const int bottom = std::min(area.Bottom, image.Height - 1);
  if (right < left || bottom < top)
    return {};
  const int limit = Squared(kDistinctInks);
  const int longRun = std::max(8, (bottom - top + 1) / 10);
  const int step = std::max(1, (right - left + 1) / 400);
  struct Ranked {
    CurveColorChoice Choice;
    std::size_t Order = 0;
  };
  // Every ink's runs down every sampled column, row after row: each pixel
  // is read once, not once per ink, and the rows are read in the order they
  // lie in memory.
  struct Tally {
    int Inked = 0;
    int CurveLike = 0;
  };
  struct Column {
    int Runs = 0;
    int Longest = 0;
    int Length = 0;
  };
  const std::size_t inkCount = inks.Printed.size();
  std::vector<Tally> tallies(inkCount);
  std::vector<int> xs;
  for (int x = left; x <= right; x += step)
    xs.push_back(x);
  const int sampled = static_cast<int>(xs.size());
  std::vector<Column> columns(xs.size() * inkCount);  // by sampled column, then ink
  for (int y = top; y <= bottom + 1; ++y) {
    for (std::size_t k = 0; k < xs.size(); ++k) {
      const int x = xs[k];
      Rgb color;
      int paperDistance = 0;
      bool onLine = true;
      if (y <= bottom) {
        color = OverPaper(image.At(x, y));
        paperDistance = DistanceSquared(color, inks.Paper);
        onLine = scan.OnLine(x, y);
      }
      for (std::size_t order = 0; order < inkCount; ++order) {
        Column& c = columns[k * inkCount + order];
        bool on = false;
        if (!onLine) {
          const int distance = DistanceSquared(color, inks.Printed[order]);
          on = distance <= limit && distance < paperDistance;
        }
        if (on) {
          c.Runs += c.Length == 0 ? 1 : 0;
          ++c.Length;
        } else {
          c.Longest = std::max(c.Longest, c.Length);
          c.Length = 0;
        }
      }
    }
  }
  for (std::size_t k = 0; k < xs.size(); ++k)
    for (std::size_t order = 0; order < inkCount; ++order) {
      const Column& c = columns[k * inkCount + order];
      if (c.Runs == 0)
        continue;
      ++tallies[order].Inked;
      tallies[order].CurveLike += c.Runs <= 2 && c.Longest < longRun ? 1 : 0;
    }
  std::vector<Ranked> ranked;
  for (std::size_t order = 0; order < tallies.size(); ++order) {
    const Tally& tally = tallies[order];
    const double share = sampled == 0 ? 0 : static_cast<double>(tally.CurveLike) / sampled;
    if (share >= 0.15 && tally.CurveLike * 2 > tally.Inked)
      ranked.push_back({{inks.Printed[order], share}, order});
  }
  // The longest curves first; of those nearly as long as the longest, the
  // commoner ink (a thicker line, the chart's main curve).
  double longest = 0;
  for (const Ranked& r : ranked)
    longest = std::max(longest, r.Choice.Share);
  const auto leading = [longest](const Ranked& r) { return r.Choice.Share >= 0.85 * longest; };
  std::sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
    if (leading(a) != leading(b))
      return leading(a);
    if (leading(a))
      return a.Order < b.Order;
    return a.Choice.Share > b.Choice.Share ||
           (a.Choice.Share == b.Choice.Share && a.Order < b.Order);
  });
  std::vector<CurveColorChoice> choices;
  constexpr double kShade = 40.0 * 40.0;
  for (const Ranked& r : ranked) {
    const bool shade = std::any_of(choices.begin(), choices.end(), [&](const CurveColorChoice& c) {
      return BlendDistance(r.Choice.Color, c.Color, inks.Paper) < kShade;
    });
    if (!shade)
      choices.push_back(r.Choice);
  }
  return choices;
}

Rgb PrintedInk(const ChartScan& scan, const std::vector<CurveColorChoice>& choices, Rgb given,
               double tolerance) {
  std::optional<Rgb> nearest;
  int nearestDistance = Squared(kDefaultTolerance);
  for (const CurveColorChoice& choice : choices) {
    const int distance = DistanceSquared(choice.Color, given);
    if (distance < nearestDistance) {
      nearestDistance = distance;
      nearest = choice.Color;
    }
  }
  if (nearest)
    return *nearest;
  // Whether the page prints anything near the colour at all; a tolerance
  // narrower than the default does not make a sharp page's ink look thinned.
  const int near = Squared(std::max(tolerance, kDefaultTolerance));
  const bool printed =
      std::any_of(scan.Palette.begin(), scan.Palette.end(),
                  [&](const ChartInk& ink) { return DistanceSquared(ink.Color, given) <= near; });
  if (printed)
    return given;
  // Nothing on the page comes near the colour: blur has thinned it out. Of
  // the curve colours that are blends of it with the paper, the one that
  // holds the most of it, two fifths at least (paler ones are the grid's).
  const Rgb paper{255, 255, 255};
  constexpr double kShade = 40.0 * 40.0;
  constexpr double kFaintest = 0.4;
  const double dr = given.R - paper.R, dg = given.G - paper.G, db = given.B - paper.B;
  const double length = dr * dr + dg * dg + db * db;
  if (length < 1)
    return given;
  Rgb strongest = given;
  double most = kFaintest;
  for (const CurveColorChoice& choice : choices) {
    if (BlendDistance(choice.Color, given, paper) >= kShade)
      continue;
    const Rgb c = choice.Color;
    const double held =
        ((c.R - paper.R) * dr + (c.G - paper.G) * dg + (c.B - paper.B) * db) / length;
    if (held >= most) {
      most = held;
      strongest = c;
    }
  }
  return strongest;
}

std::optional<Rgb> FindCurveColor(const RgbaImage& image) {
  const ChartScan scan = ScanChart(image);
  const PixelRect area =
      scan.Frame ? scan.Frame->Inside.Bounds() : PixelRect{0, 0, image.Width - 1, image.Height - 1};
  const auto choices = RankCurveColors(scan, area);
  if (choices.empty())
    return std::nullopt;
  return choices.front().Color;
}

}  // namespace trimscribe
