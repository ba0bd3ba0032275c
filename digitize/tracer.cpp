// The tracer: the walk along the curve from its start in both directions.
#include "digitize/tracer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "digitize/digitize_error.h"

namespace trimscribe {

namespace {

std::string Hex(Rgb colour) {
  return "#" + HexColor(colour);
}

std::string ToleranceText(double tolerance) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", tolerance);
  return text;
}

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
          std::vector<Sample>& found) {
  std::vector<Run> runs;
  std::vector<Sample> recent{{0, start.T}};
  double width = start.Width;
  int missed = 0;
  for (int step = direction;; step += direction) {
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
  const int longestGap = std::max(40, static_cast<int>(stepsAcross / 10));
  std::vector<Sample> below;
  std::vector<Sample> above;
  Walk(lines, *start, stepU, -1, longestGap, below);
  Walk(lines, *start, stepU, +1, longestGap, above);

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
