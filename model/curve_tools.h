// Operations on a curve laid on the grid. Between grid points a curve runs in
// straight lines over ln(frequency), so an average over a window of ln f is
// an exact integral of those lines, with no sampling.
#pragma once

#include <span>
#include <vector>

namespace trimscribe {

// The 1/N octave smoothings the editor offers.
inline constexpr int kSmoothingFractions[] = {1, 2, 3, 6, 12, 24, 48};
bool IsSmoothingFraction(int n);

// At each frequency f (ascending, above 0) the average of the curve through
// (frequencies, values) over ln f on [f 2^(-1/(2N)), f 2^(1/(2N))], the
// window cut at the first and the last frequency. n is above 0; both spans
// have the same length. Phase must be unwrapped first.
std::vector<double> SmoothOverOctaveFraction(std::span<const double> frequencies,
                                             std::span<const double> values, int n);

// Phase in radians: a step between neighbours larger than pi is taken as a
// wrap, and 2 pi is added or taken away from there on.
std::vector<double> UnwrapRadians(std::span<const double> phases);
// Into (-pi, pi].
double WrapRadians(double phase);

}  // namespace trimscribe
