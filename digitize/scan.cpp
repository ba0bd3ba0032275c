// The scan of a chart image. The paper's light is estimated at a large scale
// (a maximum filter over a small copy: ink is darker than paper, so it
// vanishes) and divided out. Every pixel is sorted into the palette through a
// table over quantised colours. Long straight lines are found as the peaks of
// a line vote over a coarse copy of the ink, at any angle near the page's
// rows and columns, and each is then fitted at full resolution along its
// whole length, so a turned or keystoned page gives its lines as they lie.
// The frame is the largest quadrilateral of four such lines that meet; its
// sides are then searched for grid lines and tick marks.
#include "digitize/scan.h"

#include <sys/mman.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "digitize/digitize_error.h"
#include "digitize/inks.h"

namespace trimscribe {

bool PageLine::Horizontal() const {
  return std::abs(To.X - From.X) >= std::abs(To.Y - From.Y);
}

double PageLine::Length() const {
  return std::hypot(To.X - From.X, To.Y - From.Y);
}

int ChartScan::NearestInk(Rgb color) const {
  int best = -1;
  int bestDistance = 0;
  for (std::size_t i = 0; i < Palette.size(); ++i) {
    const int distance = DistanceSquared(color, Palette[i].Color);
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

namespace {

constexpr double kPi = std::numbers::pi;

// std::lround without the library call, for the coordinates on a page (the
// scan rounds millions of them); anything else goes to std::lround.
long Nearest(double x) {
  if (!(std::abs(x) < 1e9))
    return std::lround(x);
  const long whole = static_cast<long>(x);             // towards zero
  const double rest = x - static_cast<double>(whole);  // exact
  return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

// The first touch of every 4 KB page of a fresh buffer costs a fault in the
// kernel (about 3 µs each where it was measured, 8 ms for the inks of a
// 12-megapixel page); the per-pixel buffers ask for 2 MB pages instead,
// before they are first touched. Only advice: where the system has none to
// give, nothing changes.
void PreferLargePages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (at + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t to = (at + bytes) & ~(kLarge - 1);
  if (to > from)
    static_cast<void>(madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE));
}

// A per-pixel buffer of the page, every pixel `value`.
template <typename T>
void PixelBuffer(std::vector<T>& buffer, std::size_t pixels, T value) {
  buffer.clear();
  buffer.reserve(pixels);
  PreferLargePages(buffer.data(), pixels * sizeof(T));
  buffer.assign(pixels, value);
}

// A pixel this far (in RGB) from the white paper is ink of some kind: grid
// lines in light grey included, JPEG noise on the paper not.
constexpr int kInked = 40 * 40;

// The page with the paper's light divided out, channel by channel, so a tint
// becomes white too; in place. Whether there was light to divide out.
bool NormalisePaper(RgbaImage& page) {
  const int width = page.Width;
  const int height = page.Height;
  // Partly transparent pixels are laid over white paper first.
  std::uint8_t opaque = 255;
  for (const Rgba pixel : page.Pixels)
    opaque &= pixel.A;
  if (opaque != 255)
    for (Rgba& pixel : page.Pixels)
      if (pixel.A != 255) {
        const Rgb c = OverPaper(pixel);
        pixel = {c.R, c.G, c.B, 255};
      }
  // OpenCV works on the buffer in place: four bytes a pixel, R G B A.
  cv::Mat rgba(height, width, CV_8UC4, page.Pixels.data());
  // The light at about a twentieth of the page: wider than any line or
  // letter, narrower than a shadow's edge.
  const double shrink = std::max(1.0, std::max(width, height) / 400.0);
  cv::Mat small;
  cv::resize(rgba, small,
             cv::Size(std::max(1, static_cast<int>(width / shrink)),
                      std::max(1, static_cast<int>(height / shrink))),
             0, 0, cv::INTER_AREA);
  cv::Mat light;
  cv::dilate(small, light, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(15, 15)));
  cv::blur(light, light, cv::Size(9, 9));
  // White paper under even light (most charts made on a computer): nothing
  // to divide out.
  double lowest = 255;
  cv::minMaxLoc(light.reshape(1), &lowest);
  if (lowest >= 240)
    return false;
  // value · 255 / paper, in fixed point, clipped at white.
  std::array<std::uint32_t, 256> scale{};
  for (int paper = 0; paper < 256; ++paper)
    scale[static_cast<std::size_t>(paper)] =
        paper < 8 ? 65536u
                  : static_cast<std::uint32_t>((255u << 16) / static_cast<unsigned>(paper));
  // The light at full size one channel at a time (a quarter of the memory
  // of all four at once, and the same values).
  cv::Mat channel;
  cv::Mat full;
  for (int i = 0; i < 3; ++i) {
    cv::extractChannel(light, channel, i);
    cv::resize(channel, full, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    for (int y = 0; y < height; ++y) {
      auto* c = rgba.ptr<std::uint8_t>(y) + i;
      const auto* l = full.ptr<std::uint8_t>(y);
      for (int x = 0; x < width; ++x) {
        const std::uint32_t v = (c[4 * x] * scale[l[x]] + 32768u) >> 16;
        c[4 * x] = static_cast<std::uint8_t>(std::min<std::uint32_t>(v, 255));
      }
    }
  }
  return true;
}

// Squared distance of a colour from the blends of an ink with the paper.
int BlendDistance(Rgb color, Rgb ink, Rgb paper) {
  const double dr = ink.R - paper.R, dg = ink.G - paper.G, db = ink.B - paper.B;
  const double r = color.R - paper.R, g = color.G - paper.G, b = color.B - paper.B;
  const double length = std::max(1.0, dr * dr + dg * dg + db * db);
  const double t = std::clamp((r * dr + g * dg + b * db) / length, 0.0, 1.0);
  const double er = r - t * dr, eg = g - t * dg, eb = b - t * db;
  return static_cast<int>(er * er + eg * eg + eb * eb);
}

// A coarse copy of the ink: a cell is inked when any of its pixels is.
struct Cells {
  int Size = 1;
  int Columns = 0;
  int Rows = 0;
  std::vector<std::uint8_t> Inked;
};

// Each pixel's ink through a table over colours quantised to 5 bits a
// channel: the paper when near it, else the ink whose blend line with the
// paper passes nearest (anti-aliased and JPEG edges are such blends). In the
// same pass, the coarse copy of the ink for the line vote and the number of
// pixels of each ink.
Cells SortInks(ChartScan& scan, std::vector<std::size_t>& counts) {
  constexpr int kBits = 5;
  constexpr int kLevels = 1 << kBits;
  std::vector<std::int8_t> table(static_cast<std::size_t>(kLevels * kLevels * kLevels));
  const Rgb paper{255, 255, 255};
  for (int r = 0; r < kLevels; ++r)
    for (int g = 0; g < kLevels; ++g)
      for (int b = 0; b < kLevels; ++b) {
        const auto mid = [](int level) {
          return static_cast<std::uint8_t>(level * 8 + 4 - (level == 31 ? 4 : 0));
        };
        const Rgb color{mid(r), mid(g), mid(b)};
        std::int8_t ink = kPaperInk;
        if (DistanceSquared(color, paper) > kInked && !scan.Palette.empty()) {
          int best = 0;
          int bestDistance = -1;
          for (std::size_t i = 0; i < scan.Palette.size(); ++i) {
            // On the blend line of a darker ink and near a paler one's own
            // colour (a light grey against black), the paler one.
            const int distance = BlendDistance(color, scan.Palette[i].Color, paper) +
                                 DistanceSquared(color, scan.Palette[i].Color) / 4;
            if (bestDistance < 0 || distance < bestDistance) {
              best = static_cast<int>(i);
              bestDistance = distance;
            }
          }
          ink = static_cast<std::int8_t>(best);
        }
        table[static_cast<std::size_t>((r << (2 * kBits)) | (g << kBits) | b)] = ink;
      }
  Cells cells;
  cells.Size =
      std::max(2, static_cast<int>(std::lround(std::max(scan.Width, scan.Height) / 700.0)));
  cells.Columns = (scan.Width + cells.Size - 1) / cells.Size;
  cells.Rows = (scan.Height + cells.Size - 1) / cells.Size;
  cells.Inked.assign(static_cast<std::size_t>(cells.Columns) * static_cast<std::size_t>(cells.Rows),
                     0);
  counts.assign(scan.Palette.size(), 0);
  PixelBuffer(scan.Inks, scan.Page.Pixels.size(), kPaperInk);
  // Plain pointers: a store through int8_t may alias anything, and would
  // have the vectors' own pointers read again for every pixel.
  const std::int8_t* lookup = table.data();
  std::size_t* count = counts.data();
  const int width = scan.Width;
  std::vector<int> cellOf(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    cellOf[static_cast<std::size_t>(x)] = x / cells.Size;
  const int* cellColumn = cellOf.data();
  for (int y = 0; y < scan.Height; ++y) {
    const Rgba* from = &scan.Page.Pixels[scan.Index(0, y)];
    std::int8_t* to = &scan.Inks[scan.Index(0, y)];
    std::uint8_t* cell = &cells.Inked[static_cast<std::size_t>(y / cells.Size) *
                                      static_cast<std::size_t>(cells.Columns)];
    const auto sort = [&](int x) {
      const Rgba c = from[x];
      const std::int8_t ink =
          lookup[((c.R >> 3) << (2 * kBits)) | ((c.G >> 3) << kBits) | (c.B >> 3)];
      to[x] = ink;
      if (ink != kPaperInk) {
        ++count[ink];
        cell[cellColumn[x]] = 1;
      }
    };
    int x = 0;
    static_assert(sizeof(Rgba) == 4 && std::endian::native == std::endian::little);
    // Eight pixels at a time where all are paper for certain (every
    // channel 240 or more, which the table holds as paper): most of a page.
    for (; x + 8 <= width; x += 8) {
      std::array<std::uint64_t, 4> words;
      std::memcpy(words.data(), from + x, sizeof words);
      constexpr std::uint64_t kPale = 0x00F0F0F000F0F0F0;
      if ((words[0] & words[1] & words[2] & words[3] & kPale) == kPale)
        std::fill_n(to + x, 8, kPaperInk);
      else
        for (int i = x; i < x + 8; ++i)
          sort(i);
    }
    for (; x < width; ++x)
      sort(x);
  }
  return cells;
}

// A candidate line in the form y = Offset + Slope·x (horizontal) or
// x = Offset + Slope·y (vertical).
struct Candidate {
  double Offset = 0;
  double Slope = 0;
};

// Peaks of the line vote over a coarse copy of the ink (a cell is inked when
// any of its pixels is), for lines within `degrees` of the rows (or of the
// columns), at least `least` cells long.
std::vector<Candidate> VoteLines(const std::vector<std::uint8_t>& cells, int columns, int rows,
                                 int cell, bool horizontal, double degrees, double least) {
  const double step = std::max(0.05, std::min(0.5, 180 / kPi / std::max(columns, rows)));
  const int angles = 2 * static_cast<int>(std::ceil(degrees / step)) + 1;
  const int along = horizontal ? columns : rows;
  const int across = horizontal ? rows : columns;
  const int margin = static_cast<int>(std::ceil(along * std::tan(degrees * kPi / 180))) + 2;
  const int bins = across + 2 * margin;
  std::vector<std::uint16_t> votes(static_cast<std::size_t>(angles) *
                                   static_cast<std::size_t>(bins));
  std::vector<double> slopes(static_cast<std::size_t>(angles));
  for (int a = 0; a < angles; ++a)
    slopes[static_cast<std::size_t>(a)] = std::tan(((a - (angles - 1) / 2) * step) * kPi / 180);
  // Each cell votes once per angle; a bin counts cells along its line. A
  // cell at (along a, across b) votes in bin b + round(-slope·a) + margin, so
  // the cells of a stretch of `along` with one rounded shift vote together:
  // counted once through running sums along each row (or column) of cells,
  // they are added to the votes a whole stretch at a time.
  const auto cellAt = [&](int a, int b) {
    const int c = horizontal ? a : b;
    const int r = horizontal ? b : a;
    return cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(c)];
  };
  // sums[a][b]: the inked cells before `a` at `b`. No line holds more cells
  // than `along`, so the counts fit.
  const std::size_t acrossCount = static_cast<std::size_t>(across);
  std::vector<std::uint16_t> sums((static_cast<std::size_t>(along) + 1) * acrossCount, 0);
  for (int a = 0; a < along; ++a) {
    const std::uint16_t* before = &sums[static_cast<std::size_t>(a) * acrossCount];
    std::uint16_t* after = &sums[static_cast<std::size_t>(a + 1) * acrossCount];
    for (int b = 0; b < across; ++b)
      after[b] = static_cast<std::uint16_t>(before[b] + (cellAt(a, b) != 0 ? 1 : 0));
  }
  for (int angle = 0; angle < angles; ++angle) {
    const double slope = slopes[static_cast<std::size_t>(angle)];
    std::uint16_t* row = &votes[static_cast<std::size_t>(angle) * static_cast<std::size_t>(bins)];
    for (int first = 0; first < along;) {
      const long shift = Nearest(-slope * first);
      int last = first + 1;
      while (last < along && Nearest(-slope * last) == shift)
        ++last;
      const std::uint16_t* from = &sums[static_cast<std::size_t>(first) * acrossCount];
      const std::uint16_t* to = &sums[static_cast<std::size_t>(last) * acrossCount];
      // Only the bins on the table.
      const int offset = static_cast<int>(shift) + margin;
      const int low = std::max(0, -offset);
      const int high = std::min(across, bins - offset);
      for (int b = low; b < high; ++b)
        row[b + offset] = static_cast<std::uint16_t>(row[b + offset] + (to[b] - from[b]));
      first = last;
    }
  }
  std::vector<Candidate> found;
  const auto at = [&](int a, int b) -> int {
    if (a < 0 || a >= angles || b < 0 || b >= bins)
      return 0;
    return votes[static_cast<std::size_t>(a) * static_cast<std::size_t>(bins) +
                 static_cast<std::size_t>(b)];
  };
  for (int a = 0; a < angles; ++a) {
    for (int b = 0; b < bins; ++b) {
      const int v = at(a, b);
      if (v < least)
        continue;
      bool peak = true;
      for (int da = -4; da <= 4 && peak; ++da)
        for (int db = -2; db <= 2 && peak; ++db) {
          if (da == 0 && db == 0)
            continue;
          const int w = at(a + da, b + db);
          // Ties go to the first in scan order.
          peak = w < v || (w == v && (da > 0 || (da == 0 && db > 0)));
        }
      if (!peak)
        continue;
      // Back to pixels: cell (c, r) holds pixels c·cell .. c·cell + cell - 1.
      const double slope = slopes[static_cast<std::size_t>(a)];
      const double offset = (b - margin) * cell + (cell - 1) / 2.0 - slope * (cell - 1) / 2.0;
      found.push_back({offset, slope});
    }
  }
  return found;
}

// Whether each pixel is inked, as bits along the page's columns (for the
// lines across it) or its rows (for the lines down it), so that the line fit
// finds the runs of ink across a line a word at a time. Each column (or row)
// ends with at least one bit of paper.
class InkBits {
 public:
  InkBits(int lines, int length)
      : words_(length / 64 + 1),
        bits_(static_cast<std::size_t>(lines) * static_cast<std::size_t>(words_), 0) {}

  // Both at once, in one pass over the page.
  struct Both;
  static Both Of(const ChartScan& scan);

  void Set(int line, int at) {
    bits_[static_cast<std::size_t>(line) * static_cast<std::size_t>(words_) +
          static_cast<std::size_t>(at / 64)] |= std::uint64_t{1} << (at % 64);
  }
  // Column x (or row y).
  const std::uint64_t* Line(int i) const {
    return &bits_[static_cast<std::size_t>(i) * static_cast<std::size_t>(words_)];
  }
  // The first inked pixel from `from` to `to`, or to + 1.
  static int NextInked(const std::uint64_t* line, int from, int to) {
    for (int i = from; i <= to; i = (i | 63) + 1) {
      const std::uint64_t word = line[i / 64] >> (i % 64);
      if (word != 0)
        return std::min(to + 1, i + std::countr_zero(word));
    }
    return to + 1;
  }
  // The last pixel of the run of ink through `at`.
  static int RunEnd(const std::uint64_t* line, int at) {
    for (int i = at;; i = (i | 63) + 1) {
      const std::uint64_t paper = ~line[i / 64] >> (i % 64);
      if (paper != 0)
        return i + std::countr_zero(paper) - 1;
    }
  }
  // The first pixel of the run of ink through `at`.
  static int RunStart(const std::uint64_t* line, int at) {
    for (int i = at; i >= 0; i = (i & ~63) - 1) {
      const std::uint64_t paper = ~line[i / 64] << (63 - i % 64);
      if (paper != 0)
        return i - std::countl_zero(paper) + 1;
    }
    return 0;
  }

 private:
  int words_;
  std::vector<std::uint64_t> bits_;
};

struct InkBits::Both {
  InkBits Columns;
  InkBits Rows;
};

InkBits::Both InkBits::Of(const ChartScan& scan) {
  Both both{{scan.Width, scan.Height}, {scan.Height, scan.Width}};
  for (int y = 0; y < scan.Height; ++y) {
    const std::int8_t* inks = &scan.Inks[scan.Index(0, y)];
    for (int x = 0; x < scan.Width; ++x) {
      // Eight pixels of paper at once: most of a page.
      if (x % 8 == 0 && x + 8 <= scan.Width) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, inks + x, sizeof eight);
        if (eight == ~std::uint64_t{0}) {
          x += 7;
          continue;
        }
      }
      if (inks[x] != kPaperInk) {
        both.Columns.Set(x, y);
        both.Rows.Set(y, x);
      }
    }
  }
  return both;
}

// A line fitted at full resolution along a candidate: nothing when the ink
// along it is not one straight thin line for at least `least` pixels.
std::optional<PageLine> FitLine(const ChartScan& scan, const InkBits& ink, Candidate candidate,
                                bool horizontal, int reach, double least) {
  const int along = horizontal ? scan.Width : scan.Height;
  const int acrossSize = horizontal ? scan.Height : scan.Width;
  // Lines are drawn thicker on a scan of higher resolution: a frame line of
  // 0.8 pt is 10 px across at 600 dpi, blurred.
  const int thickest =
      std::max(9, static_cast<int>(std::lround(std::max(scan.Width, scan.Height) / 500.0)));
  // Blur spreads a line's ink into a wide pale halo while its dark middle
  // stays narrow: a run up to twice the thickest is a blurred line when its
  // middle (the pixels at least half as dark as its darkest) is as thin as
  // a line and well inside the halo. A thick bar or the page's edge is dark
  // across.
  const auto darkness = [&](int a, int b) {
    const Rgba c = scan.Page.At(horizontal ? a : b, horizontal ? b : a);
    return 3 * 255 - (c.R + c.G + c.B);
  };
  const auto soft = [&](int a, int from, int to) {
    if (to - from + 1 > 2 * thickest)
      return false;
    int darkest = 0;
    for (int b = from; b <= to; ++b)
      darkest = std::max(darkest, darkness(a, b));
    int core = 0;
    for (int b = from; b <= to; ++b)
      core += 2 * darkness(a, b) >= darkest ? 1 : 0;
    return core <= thickest - 2 && 10 * core <= 7 * (to - from + 1);
  };
  struct Sample {
    int A = 0;
    double B = 0;
    int Thickness = 0;
    bool Hidden = false;  // ink over the line (a crossing, a label): no position
    int From = 0;         // the run across
    int To = -1;
  };
  std::vector<Sample> samples;
  Candidate line = candidate;
  for (int pass = 0; pass < 3; ++pass) {
    samples.clear();
    const int window = pass == 0 ? reach : 3;
    for (int a = 0; a < along; ++a) {
      const double predicted = line.Offset + line.Slope * a;
      const int centre = static_cast<int>(Nearest(predicted));
      if (centre < -window || centre >= acrossSize + window)
        continue;
      // The run of ink nearest the prediction within the window.
      int bestFrom = 0, bestTo = -1;
      double bestDistance = 1e9;
      const std::uint64_t* across = ink.Line(a);
      const int last = std::min(acrossSize - 1, centre + window);
      for (int b = InkBits::NextInked(across, std::max(0, centre - window), last); b <= last;) {
        const int end = InkBits::RunEnd(across, b);
        const int start = InkBits::RunStart(across, b);
        const double distance = std::max({0.0, start - predicted, predicted - end});
        if (distance < bestDistance) {
          bestDistance = distance;
          bestFrom = start;
          bestTo = end;
        }
        b = InkBits::NextInked(across, end + 1, last);
      }
      if (bestTo < bestFrom)
        continue;
      if (bestTo - bestFrom + 1 > thickest && !soft(a, bestFrom, bestTo)) {
        if (bestDistance == 0)
          samples.push_back({a, predicted, 0, true});
        continue;
      }
      samples.push_back(
          {a, (bestFrom + bestTo) / 2.0, bestTo - bestFrom + 1, false, bestFrom, bestTo});
    }
    if (samples.size() < least * 0.5)
      return std::nullopt;
    // Least squares, then again without the samples far off the first fit.
    double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
    for (const Sample& s : samples) {
      if (s.Hidden || (pass > 0 && std::abs(s.B - (line.Offset + line.Slope * s.A)) > 1.5))
        continue;
      n += 1;
      sa += s.A;
      sb += s.B;
      saa += static_cast<double>(s.A) * s.A;
      sab += s.A * s.B;
    }
    const double spread = n * saa - sa * sa;
    if (n < 10 || spread <= 0)
      return std::nullopt;
    line.Slope = (n * sab - sa * sb) / spread;
    line.Offset = (sb - line.Slope * sa) / n;
  }
  // Its extent: the longest stretch of samples on the line with no gap
  // longer than a dotted line's, well covered.
  std::vector<const Sample*> on;
  for (const Sample& s : samples) {
    const double fitted = line.Offset + line.Slope * s.A;
    // A run merged with something crossing the line still holds it.
    if (s.Hidden || std::abs(s.B - fitted) <= 1.2 ||
        (s.From - 0.5 <= fitted && fitted <= s.To + 0.5))
      on.push_back(&s);
  }
  if (on.empty())
    return std::nullopt;
  const int longestGap = std::max(6, along / 100);
  std::size_t bestFirst = 0, bestLast = 0, first = 0;
  for (std::size_t i = 1; i <= on.size(); ++i) {
    if (i == on.size() || on[i]->A - on[i - 1]->A > longestGap) {
      if (on[i - 1]->A - on[first]->A > on[bestLast]->A - on[bestFirst]->A) {
        bestFirst = first;
        bestLast = i - 1;
      }
      first = i;
    }
  }
  const int from = on[bestFirst]->A;
  const int to = on[bestLast]->A;
  std::size_t visible = 0;
  for (std::size_t i = bestFirst; i <= bestLast; ++i)
    visible += on[i]->Hidden ? 0 : 1;
  const double covered = static_cast<double>(visible) / (to - from + 1);
  if (to - from + 1 < least || covered < 0.3)
    return std::nullopt;
  std::vector<int> thickness;
  std::vector<int> inks(scan.Palette.size() + 1, 0);
  for (std::size_t i = bestFirst; i <= bestLast; ++i) {
    if (on[i]->Hidden || std::abs(on[i]->B - (line.Offset + line.Slope * on[i]->A)) > 1.2)
      continue;
    thickness.push_back(on[i]->Thickness);
    const int b = static_cast<int>(Nearest(on[i]->B));
    const int x = horizontal ? on[i]->A : b;
    const int y = horizontal ? b : on[i]->A;
    if (scan.Contains(x, y) && scan.InkAt(x, y) >= 0)
      ++inks[static_cast<std::size_t>(scan.InkAt(x, y))];
  }
  if (thickness.size() < 10)
    return std::nullopt;
  std::nth_element(thickness.begin(), thickness.begin() + thickness.size() / 2, thickness.end());
  PageLine result;
  const auto point = [&](double a) {
    const double b = line.Offset + line.Slope * a;
    return horizontal ? PixelPoint{a, b} : PixelPoint{b, a};
  };
  result.From = point(from);
  result.To = point(to);
  result.Width = thickness[thickness.size() / 2];
  const auto commonest = std::max_element(inks.begin(), inks.end());
  if (*commonest > 0 && commonest - inks.begin() < static_cast<std::ptrdiff_t>(scan.Palette.size()))
    result.Ink = scan.Palette[static_cast<std::size_t>(commonest - inks.begin())].Color;
  return result;
}

// Every long line near the rows or the columns.
std::vector<PageLine> FindLines(const ChartScan& scan, const Cells& coarse,
                                const InkBits::Both& bits, bool horizontal,
                                const ScanSettings& settings) {
  const int cell = coarse.Size;
  const int columns = coarse.Columns;
  const int rows = coarse.Rows;
  const std::vector<std::uint8_t>& cells = coarse.Inked;
  const double leastPixels =
      std::max(30.0, settings.LongLine * (horizontal ? scan.Width : scan.Height));
  const std::vector<Candidate> candidates = VoteLines(
      cells, columns, rows, cell, horizontal, settings.MostTurnDegrees + 3, leastPixels / cell);
  const InkBits& ink = horizontal ? bits.Columns : bits.Rows;
  std::vector<PageLine> lines;
  for (const Candidate& candidate : candidates) {
    const auto line = FitLine(scan, ink, candidate, horizontal, cell + 3, leastPixels);
    if (!line)
      continue;
    // One line found from two neighbouring peaks counts once.
    const auto same = [&](const PageLine& other) {
      const double a0 = horizontal ? line->From.X : line->From.Y;
      const double a1 = horizontal ? line->To.X : line->To.Y;
      const auto acrossAt = [&](const PageLine& l, double a) {
        const double la0 = horizontal ? l.From.X : l.From.Y, la1 = horizontal ? l.To.X : l.To.Y;
        const double lb0 = horizontal ? l.From.Y : l.From.X, lb1 = horizontal ? l.To.Y : l.To.X;
        return la1 == la0 ? lb0 : lb0 + (lb1 - lb0) * (a - la0) / (la1 - la0);
      };
      const double middle = (a0 + a1) / 2;
      return std::abs(acrossAt(other, middle) - acrossAt(*line, middle)) <
             std::max(2.0, (other.Width + line->Width) / 2);
    };
    bool duplicate = false;
    for (PageLine& other : lines) {
      if (same(other)) {
        if (line->Length() > other.Length())
          other = *line;
        duplicate = true;
        break;
      }
    }
    if (!duplicate)
      lines.push_back(*line);
  }
  return lines;
}

PixelPoint Intersect(const PageLine& a, const PageLine& b);
double BeyondEnds(const PageLine& line, PixelPoint point);

// Of the straight lines found, those of the frame and grid: as long as half
// the longest of their direction, or ending on lines across them at both
// ends. A steep flank of a curve (a notch) is straight for a stretch too, but
// short and loose at an end.
std::vector<PageLine> KeepGridLines(const std::vector<PageLine>& across,
                                    const std::vector<PageLine>& down) {
  std::vector<PageLine> kept;
  const auto keep = [&](const std::vector<PageLine>& lines, const std::vector<PageLine>& others) {
    double longest = 0;
    for (const PageLine& line : lines)
      longest = std::max(longest, line.Length());
    for (const PageLine& line : lines) {
      bool from = false, to = false;
      for (const PageLine& other : others) {
        const PixelPoint meet = Intersect(line, other);
        const double slack = 3 + line.Width + other.Width;
        if (BeyondEnds(other, meet) > slack)
          continue;
        from = from || std::hypot(meet.X - line.From.X, meet.Y - line.From.Y) <= slack;
        to = to || std::hypot(meet.X - line.To.X, meet.Y - line.To.Y) <= slack;
      }
      if (line.Length() >= 0.5 * longest || (from && to))
        kept.push_back(line);
    }
  };
  keep(across, down);
  keep(down, across);
  // Grid lines run nearly parallel to their neighbours (a keystoned page
  // turns them gradually); a nearly straight stretch of a curve that happens
  // to end on two lines does not.
  std::vector<PageLine> parallel;
  for (const PageLine& line : kept) {
    const auto angle = [](const PageLine& l) {
      const double a = std::atan2(l.To.Y - l.From.Y, l.To.X - l.From.X);
      return l.Horizontal() ? a : a - std::copysign(kPi / 2, a);
    };
    const auto across = [](const PageLine& l) {
      return l.Horizontal() ? (l.From.Y + l.To.Y) / 2 : (l.From.X + l.To.X) / 2;
    };
    struct Neighbour {
      double Distance, At, Angle;
    };
    // Its neighbours run beside it for at least half its length: stray
    // lines beyond a photographed page (the table's grain, the page's edge)
    // are short or lie elsewhere along it.
    const auto span = [](const PageLine& l) {
      return l.Horizontal() ? std::minmax(l.From.X, l.To.X) : std::minmax(l.From.Y, l.To.Y);
    };
    const auto [from, to] = span(line);
    std::vector<Neighbour> neighbours;
    for (const PageLine& other : kept) {
      if (&other == &line || other.Horizontal() != line.Horizontal())
        continue;
      const auto [otherFrom, otherTo] = span(other);
      if (std::min(to, otherTo) - std::max(from, otherFrom) < 0.5 * (to - from))
        continue;
      neighbours.push_back({std::abs(across(other) - across(line)), across(other), angle(other)});
    }
    if (neighbours.size() < 3) {
      parallel.push_back(line);
      continue;
    }
    std::sort(neighbours.begin(), neighbours.end(),
              [](const Neighbour& a, const Neighbour& b) { return a.Distance < b.Distance; });
    neighbours.resize(std::min<std::size_t>(4, neighbours.size()));
    // The angle the nearest lines turn to at this line's place, fitted
    // without any of them far off the others (a curve's stretch).
    {
      std::vector<double> angles;
      for (const Neighbour& nb : neighbours)
        angles.push_back(nb.Angle);
      std::sort(angles.begin(), angles.end());
      const double middle = angles[angles.size() / 2];
      std::erase_if(neighbours, [&](const Neighbour& nb) {
        return std::abs(nb.Angle - middle) > 2 * kPi / 180;
      });
    }
    double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
    for (const Neighbour& nb : neighbours) {
      n += 1;
      sa += nb.At;
      sb += nb.Angle;
      saa += nb.At * nb.At;
      sab += nb.At * nb.Angle;
    }
    const double spread = n * saa - sa * sa;
    const double slope = spread > 1e-9 && n >= 3 ? (n * sab - sa * sb) / spread : 0;
    const double offset = n > 0 ? (sb - slope * sa) / n : angle(line);
    const double median = offset + slope * across(line);
    if (std::abs(angle(line) - median) <= 1.0 * kPi / 180)
      parallel.push_back(line);
  }
  return parallel;
}

PixelPoint Intersect(const PageLine& a, const PageLine& b) {
  const double x1 = a.From.X, y1 = a.From.Y, x2 = a.To.X, y2 = a.To.Y;
  const double x3 = b.From.X, y3 = b.From.Y, x4 = b.To.X, y4 = b.To.Y;
  const double d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
  if (std::abs(d) < 1e-12)
    return {x1, y1};
  const double p = x1 * y2 - y1 * x2, q = x3 * y4 - y3 * x4;
  return {(p * (x3 - x4) - (x1 - x2) * q) / d, (p * (y3 - y4) - (y1 - y2) * q) / d};
}

// How far a point lies beyond a line's ends, along it (0 within them).
double BeyondEnds(const PageLine& line, PixelPoint point) {
  const double dx = line.To.X - line.From.X, dy = line.To.Y - line.From.Y;
  const double length = std::max(1e-9, std::hypot(dx, dy));
  const double t = ((point.X - line.From.X) * dx + (point.Y - line.From.Y) * dy) / length;
  return std::max({0.0, -t, t - length});
}

// The quadrilaterals of four long lines that meet at their corners (each
// side reaching both corners, give or take a little), largest first.
std::vector<PlotFrame> FindFrames(const std::vector<PageLine>& lines) {
  std::vector<const PageLine*> across, down;
  for (const PageLine& line : lines)
    (line.Horizontal() ? across : down).push_back(&line);
  const auto meets = [](const PageLine& line, PixelPoint corner) {
    return BeyondEnds(line, corner) <= 3 + 0.01 * line.Length() + line.Width;
  };
  // Every quadrilateral of grid lines qualifies too, so there are many:
  // they are kept small until the nested ones are gone.
  struct Found {
    std::array<const PageLine*, 4> Sides;  // top, right, bottom, left
    std::array<PixelPoint, 4> Corners;     // clockwise from the top left
    double Area = 0;
  };
  // Where each line across meets each line down, and whether both reach
  // there: a corner of every quadrilateral they may make.
  struct Corner {
    PixelPoint At;
    bool Met = false;
  };
  std::vector<Corner> corners;
  corners.reserve(across.size() * down.size());
  for (const PageLine* h : across)
    for (const PageLine* v : down) {
      const PixelPoint at = Intersect(*h, *v);
      corners.push_back({at, meets(*h, at) && meets(*v, at)});
    }
  const auto corner = [&](std::size_t h, std::size_t v) -> const Corner& {
    return corners[h * down.size() + v];
  };
  std::vector<Found> found;
  for (std::size_t top = 0; top < across.size(); ++top)
    for (std::size_t bottom = 0; bottom < across.size(); ++bottom) {
      const PageLine& t = *across[top];
      const PageLine& b = *across[bottom];
      if ((b.From.Y + b.To.Y) <= (t.From.Y + t.To.Y) + 40)
        continue;
      for (std::size_t left = 0; left < down.size(); ++left) {
        if (!corner(top, left).Met || !corner(bottom, left).Met)
          continue;
        const PageLine& l = *down[left];
        for (std::size_t right = 0; right < down.size(); ++right) {
          const PageLine& r = *down[right];
          if ((r.From.X + r.To.X) <= (l.From.X + l.To.X) + 40 || !corner(top, right).Met ||
              !corner(bottom, right).Met)
            continue;
          const PixelPoint tl = corner(top, left).At, tr = corner(top, right).At;
          const PixelPoint br = corner(bottom, right).At, bl = corner(bottom, left).At;
          const double area =
              0.5 * std::abs((br.X - tl.X) * (bl.Y - tr.Y) - (bl.X - tr.X) * (br.Y - tl.Y));
          found.push_back({{&t, &r, &b, &l}, {tl, tr, br, bl}, area});
        }
      }
    }
  // Largest first; sorted as areas with their places, which is the order
  // sorting the quadrilaterals themselves would give, and cheaper.
  struct Ranked {
    double Area = 0;
    std::size_t At = 0;
  };
  std::vector<Ranked> order;
  order.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i)
    order.push_back({found[i].Area, i});
  std::sort(order.begin(), order.end(),
            [](const Ranked& a, const Ranked& b) { return a.Area > b.Area; });
  // Of frames nested in one another, the outer one only: an inner
  // quadrilateral of grid lines is not a frame. Panels side by side stay.
  std::vector<PlotFrame> frames;
  for (const Ranked& ranked : order) {
    const Found& f = found[ranked.At];
    const PixelPoint middle{(f.Corners[0].X + f.Corners[2].X) / 2,
                            (f.Corners[0].Y + f.Corners[2].Y) / 2};
    const bool inside = std::any_of(frames.begin(), frames.end(), [&](const PlotFrame& outer) {
      return outer.Edge.Contains(middle);
    });
    if (inside)
      continue;
    PlotFrame frame;
    frame.Edge.Corners = f.Corners;
    for (std::size_t s = 0; s < 4; ++s) {
      frame.Drawn[s] = true;
      frame.LineWidth[s] = f.Sides[s]->Width;
    }
    // The inside: each corner moved inward by half of both its lines.
    const auto half = [&](FrameSide side) {
      return f.Sides[static_cast<std::size_t>(side)]->Width / 2 + 0.5;
    };
    const double ht = half(FrameSide::Top), hb = half(FrameSide::Bottom);
    const double hl = half(FrameSide::Left), hr = half(FrameSide::Right);
    const auto& [tl, tr, br, bl] = f.Corners;
    frame.Inside.Corners = {PixelPoint{tl.X + hl, tl.Y + ht}, PixelPoint{tr.X - hr, tr.Y + ht},
                            PixelPoint{br.X - hr, br.Y - hb}, PixelPoint{bl.X + hl, bl.Y - hb}};
    frames.push_back(std::move(frame));
  }
  return frames;
}

// How dark the normalised page is at a point between pixels, bilinear: 0
// on white paper, 765 on black.
double Darkness(const RgbaImage& page, double x, double y) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const auto at = [&](int px, int py) {
    if (!page.Contains(px, py))
      return 0.0;
    const Rgba c = page.At(px, py);
    return 765.0 - (c.R + c.G + c.B);
  };
  return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
         fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
}

// One side of a frame, from corner a to the next corner b clockwise: its
// length, its direction (tx, ty) and its inward normal (nx, ny), to the right
// of a clockwise side on screen. Nothing for a side too short to measure.
struct FrameSideLine {
  PixelPoint A, B;
  double Length = 0;
  double Tx = 0, Ty = 0, Nx = 0, Ny = 0;
};

std::optional<FrameSideLine> SideLine(const Quad& edge, std::size_t side) {
  const PixelPoint a = edge.Corners[side];
  const PixelPoint b = edge.Corners[(side + 1) % 4];
  const double length = std::hypot(b.X - a.X, b.Y - a.Y);
  if (length < 2)
    return std::nullopt;
  const double tx = (b.X - a.X) / length, ty = (b.Y - a.Y) / length;
  return FrameSideLine{a, b, length, tx, ty, -ty, tx};
}

// The grid lines and ticks along each side of a frame: lines of the page
// that cross the side, and short marks of ink crossing a thin band beside it.
void FindMarks(const ChartScan& scan, PlotFrame& frame) {
  for (std::size_t side = 0; side < 4; ++side) {
    const auto edge = SideLine(frame.Edge, side);
    if (!edge)
      continue;
    const PixelPoint a = edge->A, b = edge->B;
    const double length = edge->Length, tx = edge->Tx, ty = edge->Ty, nx = edge->Nx, ny = edge->Ny;
    const double half = frame.LineWidth[side] / 2;
    // Half a pixel either way along the side: a thin mark steps across
    // pixel columns on a turned page.
    const auto inkedAt = [&](double s, double d) {
      const int x = static_cast<int>(Nearest(a.X + tx * s + nx * d));
      const int y = static_cast<int>(Nearest(a.Y + ty * s + ny * d));
      return scan.Contains(x, y) && scan.InkAt(x, y) != kPaperInk;
    };
    const auto inked = [&](double s, double d) {
      return inkedAt(s, d) || inkedAt(s - 0.5, d) || inkedAt(s + 0.5, d);
    };
    std::vector<SideMark>& marks = frame.Marks[side];
    const int start = static_cast<int>(std::ceil(half)) + 1;
    int runFrom = -1;
    bool runOutward = false;
    int runReach = 0;
    const auto close = [&](int s) {
      if (runFrom < 0)
        return;
      double middle = (runFrom + s - 1) / 2.0;
      // The frame's own corners are not marks.
      const double corner = 3 + frame.LineWidth[(side + 3) % 4] + frame.LineWidth[(side + 1) % 4];
      if (middle < corner || middle > length - corner) {
        runFrom = -1;
        return;
      }
      // Finer than the run's ends, which step by whole pixels and shift
      // with the noise on a blurred page: the middle of the mark's ink in
      // the band, each place weighed by how much darker it is than the
      // band beside the run.
      const double outward = runOutward ? -1 : 1;
      const auto dark = [&](double along) {
        double sum = 0;
        for (int k = 0; k < 3; ++k)
          sum += Darkness(scan.Page, a.X + tx * along + nx * outward * (start + k),
                          a.Y + ty * along + ny * outward * (start + k));
        return sum;
      };
      const double low = runFrom - 1.5, high = s - 1 + 1.5;
      const double beside = std::min(dark(low), dark(high));
      double weight = 0, moment = 0;
      for (double along = low; along <= high; along += 0.25) {
        const double w = std::max(0.0, dark(along) - beside);
        weight += w;
        moment += w * along;
      }
      if (weight > 0)
        middle = moment / weight;
      SideMark mark;
      mark.At = middle / length;
      mark.Where = {a.X + tx * middle, a.Y + ty * middle};
      mark.Width = s - runFrom;
      mark.Length = runReach;
      mark.Outward = runOutward;
      marks.push_back(mark);
      runFrom = -1;
    };
    const int most = static_cast<int>(length * 1.0) + 1;
    for (int s = 2; s < most - 2; ++s) {
      bool in = true, out = true;
      for (int k = 0; k < 3; ++k) {
        in = in && inked(s, start + k);
        out = out && inked(s, -(start + k));
      }
      if (!in && !out) {
        close(s);
        continue;
      }
      if (runFrom < 0) {
        runFrom = s;
        runOutward = !in;
        runReach = 0;
      }
      // How far the mark reaches into the plot.
      if (in) {
        int reach = start;
        const int limit = static_cast<int>(std::max(length, 200.0));
        while (reach < limit && inked(s, reach + 1))
          ++reach;
        runReach = std::max(runReach, reach);
      }
      if (runFrom >= 0 && s - runFrom > 12)
        close(s);  // a run of ink along the side is not a mark
    }
    close(most - 2);
    // A mark whose line crosses the whole plot is a grid line, and meets the
    // side where that line, fitted along its whole length, does: more
    // closely than its ink in the narrow band beside the side, which the
    // frame line's own blurred ink and a tick drawn over it pull aside.
    for (SideMark& mark : marks) {
      const PixelPoint run = mark.Where;
      double nearest = INFINITY;
      for (const PageLine& line : scan.Lines) {
        const double cross =
            std::abs((line.To.X - line.From.X) * ty - (line.To.Y - line.From.Y) * tx);
        if (cross < 0.8 * line.Length())
          continue;  // not across the side
        const PixelPoint meet = Intersect(line, PageLine{a, b, 1, {}});
        const double miss = std::hypot(meet.X - run.X, meet.Y - run.Y);
        if (miss <= 2 + line.Width && BeyondEnds(line, meet) <= 3 + line.Width &&
            line.Length() > 0.5 * mark.Length) {
          mark.Grid = true;
          mark.Length = std::max(mark.Length, line.Length());
          if (miss < nearest) {
            nearest = miss;
            mark.Where = meet;
            mark.At = ((meet.X - a.X) * tx + (meet.Y - a.Y) * ty) / length;
          }
        }
      }
    }
    // Two runs of one grid line's ink (a gap in it, a tick beside it) are
    // one line.
    marks.erase(std::unique(marks.begin(), marks.end(),
                            [&](const SideMark& p, const SideMark& q) {
                              return p.Grid && q.Grid && std::abs(p.At - q.At) * length < 0.5;
                            }),
                marks.end());
  }
}

// Marks the pixels of each line of its own ink (a curve drawn across a grid
// line in another ink keeps its pixels).
void MarkLines(ChartScan& scan) {
  for (const PageLine& line : scan.Lines) {
    const bool horizontal = line.Horizontal();
    const std::uint8_t bit = horizontal ? kOnHorizontalLine : kOnVerticalLine;
    const int ink = scan.NearestInk(line.Ink);
    const double length = line.Length();
    const double half = line.Width / 2 + 0.5;
    for (int s = 0; s <= static_cast<int>(length); ++s) {
      const double t = length > 0 ? s / length : 0;
      const double cx = line.From.X + (line.To.X - line.From.X) * t;
      const double cy = line.From.Y + (line.To.Y - line.From.Y) * t;
      for (int d = static_cast<int>(-std::ceil(half)); d <= static_cast<int>(std::ceil(half));
           ++d) {
        const int x = static_cast<int>(Nearest(horizontal ? cx : cx + d));
        const int y = static_cast<int>(Nearest(horizontal ? cy + d : cy));
        if (!scan.Contains(x, y))
          continue;
        const std::size_t i = scan.Index(x, y);
        if (scan.Inks[i] != kPaperInk && (ink < 0 || scan.Inks[i] == ink))
          scan.Layers[i] |= bit;
      }
    }
  }
}

// Marks the pixels of the tick marks drawn inward from a frame's sides as
// line pixels: a tick beside a curve's end is not the curve.
void MarkTicks(ChartScan& scan, const PlotFrame& frame) {
  for (std::size_t side = 0; side < 4; ++side) {
    const auto edge = SideLine(frame.Edge, side);
    if (!edge)
      continue;
    const PixelPoint a = edge->A;
    const double length = edge->Length, tx = edge->Tx, ty = edge->Ty, nx = edge->Nx, ny = edge->Ny;
    const std::uint8_t bit = side % 2 == 1 ? kOnHorizontalLine : kOnVerticalLine;
    const int most = static_cast<int>(0.1 * length) + 20;
    // The side's own ink: the commonest along its middle.
    std::vector<int> counts(scan.Palette.size(), 0);
    for (double t = 0; t < length; t += 2) {
      const int x = static_cast<int>(Nearest(a.X + tx * t));
      const int y = static_cast<int>(Nearest(a.Y + ty * t));
      if (scan.Contains(x, y) && scan.InkAt(x, y) >= 0)
        ++counts[static_cast<std::size_t>(scan.InkAt(x, y))];
    }
    if (counts.empty())
      continue;
    const int frameInk =
        static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    for (const SideMark& mark : frame.Marks[side]) {
      // A tick is a thin mark; a curve meeting the side at a slant crosses
      // the band beside it over a longer stretch.
      if (mark.Outward || mark.Width > 4)
        continue;
      // The tick runs inward in the frame's own ink (over a grid line of
      // another ink, where there is one).
      const double middle = mark.At * length;
      const auto inkAt = [&](double w, double d) {
        const int x = static_cast<int>(Nearest(a.X + tx * (middle + w) + nx * d));
        const int y = static_cast<int>(Nearest(a.Y + ty * (middle + w) + ny * d));
        return scan.Contains(x, y) ? scan.InkAt(x, y) : kPaperInk;
      };
      int reach = 0;
      while (reach < most && inkAt(0, reach + 1) == frameInk)
        ++reach;
      if (reach >= most)
        continue;  // a line of the frame's ink across the plot, not a tick
      // A tick ends in paper; a curve of the frame's ink meeting the side at
      // a slant goes on beside where the ray left it.
      bool goesOn = false;
      for (int d = reach + 1; d <= reach + 2 && !goesOn; ++d)
        for (double w = -mark.Width / 2 - 2; w <= mark.Width / 2 + 2 && !goesOn; w += 0.5)
          goesOn = inkAt(w, d) == frameInk;
      if (goesOn)
        continue;
      for (double d = 0; d <= reach + 0.5; d += 0.5)
        for (double w = -mark.Width / 2 - 0.5; w <= mark.Width / 2 + 0.5; w += 0.5) {
          const int x = static_cast<int>(Nearest(a.X + tx * (middle + w) + nx * d));
          const int y = static_cast<int>(Nearest(a.Y + ty * (middle + w) + ny * d));
          if (scan.Contains(x, y) && scan.Inks[scan.Index(x, y)] != kPaperInk)
            scan.Layers[scan.Index(x, y)] |= bit;
        }
    }
  }
}

void MarkOutside(ChartScan& scan) {
  if (!scan.Frame) {
    std::fill(scan.Layers.begin(), scan.Layers.end(), static_cast<std::uint8_t>(kOutsideFrame));
    return;
  }
  const auto& c = scan.Frame->Inside.Corners;
  for (int y = 0; y < scan.Height; ++y) {
    // Where the row crosses the quadrilateral's edges.
    double left = -1e300, right = 1e300;
    bool any = false;
    double low = 1e300, high = -1e300;
    for (std::size_t i = 0; i < 4; ++i) {
      const PixelPoint p = c[i], q = c[(i + 1) % 4];
      if ((p.Y <= y && q.Y >= y) || (q.Y <= y && p.Y >= y)) {
        const double x =
            p.Y == q.Y ? std::min(p.X, q.X) : p.X + (q.X - p.X) * (y - p.Y) / (q.Y - p.Y);
        low = std::min(low, p.Y == q.Y ? std::min(p.X, q.X) : x);
        high = std::max(high, p.Y == q.Y ? std::max(p.X, q.X) : x);
        any = true;
      }
    }
    if (any) {
      left = low;
      right = high;
    }
    // Inside from the first column at or right of left - 0.5 to the last at
    // or left of right + 0.5.
    const double width = scan.Width;
    const int first = any ? static_cast<int>(std::clamp(std::ceil(left - 0.5), 0.0, width)) : 0;
    const int last =
        any ? static_cast<int>(std::clamp(std::floor(right + 0.5), -1.0, width - 1)) : -1;
    std::uint8_t* layers = &scan.Layers[scan.Index(0, y)];
    for (int x = 0; x < first; ++x)
      layers[x] |= kOutsideFrame;
    for (int x = std::max(first, last + 1); x < scan.Width; ++x)
      layers[x] |= kOutsideFrame;
  }
}

// Compact marks: the connected pieces of ink (not on long lines) small in
// both directions, on a copy at half size.
void FindText(ChartScan& scan) {
  const int shrink = std::max(1, std::max(scan.Width, scan.Height) / 1500);
  const int width = (scan.Width + shrink - 1) / shrink;
  const int height = (scan.Height + shrink - 1) / shrink;
  cv::Mat mask = cv::Mat::zeros(height, width, CV_8U);
  std::vector<int> columnOf(static_cast<std::size_t>(scan.Width));
  for (int x = 0; x < scan.Width; ++x)
    columnOf[static_cast<std::size_t>(x)] = x / shrink;
  for (int y = 0; y < scan.Height; ++y) {
    auto* row = mask.ptr<std::uint8_t>(y / shrink);
    const std::int8_t* inks = &scan.Inks[scan.Index(0, y)];
    const std::uint8_t* layers = &scan.Layers[scan.Index(0, y)];
    for (int x = 0; x < scan.Width; ++x) {
      // Eight pixels of paper at once: most of a page.
      if (x % 8 == 0 && x + 8 <= scan.Width) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, inks + x, sizeof eight);
        static_assert(static_cast<std::uint8_t>(kPaperInk) == 0xff);
        if (eight == ~std::uint64_t{0}) {
          x += 7;
          continue;
        }
      }
      if (inks[x] != kPaperInk && (layers[x] & (kOnHorizontalLine | kOnVerticalLine)) == 0)
        row[columnOf[static_cast<std::size_t>(x)]] = 255;
    }
  }
  cv::Mat labels(height, width, CV_32S), stats, centroids;
  PreferLargePages(labels.data, labels.total() * labels.elemSize());
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  const int largest = std::max(8, std::min(scan.Width, scan.Height) / 25 / shrink);
  for (int i = 1; i < count; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
    const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (w > largest || h > largest || std::min(w, h) * shrink < 3)
      continue;
    const int left = stats.at<int>(i, cv::CC_STAT_LEFT) * shrink;
    const int top = stats.at<int>(i, cv::CC_STAT_TOP) * shrink;
    scan.Text.push_back({{left, top, std::min(scan.Width - 1, left + w * shrink - 1),
                          std::min(scan.Height - 1, top + h * shrink - 1)},
                         stats.at<int>(i, cv::CC_STAT_AREA) * shrink * shrink});
  }
  for (const TextBox& box : scan.Text)
    for (int y = box.Bounds.Top; y <= box.Bounds.Bottom; ++y)
      for (int x = box.Bounds.Left; x <= box.Bounds.Right; ++x)
        scan.Layers[scan.Index(x, y)] |= kInTextBox;
}

}  // namespace

ChartScan ScanChart(RgbaImage image, const ScanSettings& settings) {
  if (image.Width < 16 || image.Height < 16)
    throw DigitizeError("The image is too small to hold a chart.");
  ChartScan scan;
  scan.Width = image.Width;
  scan.Height = image.Height;
  // The inks of the page as it is; the paper's colour is theirs. Laying
  // partly transparent pixels over the paper does not change them (they are
  // counted as they would print), dividing the light out does.
  ChartInks inks = FindInks(image);
  scan.Paper = inks.Paper;
  scan.Page = std::move(image);
  if (NormalisePaper(scan.Page))
    inks = FindInks(scan.Page);
  for (const Rgb ink : inks.Printed) {
    const int chroma = std::max({ink.R, ink.G, ink.B}) - std::min({ink.R, ink.G, ink.B});
    scan.Palette.push_back({ink, 0, chroma < 40});
  }
  std::vector<std::size_t> counts;
  const Cells cells = SortInks(scan, counts);
  std::size_t inked = 0;
  for (const std::size_t count : counts)
    inked += count;
  for (std::size_t i = 0; i < scan.Palette.size(); ++i)
    scan.Palette[i].Share = inked > 0 ? static_cast<double>(counts[i]) / inked : 0;

  const InkBits::Both bits = InkBits::Of(scan);
  scan.Lines = KeepGridLines(FindLines(scan, cells, bits, true, settings),
                             FindLines(scan, cells, bits, false, settings));
  PixelBuffer(scan.Layers, scan.Page.Pixels.size(), std::uint8_t{0});
  MarkLines(scan);

  std::vector<PlotFrame> frames = FindFrames(scan.Lines);
  if (!frames.empty()) {
    for (PlotFrame& frame : frames) {
      FindMarks(scan, frame);
      MarkTicks(scan, frame);
    }
    scan.Frame = frames.front();
    scan.Panels = std::move(frames);
    const auto& c = scan.Frame->Edge.Corners;
    const double top = std::atan2(c[1].Y - c[0].Y, c[1].X - c[0].X);
    const double bottom = std::atan2(c[2].Y - c[3].Y, c[2].X - c[3].X);
    scan.TurnDegrees = (top + bottom) / 2 * 180 / kPi;
    double keystone = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const PixelPoint p = c[(i + 3) % 4], q = c[i], r = c[(i + 1) % 4];
      const double angle = std::atan2((p.X - q.X) * (r.Y - q.Y) - (p.Y - q.Y) * (r.X - q.X),
                                      (p.X - q.X) * (r.X - q.X) + (p.Y - q.Y) * (r.Y - q.Y));
      keystone = std::max(keystone, std::abs(std::abs(angle) * 180 / kPi - 90));
    }
    scan.KeystoneDegrees = keystone;
  } else {
    // The turn from the longest line across.
    double longest = 0;
    for (const PageLine& line : scan.Lines)
      if (line.Horizontal() && line.Length() > longest) {
        longest = line.Length();
        scan.TurnDegrees = std::atan2(line.To.Y - line.From.Y, line.To.X - line.From.X) * 180 / kPi;
      }
  }
  MarkOutside(scan);
  FindText(scan);
  return scan;
}

}  // namespace trimscribe
