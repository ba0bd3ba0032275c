// The tracer: the walk along the curve from its start in both directions.
#include "digitize/tracer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    area_ = settings.Area ? settings.Area->Bounds()
                          : PixelRect{0, 0, image.Width - 1, image.Height - 1};
    area_.Left = std::max(area_.Left, 0);
    area_.Top = std::max(area_.Top, 0);
    area_.Right = std::min(area_.Right, image.Width - 1);
    area_.Bottom = std::min(area_.Bottom, image.Height - 1);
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

 private:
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
};

struct Sample {
  int Step = 0;   // steps of one pixel along the frequency axis from the start
  double T = 0;   // sample along the level line
  int Start = 0;  // the run the sample was taken from
  int End = 0;
  bool Weak = false;
};

struct Start {
  double U = 0;
  double T = 0;
  double Width = 0;
  std::size_t Runs = 0;  // on its level line
  double Middle = 0;     // how far its line is from the middle
  bool Thin = false;     // a single pixel
};

// Where to begin without a click: curve-like runs on level lines across the
// plot, those on lines that cross the colour once and lie nearest the middle
// first.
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
        if (run.Weak || run.Length() < shortest || run.Length() > longest)
          continue;
        // A run that clips the window may go on beyond it; judge what is seen.
        const double distance = std::max({0.0, run.Start - predicted, predicted - run.End}) +
                                std::abs(run.Centre() - predicted) * 1e-3;
        if (distance <= nearest) {
          nearest = distance;
          chosen = &run;
        }
      }
      // A stretch of the curve that lies on a long straight line (it is flat
      // there, or runs along a grid line) is followed where it goes on as
      // headed; the walk keeps it only if the curve is found again after it.
      if (chosen == nullptr && std::abs(slope) < 0.5) {
        for (const Run& run : runs) {
          if (run.Weak && run.Length() <= longest &&
              std::max({0.0, run.Start - predicted, predicted - run.End}) <= 1.5)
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
      found.push_back({step, std::clamp(predicted, chosen->Start + half, chosen->End - half),
                       chosen->Start, chosen->End, chosen->Weak});
      continue;
    }
    if (!chosen->Weak)
      width = 0.9 * width + 0.1 * chosen->Length();
    found.push_back({step, chosen->Centre(), chosen->Start, chosen->End, chosen->Weak});
    recent.push_back(found.back());
    constexpr std::size_t kHeading = 8;
    if (recent.size() > kHeading)
      recent.erase(recent.begin());
  }
  while (!found.empty() && found.back().Weak)
    found.pop_back();
  // A short piece beyond a long gap at the walk's end is something else of
  // the ink the bridging reached (a tick mark, a letter), not the curve.
  while (found.size() >= 2) {
    std::size_t i = found.size() - 1;
    while (i > 0 && std::abs(found[i].Step - found[i - 1].Step) <= 3)
      --i;
    if (i == 0)
      break;
    const int gap = std::abs(found[i].Step - found[i - 1].Step);
    if (3 * (found.size() - i) >= static_cast<std::size_t>(gap))
      break;
    found.resize(i);
  }
}

// Steep flanks (a notch, a sharp peak) make runs too long for the walk,
// which steps over them. Between two samples with columns missing, follow
// the ink column by column through runs that touch the previous one; where
// such a path joins both samples it is the curve, and each column's run
// gives its level.
void FollowFlanks(const LevelLines& lines, double startU, double stepU, int longestGap,
                  double width, std::vector<Sample>& samples) {
  const auto isLong = [width](int start, int end) { return end - start + 1 > 1.5 * width + 2; };
  std::vector<Sample> filled;
  std::vector<Sample> path;
  std::vector<Run> runs;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i > 0) {
      const Sample& a = samples[i - 1];
      const Sample& b = samples[i];
      path.clear();
      if (b.Step - a.Step > 1 && b.Step - a.Step <= longestGap) {
        int lastStart = a.Start;
        int lastEnd = a.End;
        bool joined = true;
        for (int step = a.Step + 1; step < b.Step && joined; ++step) {
          const double u = startU + step * stepU;
          const auto [from, to] = lines.Extent(u);
          lines.Runs(u, from, to, runs, true);
          const Run* next = nullptr;
          for (const Run& run : runs) {
            if (run.Weak || run.End < lastStart - 1 || run.Start > lastEnd + 1 ||
                run.Length() > (to - from) / 2)
              continue;
            if (next == nullptr || run.Length() > next->Length())
              next = &run;
          }
          joined = next != nullptr;
          if (joined) {
            path.push_back({step, next->Centre(), next->Start, next->End, false});
            lastStart = next->Start;
            lastEnd = next->End;
          }
        }
        // A gap the path crosses with runs of the line's width only is a
        // crossing or a label, which the straight bridge reads better.
        const bool flank = std::any_of(path.begin(), path.end(),
                                       [&](const Sample& s) { return isLong(s.Start, s.End); });
        if (!joined || !flank || b.End < lastStart - 1 || b.Start > lastEnd + 1)
          path.clear();
      }
      filled.insert(filled.end(), path.begin(), path.end());
    }
    filled.push_back(samples[i]);
  }
  samples = std::move(filled);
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

std::vector<TracePoint> TraceCurve(const ChartScan& scan, const AxisCalibration& calibration,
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

  // Gaps up to a tenth of the chart's width are bridged; a longer stretch
  // without the curve is its end.
  const int longestGap = std::max(40, static_cast<int>(std::min(stepsAcross / 10, 1e9)));
  // One step is a pixel along the frequency axis, so no walk inside the
  // image is longer than its diagonal, whatever the map says.
  const int stepLimit = static_cast<int>(std::ceil(std::hypot(static_cast<double>(image.Width),
                                                              static_cast<double>(image.Height)))) +
                        2;
  // From several starts when none is given, the longest curve: a start on a
  // letter or a legend's sample line walks only a short way. A start on a
  // curve already walked adds nothing and is skipped.
  constexpr std::size_t kMostStarts = 8;
  std::vector<Sample> best;
  double bestU = 0;
  double bestSpan = -1;
  std::size_t tried = 0;
  for (const Start& start : starts) {
    if (tried == kMostStarts)
      break;
    if (bestSpan >= 0) {
      const int step = static_cast<int>(std::lround((start.U - bestU) / stepU));
      const bool walked = std::any_of(best.begin(), best.end(), [&](const Sample& s) {
        return std::abs(s.Step - step) <= 1 && std::abs(s.T - start.T) <= start.Width + 3;
      });
      if (walked)
        continue;
    }
    ++tried;
    std::vector<Sample> below;
    std::vector<Sample> above;
    Walk(lines, start, stepU, -1, longestGap, stepLimit, below);
    Walk(lines, start, stepU, +1, longestGap, stepLimit, above);
    std::vector<Sample> samples(below.rbegin(), below.rend());
    samples.push_back({0, start.T, static_cast<int>(std::floor(start.T - start.Width / 2)),
                       static_cast<int>(std::ceil(start.T + start.Width / 2)), false});
    samples.insert(samples.end(), above.begin(), above.end());
    const double span = samples.back().Step - samples.front().Step;
    if (span > bestSpan) {
      bestSpan = span;
      best = std::move(samples);
      bestU = start.U;
    }
  }

  double width = 0;
  std::size_t counted = 0;
  for (const Sample& sample : best) {
    const int length = sample.End - sample.Start + 1;
    if (length < 12) {
      width += length;
      ++counted;
    }
  }
  width = counted > 0 ? width / static_cast<double>(counted) : 3;
  FollowFlanks(lines, bestU, stepU, longestGap, width, best);
  KeepExtremes(width, best);

  std::vector<TracePoint> trace;
  trace.reserve(best.size());
  for (const Sample& sample : best) {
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
  return trace;
}

}  // namespace trimscribe
