// The tracer: the candidate runs of every column of the plot, and the best
// path over them.
#include "digitize/tracer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "digitize/digitize_error.h"

namespace trimscribe {

namespace {

std::string Hex(Rgb color) {
  return "#" + HexColor(color);
}

std::string ToleranceText(double tolerance) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", tolerance);
  return text;
}

// A run of curve pixels along one level line, in samples (pixels along the
// level axis) from the line's origin. A weak run lies wholly on a long
// straight line (a grid or frame line, or a flat stretch of the curve).
struct Run {
  int Start = 0;
  int End = 0;  // inclusive
  bool Weak = false;
  double Centre() const { return (Start + End) / 2.0; }
  int Length() const { return End - Start + 1; }
};

// The level lines of the calibrated frame: for a frequency u, the line
// through the image along which only the level changes, sampled one pixel
// apart. Sample t lies at level t / pixelsPerDb. Only the part inside the
// plot area counts, and pixels on long vertical lines are never the curve.
class LevelLines {
 public:
  LevelLines(const ChartScan& scan, const AxisCalibration& calibration, const InkClassifier& ink,
             const TraceSettings& settings)
      : scan_(scan),
        image_(scan.Page),
        calibration_(calibration),
        ink_(ink),
        lines_(settings.UseLines),
        inside_(settings.Area) {
    const RgbaImage& image = scan.Page;
    pixelsPerDb_ = calibration.PixelsPerDb();
    const PixelPoint zero = calibration.PixelAt({0, 0});
    const PixelPoint one = calibration.PixelAt({0, 1 / pixelsPerDb_});
    stepX_ = one.X - zero.X;
    stepY_ = one.Y - zero.Y;
    perStepX_ = std::abs(stepX_) > 1e-9 ? 1 / stepX_ : 0;
    perStepY_ = std::abs(stepY_) > 1e-9 ? 1 / stepY_ : 0;
    area_ = settings.Area ? settings.Area->Bounds()
                          : PixelRect{0, 0, image.Width - 1, image.Height - 1};
    area_.Left = std::max(area_.Left, 0);
    area_.Top = std::max(area_.Top, 0);
    area_.Right = std::min(area_.Right, image.Width - 1);
    area_.Bottom = std::min(area_.Bottom, image.Height - 1);
    // Which blocks of the page hold any ink: the columns run over paper
    // mostly, and skip it a block at a time.
    blocksWide_ = (scan.Width + kBlock - 1) / kBlock;
    inkBlocks_.assign(static_cast<std::size_t>(blocksWide_) *
                          static_cast<std::size_t>((scan.Height + kBlock - 1) / kBlock),
                      0);
    // Ink on a line down the page counts for nothing in a column (it is
    // neither the curve nor a cover), so a column along a grid line skips it
    // too.
    const auto counts = [&](std::size_t i) {
      return scan.Inks[i] != kPaperInk && (!lines_ || (scan.Layers[i] & kOnVerticalLine) == 0);
    };
    for (int y = 0; y < scan.Height; ++y) {
      const std::size_t first = scan.Index(0, y);
      std::uint8_t* blocks = &inkBlocks_[BlockAt(0, y)];
      for (int x = 0; x < scan.Width; x += kBlock) {
        const int end = std::min(x + kBlock, scan.Width);
        // Eight pixels at a time first: paper is kPaperInk in every byte.
        if (end - x == kBlock) {
          bool paper = true;
          for (int k = x; k < end && paper; k += 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, &scan.Inks[first + static_cast<std::size_t>(k)], sizeof eight);
            paper = eight == ~std::uint64_t{0};
          }
          if (paper)
            continue;
        }
        for (int k = x; k < end && blocks[x / kBlock] == 0; ++k)
          blocks[x / kBlock] = counts(first + static_cast<std::size_t>(k)) ? 1 : 0;
      }
    }
  }

  double PixelsPerDb() const { return pixelsPerDb_; }
  PixelPoint At(double u, double t) const {
    const PixelPoint origin = calibration_.PixelAt({u, 0});
    return {origin.X + t * stepX_, origin.Y + t * stepY_};
  }

  // The samples of the line at u that fall inside the area; empty (first >
  // last) when the line misses it.
  std::pair<int, int> Extent(double u) const {
    const PixelPoint origin = calibration_.PixelAt({u, 0});
    double low = -1e9;
    double high = 1e9;
    const auto clip = [&](double start, double step, int first, int last) {
      if (std::abs(step) < 1e-12) {
        if (start < first - 0.5 || start > last + 0.5) {
          low = 1;
          high = 0;
        }
        return;
      }
      double a = (first - 0.5 - start) / step;
      double b = (last + 0.5 - start) / step;
      if (a > b)
        std::swap(a, b);
      low = std::max(low, a);
      high = std::min(high, b);
    };
    clip(origin.X, stepX_, area_.Left, area_.Right);
    clip(origin.Y, stepY_, area_.Top, area_.Bottom);
    if (low > high)
      return {1, 0};
    return {static_cast<int>(std::ceil(low)), static_cast<int>(std::floor(high))};
  }

  // Runs of curve pixels on the line at u between samples from and to;
  // with `columns`, pixels on long vertical lines count too (a curve of
  // another ink crossing a grid line is drawn over it).
  void Runs(double u, int from, int to, std::vector<Run>& runs, bool columns = false) const {
    runs.clear();
    const PixelPoint origin = calibration_.PixelAt({u, 0});
    bool inside = false;
    for (int t = from; t <= to; ++t) {
      const long lx = std::lround(origin.X + t * stepX_);
      const long ly = std::lround(origin.Y + t * stepY_);
      const int x = static_cast<int>(lx);
      const int y = static_cast<int>(ly);
      bool curve =
          lx >= area_.Left && ly >= area_.Top && lx <= area_.Right && ly <= area_.Bottom &&
          ink_.IsCurve(image_.At(x, y)) &&
          (!inside_ || inside_->Contains({static_cast<double>(x), static_cast<double>(y)}));
      bool weak = false;
      if (curve && lines_) {
        const std::uint8_t layers = scan_.LayersAt(x, y);
        curve = columns || (layers & kOnVerticalLine) == 0;
        weak = (layers & kOnHorizontalLine) != 0;
      }
      // A single pixel of a paler blend inside a line's run (a steep flank
      // drawn with anti-aliasing) does not split it.
      if (curve && !inside && !runs.empty() && runs.back().End == t - 2) {
        runs.back().End = t;
        runs.back().Weak = runs.back().Weak && weak;
      } else if (curve && !inside)
        runs.push_back({t, t, weak});
      else if (curve) {
        runs.back().End = t;
        runs.back().Weak = runs.back().Weak && weak;
      }
      inside = curve;
    }
  }

  // The candidates of the column at u, between samples from and to: the
  // runs of the curve's ink (as Runs gives them) and, in `under`, the runs
  // of another ink off the long lines and the lettering, beneath which the
  // curve may pass. Paper is told from the scan's ink of each pixel first,
  // which spares the colour test on most of the column.
  void ColumnRuns(double u, int from, int to, std::vector<Run>& own, std::vector<Run>& under,
                  bool paleCurve) const {
    own.clear();
    under.clear();
    const PixelPoint origin = calibration_.PixelAt({u, 0});
    // Half a pixel on, so that a pixel's index is the whole part.
    const double ox = origin.X + 0.5;
    const double oy = origin.Y + 0.5;
    int ownAt = -10;    // the last sample of the curve's ink
    int underAt = -10;  // the last sample of another ink
    for (int t = from; t <= to; ++t) {
      const double fx = ox + t * stepX_;
      const double fy = oy + t * stepY_;
      if (fx < area_.Left || fy < area_.Top || fx >= area_.Right + 1 || fy >= area_.Bottom + 1)
        continue;
      const int x = static_cast<int>(fx);
      const int y = static_cast<int>(fy);
      if (!paleCurve && !inkBlocks_[BlockAt(x, y)]) {
        // Paper up to the block's edge: on to where the line leaves it.
        const auto inside = [](double at, int pixel, double step, double perStep) {
          if (step > 1e-9)
            return ((pixel | (kBlock - 1)) + 1 - at) * perStep;
          if (step < -1e-9)
            return (at - (pixel & ~(kBlock - 1))) * -perStep;
          return 1e9;
        };
        const double steps =
            std::min(inside(fx, x, stepX_, perStepX_), inside(fy, y, stepY_, perStepY_));
        // Whole steps still inside it; a hair less, for rounding.
        t += std::max(0, static_cast<int>(std::min(steps, 1e6) - 1e-9));
        continue;
      }
      const std::size_t index = scan_.Index(x, y);
      if (!paleCurve && scan_.Inks[index] == kPaperInk)
        continue;
      // A pixel on a line down the page is neither the curve nor a cover.
      const std::uint8_t layers = lines_ ? scan_.Layers[index] : 0;
      if ((layers & kOnVerticalLine) != 0)
        continue;
      if (inside_ && !inside_->Contains({static_cast<double>(x), static_cast<double>(y)}))
        continue;
      if (ink_.IsCurve(image_.Pixels[index])) {
        const bool weak = (layers & kOnHorizontalLine) != 0;
        // As in Runs: a single paler pixel inside a run does not split it.
        if (!own.empty() && ownAt >= t - 2) {
          own.back().End = t;
          own.back().Weak = own.back().Weak && weak;
        } else {
          own.push_back({t, t, weak});
        }
        ownAt = t;
      } else if (scan_.Inks[index] != kPaperInk &&
                 (layers & (kOnHorizontalLine | kInTextBox)) == 0) {
        if (!under.empty() && underAt == t - 1)
          under.back().End = t;
        else
          under.push_back({t, t, false});
        underAt = t;
      }
    }
  }

  // The pixel nearest a point of the calibrated frame, when it lies in the
  // area traced.
  std::optional<std::pair<int, int>> PixelIn(double u, double t) const {
    const PixelPoint p = At(u, t);
    const long x = std::lround(p.X);
    const long y = std::lround(p.Y);
    if (x < area_.Left || y < area_.Top || x > area_.Right || y > area_.Bottom)
      return std::nullopt;
    return std::pair{static_cast<int>(x), static_cast<int>(y)};
  }

  // Whether a pixel of the line at u is ink, a line down the page, lettering
  // or the legend: a place where the curve may be hidden, not a gap in it.
  bool Covered(double u, double t) const {
    const auto pixel = PixelIn(u, t);
    if (!pixel)
      return false;
    const auto [x, y] = *pixel;
    if (scan_.Legend && scan_.Legend->Contains(x, y))
      return true;
    // A horizontal line is not a cover: the curve along one is its ink there.
    return scan_.InkAt(x, y) != kPaperInk ||
           (lines_ && (scan_.LayersAt(x, y) & (kOnVerticalLine | kInTextBox)) != 0);
  }

  // Whether a pixel of the line at u is printed over the curve: another ink
  // (not a line down the page, which it crosses), a label box or the legend.
  bool Behind(double u, double t) const {
    const auto pixel = PixelIn(u, t);
    if (!pixel)
      return false;
    const auto [x, y] = *pixel;
    if (scan_.Legend && scan_.Legend->Contains(x, y))
      return true;
    return scan_.InkAt(x, y) != kPaperInk && !ink_.IsCurve(image_.At(x, y)) &&
           (!lines_ || (scan_.LayersAt(x, y) & kOnVerticalLine) == 0);
  }

  // Whether a point of the calibrated frame lies where the curve may be.
  bool Inside(double u, double t) const {
    const PixelPoint p = At(u, t);
    return area_.Contains(p.X, p.Y) && (!inside_ || inside_->Contains(p));
  }

 private:
  static constexpr int kBlock = 16;  // pixels a side: a power of two, whole words of ink bytes
  std::size_t BlockAt(int x, int y) const {
    return static_cast<std::size_t>(y / kBlock) * static_cast<std::size_t>(blocksWide_) +
           static_cast<std::size_t>(x / kBlock);
  }

  const ChartScan& scan_;
  const RgbaImage& image_;
  const AxisCalibration& calibration_;
  const InkClassifier& ink_;
  bool lines_;
  std::optional<Quad> inside_;
  PixelRect area_;
  double pixelsPerDb_ = 1;
  double stepX_ = 0;
  double stepY_ = 0;
  double perStepX_ = 0;
  double perStepY_ = 0;
  int blocksWide_ = 0;
  std::vector<std::uint8_t> inkBlocks_;
};

struct Sample {
  int Step = 0;   // the column, in steps of one pixel along the frequency axis
  double T = 0;   // sample along the level line
  int Start = 0;  // the run the sample was taken from
  int End = 0;
  bool Weak = false;   // not the curve's own ink: on a long line, or beneath another ink
  bool Under = false;  // beneath another ink
};

struct Start {
  double U = 0;
  double T = 0;
  double Width = 0;
  std::size_t Runs = 0;  // on its level line
  double Middle = 0;     // how far its line is from the middle
  bool Thin = false;     // a single pixel
};

// Curve-like runs on level lines across the plot, those on lines that cross
// the colour once and lie nearest the middle first; none when the colour
// draws no curve.
std::vector<Start> FindStarts(const LevelLines& lines, double lowU, double highU, bool linesKnown) {
  constexpr int kLines = 97;
  std::vector<Run> runs;
  std::vector<Start> starts;
  for (int i = 0; i < kLines; ++i) {
    const double u = lowU + (highU - lowU) * (0.05 + 0.9 * i / (kLines - 1));
    const auto [from, to] = lines.Extent(u);
    if (from > to)
      continue;
    lines.Runs(u, from, to, runs);
    // Lines are not the curve; neither is a run across a good part of the
    // chart. Single pixels (a hairline, a speck, or a thin curve) come last.
    const int longest = std::max(8, (to - from) / 10);
    std::erase_if(runs, [longest](const Run& run) { return run.Weak || run.Length() > longest; });
    if (runs.empty() || runs.size() > 4)
      continue;
    for (const Run& run : runs) {
      // Without the long lines known, a single pixel may be a grid line's.
      if (!linesKnown && run.Length() < 2)
        continue;
      starts.push_back({u, run.Centre(), static_cast<double>(run.Length()), runs.size(),
                        std::abs(i - kLines / 2.0), run.Length() < 2});
    }
  }
  std::stable_sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) {
    if (a.Thin != b.Thin)
      return b.Thin;
    return a.Runs < b.Runs || (a.Runs == b.Runs && a.Middle < b.Middle);
  });
  return starts;
}

// What a candidate of a column is.
enum class Kind : std::uint8_t {
  Own,     // a run of the curve's ink
  OnLine,  // a run of it wholly on a long horizontal line (a grid line, or a flat stretch)
  Under,   // a run of another ink, beneath which the curve may pass
};

// A run of one column that the curve's path may take.
struct Candidate {
  int Start = 0;
  int End = 0;
  Kind What = Kind::Own;
  double Centre() const { return (Start + End) / 2.0; }
  int Length() const { return End - Start + 1; }
};

// The candidates of every column of the calibrated frame, one column per
// pixel along the frequency axis from FirstU.
struct Columns {
  double FirstU = 0;
  double StepU = 0;
  std::vector<std::vector<Candidate>> Runs;
  // The line's width, the median of the short runs of the curve's ink.
  double Width = 3;
  double U(int column) const { return FirstU + column * StepU; }
};

// The costs of a path, in the units of one column of the curve's own ink
// found (its reward). A path pays for jumping away from where it was
// heading and for each column it bridges, less where something printed over
// the curve may hide it.
constexpr double kOwnReward = 1;
constexpr double kOnLineReward = 0.1;
constexpr double kUnderReward = 0.05;
constexpr double kJumpCost = 0.3;          // per sample of level jumped beyond the reach
constexpr double kTurnCost = 0.05;         // per sample away from the heading
constexpr double kMostTurnCost = 1;        // of one step
constexpr double kGapCost = 0.5;           // per column bridged over paper
constexpr double kHiddenGapCost = 0.1;     // per column bridged where something may hide it
constexpr double kHiddenGapLength = 0.25;  // how much such a column counts towards the longest gap
constexpr double kLongestReach = 40;       // bridged columns over which the reach widens
constexpr std::size_t kMostBridges = 12;   // bridging states kept per column
constexpr double kFollow = 0.1;            // how fast the heading follows the runs' centres
constexpr std::size_t kHeadingSpan = 10;   // columns a heading is measured over
constexpr double kMostTurnBeneath = 1;     // samples per column a covering line may turn
constexpr double kUnderReach = 1;  // samples off the heading a line covering the curve may be

// One state of the path search at a column: a candidate taken there, or a
// bridge over a column without one (at the level where the path headed).
struct State {
  int Column = 0;
  int Candidate = -1;  // index into the column's runs; -1 for a bridge
  double T = 0;
  int Start = 0;
  int End = 0;
  Kind What = Kind::Own;
  double Slope = 0;  // heading, samples per column, in the direction searched
  double Gap = 0;    // the length of the bridge so far (hidden columns count less)
  // The bridge began where the curve went under something printed over it
  // (a box's border, the legend, another curve): it stays hidden until it
  // comes out, though what covers it be white inside.
  bool Behind = false;
  double Score = 0;
  int Back = -1;  // the state of the previous column, index into all states
};

// The best paths over the columns in one direction (+1 towards higher
// frequencies): for each column, its states, the candidates first in
// their order. Score is that of the best path ending in the state.
struct Search {
  std::vector<State> States;
  std::vector<int> First;  // per column, its first state; one more at the end
};

Search SearchPaths(const LevelLines& lines, const Columns& columns, int direction,
                   double longestGap) {
  const int count = static_cast<int>(columns.Runs.size());
  const double width = columns.Width;
  const double wide = 1.5 * width + 2;
  const auto isWide = [wide](int start, int end) { return end - start + 1 > wide; };
  Search search;
  search.States.reserve(static_cast<std::size_t>(count) * 8);
  search.First.assign(static_cast<std::size_t>(count) + 1, 0);
  std::vector<State> bridges;
  int previousFirst = 0;
  int previousEnd = 0;
  for (int i = 0; i < count; ++i) {
    const int column = direction > 0 ? i : count - 1 - i;
    const double u = columns.U(column);
    const int first = static_cast<int>(search.States.size());
    search.First[static_cast<std::size_t>(column)] = first;
    const auto& runs = columns.Runs[static_cast<std::size_t>(column)];
    for (int r = 0; r < static_cast<int>(runs.size()); ++r) {
      const Candidate& run = runs[static_cast<std::size_t>(r)];
      const double reward = run.What == Kind::Own      ? kOwnReward
                            : run.What == Kind::OnLine ? kOnLineReward
                                                       : kUnderReward;
      State best{column, r, run.Centre(), run.Start, run.End, run.What};
      // A path begins on the curve's own ink: a stretch beneath another
      // ink at its end is entered from it, by the search in one direction
      // or the other.
      best.Score = run.What == Kind::Own ? reward : -1e300;
      const bool wideRun = isWide(run.Start, run.End);
      for (int k = previousFirst; k < previousEnd; ++k) {
        const State& p = search.States[static_cast<std::size_t>(k)];
        const bool bridge = p.Candidate < 0;
        const double predicted = p.T + p.Slope;
        const bool touching = !bridge && run.Start <= p.End + 1 && run.End >= p.Start - 1;
        double cost = 0;
        if (run.What == Kind::Under) {
          // Beneath another ink only where the path's ink runs on into it,
          // and only under a line, not a blob.
          if (!touching || run.Length() > 2 * width + 4)
            continue;
          // And only along a line that goes on as the curve went (one drawn
          // over it where the two coincide), not one that crosses it: the
          // slow heading falls behind a line at an angle.
          if (std::max({0.0, run.Start - predicted, predicted - run.End}) > kUnderReach)
            continue;
        } else if (!touching) {
          const double distance = std::max({0.0, run.Start - predicted, predicted - run.End});
          const double reach = width / 2 + 3 + 0.5 * std::min(p.Gap, kLongestReach);
          if (distance > reach)
            continue;
          if (run.What == Kind::OnLine && distance > 1.5)
            continue;
          cost += kJumpCost * distance;
        }
        // Onto a long line across a gap only where the curve runs flat
        // (along it); where its ink runs on into the line, it crosses it.
        if (run.What == Kind::OnLine && !touching && std::abs(p.Slope) >= 0.5)
          continue;
        if (!wideRun)
          cost += std::min(kMostTurnCost, kTurnCost * std::abs(run.Centre() - predicted));
        const double score = p.Score - cost + reward;
        if (score > best.Score) {
          best.Score = score;
          best.Back = k;
          // The heading follows the centres, slowly: a run pulled aside
          // for a column or two (a crossing) turns it little.
          best.Slope = bridge ? p.Slope : (1 - kFollow) * p.Slope + kFollow * (run.Centre() - p.T);
        }
      }
      search.States.push_back(best);
    }
    // The bridges: every state of the previous column carried on as headed,
    // the best of those near one level kept.
    bridges.clear();
    for (int k = previousFirst; k < previousEnd; ++k) {
      const State& p = search.States[static_cast<std::size_t>(k)];
      if (p.Score <= 0)
        continue;
      State b = p;
      b.Candidate = -1;
      b.Back = k;
      b.T = p.T + p.Slope;
      // A curve that leaves the plot is not bridged beyond its edge, and a
      // bridge goes only where its ink is not: where it is, the path takes it.
      if (!lines.Inside(u, b.T))
        continue;
      const bool onInk = std::any_of(runs.begin(), runs.end(), [&](const Candidate& run) {
        return run.What != Kind::Under && b.T >= run.Start - 1 && b.T <= run.End + 1;
      });
      if (onInk)
        continue;
      if (p.Candidate >= 0) {
        b.Gap = 0;
        // What covers it may begin within the line's width (a border the
        // curve meets at a slant).
        for (double d = -width - 2; d <= width + 2 && !b.Behind; d += 1)
          b.Behind = lines.Behind(u, b.T + d);
      }
      const bool hidden = b.Behind || lines.Covered(u, b.T);
      b.Gap += hidden ? kHiddenGapLength : 1;
      if (b.Gap > longestGap)
        continue;
      b.Score -= hidden ? kHiddenGapCost : kGapCost;
      b.Start = b.End = static_cast<int>(std::lround(b.T));
      bridges.push_back(b);
    }
    std::sort(bridges.begin(), bridges.end(),
              [](const State& a, const State& b) { return a.Score > b.Score; });
    std::size_t kept = 0;
    for (const State& b : bridges) {
      if (kept == kMostBridges)
        break;
      const auto from = search.States.begin() + first + static_cast<long>(runs.size());
      const bool near = std::any_of(from, search.States.end(), [&](const State& other) {
        return std::abs(other.T - b.T) < 2;
      });
      if (near)
        continue;
      search.States.push_back(b);
      ++kept;
    }
    previousFirst = first;
    previousEnd = static_cast<int>(search.States.size());
  }
  search.First[static_cast<std::size_t>(count)] = static_cast<int>(search.States.size());
  return search;
}

// The candidates the best path through a state takes, from the state back
// to where the path began; bridges left out.
std::vector<Sample> PathBack(const Search& search, int state) {
  std::vector<Sample> path;
  for (int k = state; k >= 0; k = search.States[static_cast<std::size_t>(k)].Back) {
    const State& s = search.States[static_cast<std::size_t>(k)];
    if (s.Candidate < 0)
      continue;
    path.push_back({s.Column, s.T, s.Start, s.End, s.What != Kind::Own, s.What == Kind::Under});
  }
  return path;
}

// A column at the turn of a notch or a sharp peak holds the tip: its run
// reaches from where the flanks leave the column to the tip, so its centre
// falls short of the extreme. There the run's far end, less half the line's
// width, is the curve's level.
void KeepExtremes(double width, std::vector<Sample>& samples) {
  std::vector<double> levels(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    levels[i] = samples[i].T;
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    Sample& s = samples[i];
    if (s.End - s.Start + 1 <= 1.5 * width + 2 || samples[i - 1].Step != s.Step - 1 ||
        samples[i + 1].Step != s.Step + 1)
      continue;
    // The tip's column reaches past both flanks' columns, which are steep
    // (long runs) themselves.
    const Sample& before = samples[i - 1];
    const Sample& after = samples[i + 1];
    if (before.End - before.Start + 1 <= 1.5 * width + 2 ||
        after.End - after.Start + 1 <= 1.5 * width + 2)
      continue;
    const double half = std::min(width / 2, (s.End - s.Start) / 2.0);
    if (levels[i - 1] < s.T && levels[i + 1] < s.T && before.End < s.End && after.End < s.End)
      s.T = s.End - half;
    else if (levels[i - 1] > s.T && levels[i + 1] > s.T && before.Start > s.Start &&
             after.Start > s.Start)
      s.T = s.Start + half;
  }
}

}  // namespace

ChartInks ScanInks(const ChartScan& scan) {
  ChartInks inks{{255, 255, 255}, {}};
  for (const ChartInk& ink : scan.Palette)
    inks.Printed.push_back(ink.Color);
  return inks;
}

TracedPath TracePath(const ChartScan& scan, const AxisCalibration& calibration,
                     const TraceSettings& settings) {
  const RgbaImage& image = scan.Page;
  const InkClassifier ink(settings.Color, ScanInks(scan), settings.Tolerance);
  const LevelLines lines(scan, calibration, ink, settings);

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

  std::vector<Start> starts;
  if (settings.Start) {
    const ChartValue value = calibration.ValueAt(*settings.Start);
    const double t = value.V * lines.PixelsPerDb();
    // The nearest run to the click on its own level line, or on one a pixel
    // or two beside it: a thin anti-aliased curve falls between two rows in
    // some columns, with neither pixel dark enough to count.
    constexpr int kReach = 8;
    std::vector<Run> runs;
    double nearest = kReach;
    for (const int beside : {0, -1, 1, -2, 2}) {
      const double u = value.U + beside * stepU;
      lines.Runs(u, static_cast<int>(t) - kReach - 32, static_cast<int>(t) + kReach + 32, runs);
      for (const Run& run : runs) {
        const double distance = std::hypot(std::max({0.0, run.Start - t, t - run.End}), beside);
        if (distance < nearest || (beside == 0 && distance <= nearest)) {
          nearest = distance;
          starts = {
              Start{u, run.Centre(), static_cast<double>(std::min(run.Length(), 16)), 1, 0, false}};
        }
      }
    }
    if (starts.empty()) {
      throw DigitizeError("No pixel of the curve's colour " + Hex(settings.Color) +
                          " lies at the point clicked: click on the curve itself.");
    }
  } else {
    // Whether the colour draws a curve at all: some level line across the
    // plot crosses it in a few line-wide runs.
    starts = FindStarts(lines, lowU, highU, settings.UseLines);
    if (starts.empty()) {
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

  // One step is a pixel along the frequency axis, so no curve inside the
  // image has more columns than its diagonal, whatever the map says.
  const int stepLimit = static_cast<int>(std::ceil(std::hypot(static_cast<double>(image.Width),
                                                              static_cast<double>(image.Height)))) +
                        2;
  Columns columns;
  columns.StepU = stepU;
  // The columns lie one step apart across the image, through the point
  // clicked when there is one, else half a step in from the image's side:
  // through the middle of its pixels, not between two.
  columns.FirstU = settings.Start
                       ? starts.front().U - std::ceil((starts.front().U - lowU) / stepU) * stepU
                       : lowU + stepU / 2;
  const int count =
      std::clamp(static_cast<int>(std::min(std::ceil(stepsAcross), 1e9)) + 2, 1, 2 * stepLimit);
  columns.Runs.resize(static_cast<std::size_t>(count));
  // A curve as pale as the paper's blends is told from the paper by its
  // colour alone.
  const bool paleCurve = DistanceSquared(settings.Color, {255, 255, 255}) < 120 * 120;
  std::vector<Run> own;
  std::vector<Run> under;
  std::vector<int> lengths;
  for (int column = 0; column < count; ++column) {
    const double u = columns.U(column);
    const auto [from, to] = lines.Extent(u);
    if (from > to)
      continue;
    lines.ColumnRuns(u, from, to, own, under, paleCurve);
    auto& candidates = columns.Runs[static_cast<std::size_t>(column)];
    for (const Run& run : own) {
      // A run over half the column is a filled area, not a line.
      if (run.Length() > (to - from) / 2)
        continue;
      candidates.push_back({run.Start, run.End, run.Weak ? Kind::OnLine : Kind::Own});
      if (!run.Weak && run.Length() < 12)
        lengths.push_back(run.Length());
    }
    // Another ink right beside the curve's is the blend at its edges, not a
    // curve over it.
    for (const Run& run : under) {
      const bool edge = std::any_of(own.begin(), own.end(), [&](const Run& o) {
        return run.Start <= o.End + 1 && run.End >= o.Start - 1;
      });
      if (!edge)
        candidates.push_back({run.Start, run.End, Kind::Under});
    }
  }
  if (!lengths.empty()) {
    const auto middle = lengths.begin() + static_cast<long>(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    columns.Width = *middle;
  }
  const double width = columns.Width;

  // Gaps up to a tenth of the chart's width are bridged (longer ones over
  // lettering, a legend or other ink); a longer stretch without the curve
  // is its end.
  const double longestGap = std::max(40.0, std::min(stepsAcross / 10, 1e9));
  // The best path through a run is the best one ending there from either
  // side; both searches enter a stretch beneath another ink from the curve's
  // own, with its heading.
  const Search forward = SearchPaths(lines, columns, +1, longestGap);
  const Search backward = SearchPaths(lines, columns, -1, longestGap);
  int column = -1;
  int chosen = -1;
  if (settings.Start) {
    // Through the run clicked.
    const Start& start = starts.front();
    column = static_cast<int>(std::lround((start.U - columns.FirstU) / stepU));
    if (column >= 0 && column < count) {
      const auto& candidates = columns.Runs[static_cast<std::size_t>(column)];
      double nearest = 1e300;
      for (int r = 0; r < static_cast<int>(candidates.size()); ++r) {
        const Candidate& run = candidates[static_cast<std::size_t>(r)];
        const double distance = std::max({0.0, run.Start - start.T, start.T - run.End});
        if (run.What != Kind::Under && distance <= width + 3 && distance < nearest) {
          nearest = distance;
          chosen = r;
        }
      }
    }
    if (chosen < 0) {
      throw DigitizeError("No pixel of the curve's colour " + Hex(settings.Color) +
                          " lies at the point clicked: click on the curve itself.");
    }
  } else {
    // Through the run of the curve's ink that the best path of all takes.
    double bestScore = -1e300;
    for (int c = 0; c < count; ++c) {
      const auto& candidates = columns.Runs[static_cast<std::size_t>(c)];
      for (int r = 0; r < static_cast<int>(candidates.size()); ++r) {
        if (candidates[static_cast<std::size_t>(r)].What != Kind::Own)
          continue;
        const auto a = static_cast<std::size_t>(forward.First[static_cast<std::size_t>(c)] + r);
        const auto b = static_cast<std::size_t>(backward.First[static_cast<std::size_t>(c)] + r);
        const double score = forward.States[a].Score + backward.States[b].Score - kOwnReward;
        if (score > bestScore) {
          bestScore = score;
          column = c;
          chosen = r;
        }
      }
    }
  }
  std::vector<Sample> best;
  if (chosen >= 0) {
    best = PathBack(forward, forward.First[static_cast<std::size_t>(column)] + chosen);
    std::reverse(best.begin(), best.end());
    const std::vector<Sample> after =
        PathBack(backward, backward.First[static_cast<std::size_t>(column)] + chosen);
    best.insert(best.end(), after.begin() + 1, after.end());
  }

  // A path's ends are the curve's own ink: not a line it ran along, nor
  // another ink, unless that ink carries it to the frame's side (a curve
  // hidden beneath another one where the two coincide).
  const auto trimEnd = [&](bool low) {
    bool trimmed = true;
    while (trimmed && !best.empty()) {
      trimmed = false;
      const Sample& end = low ? best.front() : best.back();
      const int beyond = end.Step + (low ? -6 : 6);
      const bool atSide = !lines.Inside(columns.U(beyond), end.T);
      if (end.Weak && (!end.Under || !atSide)) {
        if (low)
          best.erase(best.begin());
        else
          best.pop_back();
        trimmed = true;
      }
    }
    // A short piece beyond a long gap at the path's end is something else
    // of the ink the bridge reached (a tick mark, a letter), not the curve.
    while (best.size() >= 2) {
      if (low)
        std::reverse(best.begin(), best.end());
      std::size_t i = best.size() - 1;
      while (i > 0 && std::abs(best[i].Step - best[i - 1].Step) <= 3)
        --i;
      bool cut = false;
      if (i > 0) {
        // Columns where print may hide the curve count less, as bridged.
        const Sample& a = best[i - 1];
        const Sample& b = best[i];
        double gap = 0;
        const int step = b.Step > a.Step ? 1 : -1;
        for (int k = a.Step + step; k != b.Step; k += step) {
          const double t = a.T + (b.T - a.T) * (k - a.Step) / (b.Step - a.Step);
          gap += lines.Covered(columns.U(k), t) ? kHiddenGapLength : 1;
        }
        if (3.0 * static_cast<double>(best.size() - i) < gap) {
          best.resize(i);
          cut = true;
        }
      }
      if (low)
        std::reverse(best.begin(), best.end());
      if (!cut)
        break;
    }
  };
  trimEnd(true);
  trimEnd(false);
  trimEnd(true);
  // Where the path's own ink runs on into a line of another ink that keeps
  // to its heading (a curve drawn over it where the two coincide), the
  // curve goes on beneath that line, if it carries it to the frame's side
  // (through the curve's own last slivers where it slips under).
  for (const bool low : {true, false}) {
    if (best.size() < 2)
      break;
    const int direction = low ? -1 : 1;
    Sample at = low ? best.front() : best.back();
    const Sample& inward = low ? best[std::min<std::size_t>(8, best.size() - 1)]
                               : best[best.size() - 1 - std::min<std::size_t>(8, best.size() - 1)];
    double slope = (at.T - inward.T) / std::max(1, std::abs(at.Step - inward.Step));
    std::vector<Sample> beneath;
    for (int c = at.Step + direction; c >= 0 && c < count; c += direction) {
      const double predicted = at.T + slope;
      const Candidate* next = nullptr;
      for (const Candidate& run : columns.Runs[static_cast<std::size_t>(c)]) {
        const bool touching = run.Start <= at.End + 1 && run.End >= at.Start - 1;
        if (run.What != Kind::OnLine && touching && run.Length() <= 2 * width + 4 &&
            std::max({0.0, run.Start - predicted, predicted - run.End}) <= kUnderReach &&
            (next == nullptr ||
             std::abs(run.Centre() - predicted) < std::abs(next->Centre() - predicted)))
          next = &run;
      }
      if (next == nullptr)
        break;
      slope = (1 - kFollow) * slope + kFollow * (next->Centre() - at.T);
      const bool under = next->What == Kind::Under;
      at = {c, next->Centre(), next->Start, next->End, under, under};
      beneath.push_back(at);
    }
    // The line beneath must go on about as the curve came in (the two
    // merge), measured clear of the curve's last slivers: one that crosses
    // the curve's end steeply is another curve.
    const auto heading = [](const std::vector<Sample>& samples, std::size_t from, std::size_t to) {
      return (samples[to].T - samples[from].T) / std::abs(samples[to].Step - samples[from].Step);
    };
    const std::size_t n = best.size();
    if (beneath.size() < 2 * kHeadingSpan || n < 3 * kHeadingSpan)
      continue;
    const double came = low ? heading(best, 2 * kHeadingSpan, kHeadingSpan)
                            : heading(best, n - 1 - 2 * kHeadingSpan, n - 1 - kHeadingSpan);
    const double goes = heading(beneath, kHeadingSpan / 2, 2 * kHeadingSpan - 1);
    if (std::abs(goes - came) > kMostTurnBeneath ||
        lines.Inside(columns.U(at.Step + 6 * direction), at.T))
      continue;
    if (low)
      best.insert(best.begin(), beneath.rbegin(), beneath.rend());
    else
      best.insert(best.end(), beneath.begin(), beneath.end());
  }

  // A line's round cap reaches past where the curve ends by half its width
  // in runs thinner than the line: the curve ends where the line is whole.
  for (const bool low : {true, false}) {
    for (int k = 0; k < static_cast<int>(width / 2 + 0.5) && best.size() > 2; ++k) {
      const Sample& end = low ? best.front() : best.back();
      if (end.Weak || end.End - end.Start + 1 >= 0.75 * width)
        break;
      if (low)
        best.erase(best.begin());
      else
        best.pop_back();
    }
  }
  if (best.empty()) {
    throw DigitizeError("The curve's colour " + Hex(settings.Color) +
                        " occurs only in specks and hairlines, not as a curve: check the "
                        "colour or raise the tolerance.");
  }

  // A run much wider than the line, between two of the line's width, is the
  // curve merged with something of its ink (a crossing curve, a grid line):
  // its centre is pulled aside, so the level between the two, kept within
  // the run, is the curve's. Runs longer still are a steep flank, which
  // their centres follow.
  const double wide = 1.5 * width + 2;
  for (std::size_t i = 0; i < best.size();) {
    if (best[i].End - best[i].Start + 1 <= wide) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < best.size() && best[j].End - best[j].Start + 1 > wide)
      ++j;
    if (i > 0 && j < best.size()) {
      const Sample& a = best[i - 1];
      const Sample& b = best[j];
      const double slope = (b.T - a.T) / (b.Step - a.Step);
      const double longest = std::max(4 * width, 12.0) + 2 * std::abs(slope);
      const double half = width / 2;
      for (std::size_t k = i; k < j; ++k) {
        Sample& s = best[k];
        if (s.End - s.Start + 1 <= longest)
          s.T = std::clamp(a.T + slope * (s.Step - a.Step), s.Start + half, s.End - half);
      }
    }
    i = j;
  }
  KeepExtremes(width, best);

  const double bestU = columns.FirstU;
  TracedPath path;
  std::vector<TracePoint>& trace = path.Points;
  trace.reserve(best.size());
  for (const Sample& sample : best) {
    path.Beneath += sample.Under ? 1 : 0;
    const double u = bestU + sample.Step * stepU;
    // The level lines are straight and evenly sampled, as an affine map
    // has them; a projective one (a photo's keystone) bends the frame's
    // scale across the page. The value is the calibration's at the pixel the
    // curve was found at, which is exact for either.
    const PixelPoint pixel = lines.At(u, sample.T);
    const ChartValue value = calibration.ValueAt(pixel);
    trace.push_back({pixel.X, pixel.Y, std::pow(10.0, value.U), value.V});
  }
  // Which can put neighbours a fraction of a step out of order.
  std::stable_sort(trace.begin(), trace.end(), [](const TracePoint& a, const TracePoint& b) {
    return a.Frequency < b.Frequency;
  });
  return path;
}

std::vector<TracePoint> TraceCurve(const ChartScan& scan, const AxisCalibration& calibration,
                                   const TraceSettings& settings) {
  return TracePath(scan, calibration, settings).Points;
}

}  // namespace trimscribe
