// Whole-curve operations: phase unwrapping, levels between points, laying
// file points on the grid, comparison and difference, normalising, smoothing.
#include "model/curve_tools.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "model/grid.h"

namespace trimscribe {

bool UnwrapPhases(std::span<double> phases, long double halfTurn) {
  const long double turn = 2 * halfTurn;
  long double offset = 0;  // whole turns added so far
  bool wrapped = false;
  // Steps are taken between the input's own neighbours, before any turn was
  // added.
  double previous = phases.empty() ? 0.0 : phases[0];
  for (std::size_t i = 1; i < phases.size(); ++i) {
    const double original = phases[i];
    const long double step = static_cast<long double>(original) - previous;
    previous = original;
    if (std::fabs(step) > halfTurn) {
      // Rounds to whole turns, so one step can undo several. In degrees, 170 to -170 is a step of
      // -340, which rounds to -1 turn; the offset becomes +360 and the phase 190.
      offset -= turn * std::nearbyint(step / turn);
      wrapped = true;
    }
    // Skipped at offset 0 so that phases before the first wrap keep their exact bits.
    if (offset != 0)
      phases[i] = static_cast<double>(original + offset);
  }
  return wrapped;
}

double WrapPhase(double phase, long double halfTurn) {
  if (phase > -halfTurn && phase <= halfTurn)
    return phase;
  const long double turn = 2 * halfTurn;
  // Shifts the range to start at 0, takes the remainder and shifts back: 190 degrees gives 370,
  // then 10, then -170.
  long double shifted = std::fmod(static_cast<long double>(phase) + halfTurn, turn);
  // fmod keeps the sign of its first argument, so -190 leaves -10 and needs a turn added to end at
  // 170. Zero is lifted too, which sends -180 to +180, the end that belongs to the range.
  if (shifted <= 0)
    shifted += turn;
  return static_cast<double>(shifted - halfTurn);
}

double LevelAt(std::span<const LevelPoint> points, double f) {
  const LevelPoint& first = points.front();
  const LevelPoint& last = points.back();
  // The two end tests also answer a curve of a single point, and they guarantee that the search
  // below finds a point with a predecessor.
  if (f <= first.Frequency)
    return first.Level;
  if (f >= last.Frequency)
    return last.Level;
  // The first point above f; its predecessor is at or below f.
  const auto high = std::upper_bound(points.begin(), points.end(), f,
                                     [](double g, const LevelPoint& p) { return g < p.Frequency; });
  const LevelPoint& low = *(high - 1);
  // Returns the stored level without passing it through the line's arithmetic, which could round
  // it. NormalisePoints relies on this to reach exactly 0 dB at a point. Among points of equal
  // frequency, the last one counts.
  if (low.Frequency == f)
    return low.Level;
  return LnLine{LnSlope(low.Frequency, low.Level, high->Frequency, high->Level), low.Frequency,
                low.Level}
      .At(f);
}

double NormalisePoints(std::span<LevelPoint> points, double f) {
  // Read before the loop, since the subtraction changes the very points it is read from.
  const double level = LevelAt(points, f);
  for (LevelPoint& point : points)
    point.Level -= level;
  return level;
}

double NormaliseGrid(CorrectionGraph& graph, ConnectionList& list, std::int32_t sampleRate,
                     double f) {
  const int end = EndMarker(graph, sampleRate);
  // The phase is filled with 0 because only levels are shifted; the graph's phases are not
  // touched.
  std::vector<LevelPoint> curve;
  curve.reserve(static_cast<std::size_t>(end));
  for (int slot = 0; slot < end; ++slot)
    curve.push_back({graph[slot].Frequency, DbFromMagnitude(graph[slot].Magnitude), 0.0});
  // LevelAt reads the first and last point, so an empty curve has to leave before it is called.
  if (curve.empty())
    return 0;
  const double level = NormalisePoints(curve, f);
  for (int slot = 0; slot < end; ++slot)
    graph[slot].Magnitude = MagnitudeFromDb(curve[static_cast<std::size_t>(slot)].Level);
  // The connection points move by the same number of dB as the grid. Otherwise the next
  // interpolation between them would bring the old level back.
  for (int index = 1; index <= list.Count; ++index) {
    GraphPoint& point = list[index];
    point.Magnitude = MagnitudeFromDb(DbFromMagnitude(point.Magnitude) - level);
  }
  return level;
}

GridValues GridValuesOf(std::span<const GraphPoint> points) {
  GridValues values;
  for (const GraphPoint& point : points) {
    values.Frequency.push_back(point.Frequency);
    values.Level.push_back(DbFromMagnitude(point.Magnitude));
    values.Phase.push_back(point.Phase);
  }
  UnwrapPhases(values.Phase, kHalfTurnRadians);
  return values;
}

// The way back from GridValuesOf: dB to linear factor, and phase into half a turn either side. A
// phase that had been unwrapped may differ in its last bits after the round trip.
std::vector<GraphPoint> GraphPointsOf(const GridValues& values) {
  std::vector<GraphPoint> points;
  for (std::size_t k = 0; k < values.Frequency.size(); ++k) {
    points.push_back({values.Frequency[k], MagnitudeFromDb(values.Level[k]),
                      WrapPhase(values.Phase[k], kHalfTurnRadians)});
  }
  return points;
}

LaidCurve LayUnwrapped(std::span<const LevelPoint> points, std::int32_t sampleRate, bool invert) {
  // Works on a copy, as the caller's points are read-only; the phases go into an array of their
  // own because UnwrapPhases needs them side by side.
  std::vector<LevelPoint> unwrapped(points.begin(), points.end());
  std::vector<double> phases;
  phases.reserve(points.size());
  for (const LevelPoint& point : points)
    phases.push_back(point.Phase);
  const bool wrapped = UnwrapPhases(phases, kHalfTurnDegrees);
  for (std::size_t k = 0; k < unwrapped.size(); ++k)
    unwrapped[k].Phase = phases[k];
  return {CurveOnGrid(unwrapped, sampleRate, invert), wrapped};
}

std::vector<GraphPoint> LayOnGrid(std::span<const LevelPoint> points, std::int32_t sampleRate,
                                  bool invert) {
  LaidCurve laid = LayUnwrapped(points, sampleRate, invert);
  // Phases beyond half a turn that came without a wrap stay: 150 then 200 degrees is a step of 50,
  // so 200 is kept. 170 then -170 is laid out as 170 to 190 and wrapped back here.
  if (laid.Wrapped) {
    for (GraphPoint& point : laid.Points)
      point.Phase = WrapPhase(point.Phase, kHalfTurnRadians);
  }
  // A member of a local is not moved implicitly on return; without std::move the vector would be
  // copied.
  return std::move(laid.Points);
}

GridValues GridValuesOnGrid(std::span<const LevelPoint> points, std::int32_t sampleRate) {
  return GridValuesOf(LayUnwrapped(points, sampleRate, false).Points);
}

GridValues DeriveByComparison(std::span<const LevelPoint> reference,
                              std::span<const LevelPoint> test,
                              std::span<const LevelPoint> calibration, std::int32_t sampleRate) {
  const GridValues referenceValues = GridValuesOnGrid(reference, sampleRate);
  const GridValues calibrationValues = GridValuesOnGrid(calibration, sampleRate);
  GridValues result = GridValuesOnGrid(test, sampleRate);
  // All three curves are laid at one sample rate, so index k means the same frequency in each. For
  // example, test -3 dB, reference -1 dB and calibration 0.5 dB give -1.5 dB. The phase may leave
  // the half turn range here; GraphPointsOf wraps it.
  for (std::size_t k = 0; k < result.Level.size(); ++k) {
    result.Level[k] = result.Level[k] - referenceValues.Level[k] + calibrationValues.Level[k];
    result.Phase[k] = result.Phase[k] - referenceValues.Phase[k] + calibrationValues.Phase[k];
  }
  return result;
}

double NormaliseValues(GridValues& values, double f) {
  std::vector<LevelPoint> curve;
  curve.reserve(values.Frequency.size());
  for (std::size_t k = 0; k < values.Frequency.size(); ++k)
    curve.push_back({values.Frequency[k], values.Level[k], 0.0});
  // Same guard as in NormaliseGrid: NormalisePoints needs at least one point.
  if (curve.empty())
    return 0;
  const double level = NormalisePoints(curve, f);
  for (std::size_t k = 0; k < curve.size(); ++k)
    values.Level[k] = curve[k].Level;
  return level;
}

CorrectionGraph CurveDifference(const CorrectionGraph& graph, const CorrectionGraph& other,
                                std::int32_t sampleRate) {
  CorrectionGraph difference = graph;
  // The end comes from the first graph alone, so the other must hold the same grid, with
  // magnitudes that are not 0.
  const int end = EndMarker(graph, sampleRate);
  for (int slot = 0; slot < end; ++slot) {
    GraphPoint& point = difference[slot];
    // Dividing linear factors subtracts their dB: 2.0 over 0.5 is 4.0, about 6 dB minus -6 dB, or
    // 12 dB.
    point.Magnitude =
        static_cast<double>(static_cast<long double>(point.Magnitude) / other[slot].Magnitude);
    // Two phases in range can differ by almost a full turn: 3.0 minus -3.0 radians is 6.0, which
    // wraps to about -0.283.
    point.Phase = WrapPhase(point.Phase - other[slot].Phase, kHalfTurnRadians);
  }
  return difference;
}

bool IsSmoothingFraction(int n) {
  return std::find(std::begin(kSmoothingFractions), std::end(kSmoothingFractions), n) !=
         std::end(kSmoothingFractions);
}

std::string SmoothingFractionList(std::string_view before) {
  std::string list;
  const std::size_t count = std::size(kSmoothingFractions);
  for (std::size_t i = 0; i < count; ++i) {
    // The last separator is " or ", the earlier ones commas; none goes before the first entry.
    if (i > 0)
      list += i + 1 == count ? " or " : ", ";
    list += std::string(before) + std::to_string(kSmoothingFractions[i]);
  }
  return list;
}

std::string NormaliseFrequencyText() {
  return std::to_string(std::lrint(kNormaliseFrequency));
}

// Rounds to whole kHz, so the text is exact only while the constant is a multiple of 1000.
std::string NormaliseFrequencyInKhz() {
  return std::to_string(std::lrint(kNormaliseFrequency / 1000)) + " kHz";
}

namespace {

// The integral over x of the piecewise-linear curve through (x[k], v[k])
// from x[0], at any x in [x[0], x[last]], from running sums of the
// segments' trapezoids.
class LineIntegral {
 public:
  // sums_[k] holds the area from x[0] to x[k]. With x = 0, 1, 3 and v = 2, 4, 0 the sums are 0, 3
  // and 7. The spans are kept, not copied, so both arrays must outlive the object.
  LineIntegral(std::span<const long double> x, std::span<const double> v) : x_(x), v_(v) {
    sums_.resize(x.size(), 0.0L);
    for (std::size_t k = 1; k < x.size(); ++k)
      sums_[k] = sums_[k - 1] + (x[k] - x[k - 1]) * (static_cast<long double>(v[k]) + v[k - 1]) / 2;
  }

  // Adds the part of one segment to the sum before it. In the same example, At(2) finds k = 1, t =
  // 1 and slope -2, giving 3 + 1 * (4 - 1) = 6.
  long double At(long double at) const {
    // The segment [x[k], x[k+1]] holding `at`.
    const auto upper = std::upper_bound(x_.begin(), x_.end(), at);
    // Rounding can put `at` just outside the range; both clamps keep k on a real point.
    std::size_t k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(upper - x_.begin() - 1, 0));
    k = std::min(k, x_.size() - 1);
    const long double t = at - x_[k];
    // The last point has no segment to its right, so the sum alone is the answer and x_[k + 1] is
    // not read.
    if (k + 1 >= x_.size() || t <= 0)
      return sums_[k];
    const long double slope = (static_cast<long double>(v_[k + 1]) - v_[k]) / (x_[k + 1] - x_[k]);
    return sums_[k] + t * (v_[k] + slope * t / 2);
  }

 private:
  std::span<const long double> x_;
  std::span<const double> v_;
  std::vector<long double> sums_;
};

}  // namespace

std::vector<double> SmoothOverOctaveFraction(std::span<const double> frequencies,
                                             std::span<const double> values, int n) {
  std::vector<double> smoothed(values.begin(), values.end());
  // A single point would give a window of zero width and a division by zero below.
  if (frequencies.size() < 2 || n <= 0)
    return smoothed;
  std::vector<long double> x(frequencies.size());
  for (std::size_t k = 0; k < x.size(); ++k)
    x[k] = std::log(static_cast<long double>(frequencies[k]));
  const LineIntegral integral(x, values);
  // Half of 1/n octave in ln f. For n = 3 it is ln 2 / 6, about 0.1155, so the window around 1000
  // Hz runs from about 891 to 1122 Hz.
  const long double half = std::numbers::ln2_v<long double> / (2.0L * n);
  for (std::size_t k = 0; k < x.size(); ++k) {
    const long double from = std::max(x[k] - half, x.front());
    const long double to = std::min(x[k] + half, x.back());
    // Dividing by the width left after the cut, not the full window, keeps a flat curve flat up to
    // its ends. The integral reads the original values, so points already smoothed do not feed
    // into later ones.
    smoothed[k] = static_cast<double>((integral.At(to) - integral.At(from)) / (to - from));
  }
  return smoothed;
}

void SmoothValues(GridValues& values, int n) {
  values.Level = SmoothOverOctaveFraction(values.Frequency, values.Level, n);
  values.Phase = SmoothOverOctaveFraction(values.Frequency, values.Phase, n);
}

}  // namespace trimscribe
