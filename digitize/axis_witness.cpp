// Patterns are found by hypothesis and vote: every pair of neighbouring lines,
// taken as every pair of places the pattern can hold, proposes a spacing and
// an origin; the proposal that explains most lines wins and is then refined by
// least squares over the lines it explains.
#include "digitize/axis_witness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace trimscribe {

namespace {

// A log decade shorter than this can hold no readable minor lines.
constexpr double kLeastDecade = 20;
// Lines closer than this are one line drawn thick, not an even pattern.
constexpr double kLeastSpacing = 4;
// Places a pattern holds must lie further apart than the tolerance by this
// much, or any lines at all would seem to lie on it: a decade's nine places
// then cover under a third of it, an even pattern's a quarter.
constexpr double kLeastDecadeTolerances = 60;
constexpr double kLeastSpacingTolerances = 8;
// A pattern must explain this share of the lines along its side.
constexpr double kExplainedShare = 2.0 / 3;
constexpr std::size_t kLeastLines = 4;

struct Placed {
  double Place = 0;  // k + log10 m, or k
  int Mantissa = 0;  // 1…9 (logarithmic)
  double Miss = 0;   // pixels
};

// Where a line falls on a logarithmic pattern: the nearest place it can hold.
Placed PlaceOnLog(double position, double origin, double spacing) {
  const double u = (position - origin) / spacing;
  const double decade = std::floor(u);
  const double m = std::pow(10.0, u - decade);
  Placed best{0, 0, INFINITY};
  for (const double candidate : {std::floor(m), std::ceil(m)}) {
    if (candidate < 1 || candidate > 10)
      continue;
    const double place = decade + std::log10(candidate);
    const double miss = std::abs(origin + spacing * place - position);
    if (miss < best.Miss) {
      const int mantissa = candidate == 10 ? 1 : static_cast<int>(candidate);
      best = {place, mantissa, miss};
    }
  }
  return best;
}

Placed PlaceOnEven(double position, double origin, double spacing) {
  const double k = std::nearbyint((position - origin) / spacing);
  return {k, 0, std::abs(origin + spacing * k - position)};
}

// How well a proposal explains the lines: how many it explains, then how
// closely.
template <typename Place>
LinePattern Score(const std::vector<double>& lines, double origin, double spacing, double tolerance,
                  Place place, std::vector<Placed>* placed) {
  LinePattern pattern;
  pattern.Origin = origin;
  pattern.Spacing = spacing;
  std::set<int> mantissas;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Placed at = place(lines[i], origin, spacing);
    if (at.Miss > tolerance)
      continue;
    pattern.Explained.push_back(i);
    mantissas.insert(at.Mantissa);
    pattern.WorstPixels = std::max(pattern.WorstPixels, at.Miss);
    if (placed)
      placed->push_back(at);
  }
  pattern.Mantissas = static_cast<int>(mantissas.size());
  return pattern;
}

// Least squares of position on place over the explained lines.
template <typename Place>
LinePattern Refine(const std::vector<double>& lines, LinePattern pattern, double tolerance,
                   Place place) {
  for (int round = 0; round < 3; ++round) {
    std::vector<Placed> placed;
    const LinePattern scored =
        Score(lines, pattern.Origin, pattern.Spacing, tolerance, place, &placed);
    if (scored.Explained.size() < 2)
      return pattern;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const double x = placed[i].Place, y = lines[scored.Explained[i]];
      n += 1;
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    const double spread = n * sxx - sx * sx;
    if (spread <= 0)
      return scored;
    const double spacing = (n * sxy - sx * sy) / spread;
    const double origin = (sy - spacing * sx) / n;
    pattern = Score(lines, origin, spacing, tolerance, place, nullptr);
    pattern.Shape = scored.Shape;
  }
  return pattern;
}

bool Better(const LinePattern& a, const LinePattern& b) {
  if (a.Explained.size() != b.Explained.size())
    return a.Explained.size() > b.Explained.size();
  return a.WorstPixels < b.WorstPixels;
}

bool ExplainsEnough(const LinePattern& pattern, std::size_t lines) {
  return pattern.Explained.size() >= kLeastLines &&
         static_cast<double>(pattern.Explained.size()) >= kExplainedShare * lines;
}

// The nice step nearest a step per grid line: 1, 1.5, 2, 2.5, 3, 4, 4.5, 5,
// 6, 7.5 or 9 times a power of ten (the last for degrees: 15°, 30°, 45°, 90°).
double NiceStep(double step) {
  if (!(std::abs(step) > 0))
    return step;
  const double power = std::pow(10.0, std::floor(std::log10(std::abs(step))));
  double best = power, bestMiss = INFINITY;
  for (const double m : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 4.5, 5.0, 6.0, 7.5, 9.0, 10.0}) {
    const double miss = std::abs(std::abs(step) - m * power);
    if (miss < bestMiss) {
      bestMiss = miss;
      best = m * power;
    }
  }
  return step < 0 ? -best : best;
}

// "20,000", "2.5", "−6", "+4": a value as a label would print it, to four
// significant digits.
std::string ValueText(double value, bool sign) {
  char text[64];
  const double size = std::abs(value);
  const double unit = size > 0 ? std::pow(10.0, std::floor(std::log10(size)) - 3) : 1;
  const double rounded = std::nearbyint(size / unit) * unit;
  std::string digits;
  if (rounded >= 1 && rounded == std::floor(rounded)) {
    // Grouped by building a new string: GCC 12's optimiser takes an insert
    // in place for an overlapping copy.
    const int length = std::snprintf(text, sizeof text, "%.0f", rounded);
    for (int i = 0; i < length; ++i) {
      if (length > 4 && i > 0 && (length - i) % 3 == 0)
        digits += ',';
      digits += text[i];
    }
  } else {
    std::snprintf(text, sizeof text, "%.4g", rounded);
    digits = text;
  }
  if (value < 0 && rounded != 0)
    return "\u2212" + digits;
  if (sign && value > 0 && rounded != 0)
    return "+" + digits;
  return digits;
}

}  // namespace

std::optional<ScaleFit> FitScale(const std::vector<ScalePair>& pairs, double tolerance, int sign) {
  std::optional<ScaleFit> best;
  bool tied = false;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    for (std::size_t j = i + 1; j < pairs.size(); ++j) {
      const double dp = pairs[j].Position - pairs[i].Position;
      const double dv = pairs[j].Value - pairs[i].Value;
      if (std::abs(dp) < 1 || dv == 0)
        continue;
      const double slope = dv / dp;
      if (sign != 0 && (slope > 0) != (sign > 0))
        continue;
      const double offset = pairs[i].Value - slope * pairs[i].Position;
      std::vector<std::size_t> agreeing;
      for (std::size_t k = 0; k < pairs.size(); ++k)
        if (std::abs(pairs[k].Position - (pairs[k].Value - offset) / slope) <= tolerance)
          agreeing.push_back(k);
      if (!best || agreeing.size() > best->Agreeing.size()) {
        best = ScaleFit{slope, offset, agreeing, 0};
        tied = false;
      } else if (agreeing.size() == best->Agreeing.size() && agreeing != best->Agreeing) {
        tied = true;
      }
    }
  }
  if (!best || best->Agreeing.size() < 2 || tied)
    return std::nullopt;
  // Least squares of position on value over the agreeing pairs: the
  // positions carry the error, the values are exact.
  double n = 0, sv = 0, sp = 0, svv = 0, svp = 0;
  for (const std::size_t k : best->Agreeing) {
    const ScalePair& pair = pairs[k];
    n += 1;
    sv += pair.Value;
    sp += pair.Position;
    svv += pair.Value * pair.Value;
    svp += pair.Value * pair.Position;
  }
  const double a = (n * svp - sv * sp) / (n * svv - sv * sv);
  const double b = (sp - a * sv) / n;
  best->Slope = 1 / a;
  best->Offset = -b / a;
  for (const std::size_t k : best->Agreeing)
    best->WorstPixels =
        std::max(best->WorstPixels, std::abs(pairs[k].Position - (a * pairs[k].Value + b)));
  return best;
}

namespace {

// The even spacing that explains most of the lines. With `refineEach`
// every proposal is refined before they are compared: one gap measured a
// little off reaches only a few lines, and a narrow gap (a curve's crossing
// beside a grid line) can seem to explain as many by chance. Without it, only
// the best proposal is: the plainer search, enough to tell whether lines
// that fit a log decade are evenly spaced instead.
std::optional<LinePattern> EvenPattern(const std::vector<double>& lines, double tolerance,
                                       bool refineEach) {
  if (lines.size() < kLeastLines)
    return std::nullopt;
  std::optional<LinePattern> best;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const double spacing = lines[i + 1] - lines[i];
    if (spacing < std::max(kLeastSpacing, kLeastSpacingTolerances * tolerance))
      continue;
    LinePattern scored = Score(lines, lines[i], spacing, tolerance, PlaceOnEven, nullptr);
    if (refineEach)
      scored = Refine(lines, std::move(scored), tolerance, PlaceOnEven);
    if (scored.Spacing < std::max(kLeastSpacing, kLeastSpacingTolerances * tolerance))
      continue;
    // Equally many explained by a coarser spacing: the coarser is the grid.
    if (!best || Better(scored, *best) ||
        (scored.Explained.size() == best->Explained.size() &&
         scored.Spacing > best->Spacing + tolerance))
      best = std::move(scored);
  }
  if (!best)
    return std::nullopt;
  LinePattern refined = refineEach ? *best : Refine(lines, *best, tolerance, PlaceOnEven);
  refined.Shape = LinePattern::Kind::Even;
  refined.Origin +=
      refined.Spacing * std::floor((lines.front() - refined.Origin) / refined.Spacing + 0.5);
  if (!ExplainsEnough(refined, lines.size()))
    return std::nullopt;
  return refined;
}

}  // namespace

std::optional<LinePattern> FindLogPattern(const std::vector<double>& lines, double tolerance) {
  if (lines.size() < kLeastLines)
    return std::nullopt;
  std::optional<LinePattern> best;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    for (std::size_t j = i + 1; j < lines.size() && j <= i + 3; ++j) {
      const double gap = lines[j] - lines[i];
      for (int mi = 1; mi <= 9; ++mi) {
        for (int mj = mi + 1; mj <= std::min(10, mi + static_cast<int>(j - i) + 1); ++mj) {
          const double spacing = gap / std::log10(static_cast<double>(mj) / mi);
          if (spacing < std::max(kLeastDecade, kLeastDecadeTolerances * tolerance))
            continue;
          const double origin = lines[i] - spacing * std::log10(mi);
          LinePattern scored = Score(lines, origin, spacing, tolerance, PlaceOnLog, nullptr);
          if (!best || Better(scored, *best))
            best = std::move(scored);
        }
      }
    }
  }
  if (!best)
    return std::nullopt;
  LinePattern refined = Refine(lines, *best, tolerance, PlaceOnLog);
  refined.Shape = LinePattern::Kind::Logarithmic;
  // A decade line's place, nearest the first line.
  refined.Origin +=
      refined.Spacing * std::floor((lines.front() - refined.Origin) / refined.Spacing);
  if (!ExplainsEnough(refined, lines.size()) || refined.Mantissas < 3)
    return std::nullopt;
  // Evenly spaced lines fit 1, 2, 4, 8 of a decade as well: a pattern the
  // even spacing explains nearly as well is no witness of decades.
  if (const auto even = EvenPattern(lines, tolerance, false);
      even && even->Explained.size() + 1 >= refined.Explained.size())
    return std::nullopt;
  return refined;
}

std::optional<LinePattern> FindEvenPattern(const std::vector<double>& lines, double tolerance) {
  return EvenPattern(lines, tolerance, true);
}

std::string LabelRangeText(const AxisTestimony& axis, const ScaleFit& fit) {
  double low = INFINITY, high = -INFINITY;
  for (const std::size_t k : fit.Agreeing) {
    low = std::min(low, axis.Pairs[k].Value);
    high = std::max(high, axis.Pairs[k].Value);
  }
  if (axis.Scale == AxisScale::Logarithmic)
    return ValueText(std::pow(10.0, low), false) + "\u2013" +
           ValueText(std::pow(10.0, high), false) + " " + axis.Unit;
  const std::string unit = axis.Unit == "\u00B0" ? axis.Unit : " " + axis.Unit;
  return ValueText(low, true) + " to " + ValueText(high, true) + unit;
}

AxisVerdict WeighAxis(const AxisTestimony& axis) {
  AxisVerdict verdict;
  const bool log = axis.Scale == AxisScale::Logarithmic;
  if (!axis.Fit) {
    verdict.Refusal = "the " + axis.Name + " axis has fewer than two labels that agree on one " +
                      (log ? "logarithmic" : "linear") + " scale.";
    return verdict;
  }
  const ScaleFit& fit = *axis.Fit;
  const std::string fits = "the " + axis.Name + " labels fit " + LabelRangeText(axis, fit);
  verdict.Slope = fit.Slope;
  verdict.Offset = fit.Offset;
  verdict.Pattern = log ? FindLogPattern(axis.Lines, axis.Tolerance)
                        : FindEvenPattern(axis.Lines, axis.Tolerance);

  if (!verdict.Pattern) {
    verdict.Witnesses = "labels alone (no grid pattern)";
    if (fit.Agreeing.size() < 3) {
      verdict.Refusal = "the " + axis.Name + " axis has only " +
                        std::to_string(fit.Agreeing.size()) +
                        " labels that agree and no grid pattern to confirm them.";
    } else if (fit.WorstPixels > axis.Tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "%.1f", fit.WorstPixels);
      verdict.Refusal = fits + " only within " + text + " px and no grid pattern confirms them.";
    } else if (!axis.LeftOver.empty()) {
      verdict.Refusal = fits + " but " + std::to_string(axis.LeftOver.size()) +
                        (axis.LeftOver.size() == 1 ? " label" : " labels") + " beside them do" +
                        (axis.LeftOver.size() == 1 ? "es" : "") + " not (\"" +
                        axis.LeftOver.front() + "\") and no grid pattern settles it.";
    } else {
      verdict.Agreed = true;
    }
    return verdict;
  }

  // The lines' own scale, placed by the labels: the lines fix how long a
  // decade (or a grid step) is, but not which decade (1, 2, 5 lines look
  // alike shifted by log10 2) or which level a line is.
  const LinePattern& pattern = *verdict.Pattern;
  double slope = 0;
  if (log) {
    verdict.Witnesses = "labels and the grid's decades";
    slope = 1 / pattern.Spacing;
  } else {
    verdict.Witnesses = "labels and the even grid";
    slope = NiceStep(fit.Slope * pattern.Spacing) / pattern.Spacing;
  }
  double offset = 0;
  // With two labels only, each is taken at the line of the pattern its
  // tick is on, which the fit over all the lines places more closely than
  // the one tick; with more, their own ticks average out.
  for (const std::size_t k : fit.Agreeing) {
    double position = axis.Pairs[k].Position;
    if (log && fit.Agreeing.size() < 3)
      position = pattern.Origin +
                 pattern.Spacing * PlaceOnLog(position, pattern.Origin, pattern.Spacing).Place;
    else if (!log)
      position = pattern.Origin +
                 pattern.Spacing * std::nearbyint((position - pattern.Origin) / pattern.Spacing);
    offset += axis.Pairs[k].Value - slope * position;
  }
  offset /= static_cast<double>(fit.Agreeing.size());
  bool agreed = true;
  double worst = 0;
  int worstEnd = 0;
  for (int end = 0; end < 2; ++end) {
    const double value = fit.Slope * axis.Ends[end] + fit.Offset;
    const double apart = std::abs((value - offset) / slope - axis.Ends[end]);
    verdict.Disagreement[end] = apart;
    if (apart > worst) {
      worst = apart;
      worstEnd = end;
    }
    agreed = agreed && apart <= axis.Tolerance;
  }
  // The frame's own line at an end, where it lies near a line of the
  // pattern, must lie on it: the frame and the grid are then measured apart,
  // and the scan's lines do not hold together.
  for (int end = 0; end < 2 && agreed; ++end) {
    const double at = axis.Ends[end];
    const double miss = log ? PlaceOnLog(at, pattern.Origin, pattern.Spacing).Miss
                            : PlaceOnEven(at, pattern.Origin, pattern.Spacing).Miss;
    if (miss > axis.Tolerance && miss <= 3 * axis.Tolerance) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the %s grid lines do not meet the frame where its own line is (%.1f px off "
                    "at the frame's %s): the lines found do not hold together.",
                    axis.Name.c_str(), miss,
                    axis.Vertical ? (end == 0 ? "top" : "bottom") : (end == 0 ? "left" : "right"));
      verdict.Refusal = text;
      return verdict;
    }
  }
  if (!agreed) {
    char text[96];
    std::snprintf(text, sizeof text, " (%.1f px apart at the frame's ", worst);
    const char* end =
        axis.Vertical ? (worstEnd == 0 ? "top" : "bottom") : (worstEnd == 0 ? "left" : "right");
    verdict.Refusal = fits + " but the grid lines' " + (log ? "decades" : "spacing") + " do" +
                      (log ? "" : "es") + " not" + text + end + ").";
    return verdict;
  }
  verdict.Agreed = true;
  verdict.Slope = slope;
  verdict.Offset = offset;
  return verdict;
}

}  // namespace trimscribe
