// The phase that a microphone's level implies. A pressure microphone is, to a
// good approximation, a minimum-phase system: its phase follows from its
// level by the gain-phase relation over u = ln f,
//
//   phase(u0) = (1/pi) * integral of (d ln|H| / du) * ln coth(|u - u0| / 2) du,
//
// the phase of H(j omega) with time running forward (a level peak leads below
// its centre and lags above it). The editor's curve is straight lines over
// ln f between its points, held at its end values down to 0 Hz and up to
// infinity, so d ln|H|/du is constant on each segment and zero outside, and
// the kernel integrates in closed form:
//
//   P(w) = integral from 0 to w of ln coth(|t| / 2) dt
//        = sign(w) * (pi^2/4 + Li2(-e^-|w|) - Li2(e^-|w|)),
//
// Li2 the dilogarithm. Summing by parts over the segments,
//
//   phase(u_i) = (1/pi) * sum over points j of (s_{j-1} - s_j) * P(u_j - u_i),
//
// s_j the slope of segment j in nepers per ln Hz, 0 beyond the ends. The
// result is exact for the curve: no sampling, no transform length, and none
// of the error near half the rate that a sampled system's (cepstral) phase
// would carry.
#pragma once

#include <span>
#include <vector>

#include "model/editor_state.h"

namespace trimscribe {

// The dilogarithm Li2(x) = -integral from 0 to x of ln(1 - t) / t dt for
// real x up to 1; NaN above 1, where it is not real.
double Dilogarithm(double x);

// P(w) above: odd in w, 0 at 0, tending to +-pi^2/4.
double LnCothIntegral(double w);

// The minimum phase in degrees, unwrapped, at each of the points of a curve
// given by its levels in dB at ascending, distinct frequencies above 0. Odd in
// the levels, bit for bit: negated levels (the inverted curve) give the
// negated phase. Fewer than two points, or a flat curve, give 0 everywhere.
std::vector<double> MinimumPhase(std::span<const double> frequencies,
                                 std::span<const double> levels);

// Replaces the phase of every point of a curve on the grid (magnitudes above
// 0) by the minimum phase of its level, in radians wrapped into a half turn
// either side, as the curve stores phase.
void SetMinimumPhase(std::span<GraphPoint> curve);

}  // namespace trimscribe
