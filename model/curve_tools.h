// Operations on a whole curve, for the calibration import and the curve
// commands: phase unwrapping and wrapping, the level of a curve at any
// frequency, normalising a curve to 0 dB at a frequency, and smoothing. A curve is held
// either as points in Hz, dB and degrees (LevelPoint, as a file gives it) or
// on the grid with its connection points. Between points it runs in straight
// lines over ln f (model/interpolation.h), so levels between points are exact,
// not sampled. Pure functions: callers validate their input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/editor_state.h"
#include "model/interpolation.h"
#include "model/units.h"

namespace trimscribe {

inline constexpr long double kHalfTurnDegrees = 180.0L;
inline constexpr long double kHalfTurnRadians = kPi;

// Unwraps phases in place (degrees or radians, as halfTurn says): a step
// between neighbours larger than half a turn in magnitude is a wrap, and from
// there on whole turns are added or subtracted to undo it. Returns whether
// any wrap was found; without one nothing changes.
bool UnwrapPhases(std::span<double> phases, long double halfTurn);

// The phase wrapped into (-halfTurn, halfTurn]. A phase already inside is
// returned unchanged, bit for bit.
double WrapPhase(double phase, long double halfTurn);

// The level at frequency f (above 0) of a curve held as points ascending in
// frequency: straight lines over ln f between neighbours, the end values held
// below the first point and above the last. At a point's frequency it is that
// point's level exactly. The points are not empty.
double LevelAt(std::span<const LevelPoint> points, double f);

// Subtracts LevelAt(points, f) from every level, so that the curve is 0 dB at
// f (exactly so when f is one of the points). Returns the level removed.
double NormalisePoints(std::span<LevelPoint> points, double f);

// The same for the curve on the grid: the level at f of the grid points below
// half the sample rate is subtracted from each of them and from every
// connection point, so that points added later join the curve. Magnitudes must
// be above 0. Returns the level removed.
double NormaliseGrid(CorrectionGraph& graph, ConnectionList& list, std::int32_t sampleRate,
                     double f);

// A curve on the grid as the curve tools compute on it: level in dB and
// unwrapped phase in radians per grid point below half the rate.
struct GridValues {
  std::vector<double> Frequency;
  std::vector<double> Level;
  std::vector<double> Phase;
};

// Grid points as values, phase unwrapped; and back, phase wrapped.
GridValues GridValuesOf(std::span<const GraphPoint> points);
std::vector<GraphPoint> GraphPointsOf(const GridValues& values);

// Points as a file gives them (ascending, phase in degrees) laid on the grid
// below half the rate by CurveOnGrid. The phase is unwrapped first, so that
// the straight lines between the points never cross a wrap; Wrapped says
// whether there was any wrap to undo.
struct LaidCurve {
  std::vector<GraphPoint> Points;
  bool Wrapped = false;
};
LaidCurve LayUnwrapped(std::span<const LevelPoint> points, std::int32_t sampleRate, bool invert);

// The same, wrapped back into a half turn either side when the points held a
// wrap; points without one keep their phase as laid.
std::vector<GraphPoint> LayOnGrid(std::span<const LevelPoint> points, std::int32_t sampleRate,
                                  bool invert);

// The same as values, for arithmetic between curves.
GridValues GridValuesOnGrid(std::span<const LevelPoint> points, std::int32_t sampleRate);

// A microphone's curve by comparison: test - reference + calibration, level
// and unwrapped phase, each laid on the grid of the rate first.
GridValues DeriveByComparison(std::span<const LevelPoint> reference,
                              std::span<const LevelPoint> test,
                              std::span<const LevelPoint> calibration, std::int32_t sampleRate);

// NormalizePoints for grid values: their level at f becomes 0 dB.
double NormaliseValues(GridValues& values, double f);

// The curve divided by another on the same grid, for the difference view:
// level as the ratio of magnitudes, phase as the wrapped difference. Slots
// from half the rate on keep the first curve's points.
CorrectionGraph CurveDifference(const CorrectionGraph& graph, const CorrectionGraph& other,
                                std::int32_t sampleRate);

// The 1/N octave smoothings the editor offers.
inline constexpr int kSmoothingFractions[] = {1, 2, 3, 6, 12, 24, 48};
bool IsSmoothingFraction(int n);
// The fractions as a message lists them, each N after `before`: "1/" gives
// "1/1, 1/2, 1/3, 1/6, 1/12, 1/24 or 1/48".
std::string SmoothingFractionList(std::string_view before);

// Where a curve is normalised unless another frequency is asked for, in Hz,
// as a field shows it ("1000") and as a message names it ("1 kHz").
inline constexpr double kNormaliseFrequency = 1000;
std::string NormaliseFrequencyText();
std::string NormaliseFrequencyInKhz();

// At each frequency f (ascending, above 0) the average of the curve through
// (frequencies, values) over ln f on [f 2^(-1/(2N)), f 2^(1/(2N))], the
// window cut at the first and the last frequency: an exact integral of the
// straight lines between the points, no sampling. n is above 0; both spans
// have the same length. Phase must be unwrapped first.
std::vector<double> SmoothOverOctaveFraction(std::span<const double> frequencies,
                                             std::span<const double> values, int n);

// SmoothOverOctaveFraction of both level and phase.
void SmoothValues(GridValues& values, int n);

}  // namespace trimscribe
