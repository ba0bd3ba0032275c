// The minimum phase of a curve by the closed-form gain-phase relation.
#include "model/minimum_phase.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "model/curve_tools.h"
#include "model/units.h"

namespace trimscribe {

namespace {

constexpr double kPiSquared = std::numbers::pi * std::numbers::pi;

// B_2k / (2k + 1)! for k = 1 ... 10, the Bernoulli numbers of the series
// below. The terms fall by (z / 2 pi)^2 each, at most 0.0122 for |z| <= ln 2,
// so ten of them leave less than 1e-20.
constexpr long double kSeries[] = {
    1.0L / 6 / 6,
    -1.0L / 30 / 120,
    1.0L / 42 / 5040,
    -1.0L / 30 / 362880,
    5.0L / 66 / 39916800,
    -691.0L / 2730 / 6227020800.0L,
    7.0L / 6 / 1307674368000.0L,
    -3617.0L / 510 / 355687428096000.0L,
    43867.0L / 798 / 121645100408832000.0L,
    -174611.0L / 330 / 51090942171709440000.0L,
};

// Li2(x) for x in [-1, 1/2], given z = -ln(1 - x) in [-ln 2, ln 2]:
// Li2 = sum over n of B_n z^(n+1) / (n+1)! = z - z^2/4 + sum B_2k z^(2k+1) / (2k+1)!.
double DilogarithmOfZ(double z) {
  const double z2 = z * z;
  double sum = 0;
  for (int k = static_cast<int>(std::size(kSeries)) - 1; k >= 0; --k)
    sum = sum * z2 + static_cast<double>(kSeries[k]);
  return z - z2 / 4 + z * z2 * sum;
}

// pi^2/4 + Li2(-x) - Li2(x) for x = e^-w in (0, 1), w = -ln x > 0.
double KernelOf(double x, double w) {
  // Li2(-x): -x is in (-1, 0), on the series directly.
  const double negative = DilogarithmOfZ(-std::log1p(x));
  double positive = 0;
  if (x <= 0.5) {
    positive = DilogarithmOfZ(-std::log1p(-x));
  } else {
    // Reflection: Li2(x) = pi^2/6 - ln x ln(1 - x) - Li2(1 - x), and
    // -ln(1 - (1 - x)) = w.
    positive = kPiSquared / 6 + w * std::log1p(-x) - DilogarithmOfZ(w);
  }
  return kPiSquared / 4 + negative - positive;
}

}  // namespace

double Dilogarithm(double x) {
  if (std::isnan(x) || x > 1)
    return std::numeric_limits<double>::quiet_NaN();
  if (x == 1)
    return kPiSquared / 6;
  if (x < -1) {
    // Inversion: Li2(x) = -pi^2/6 - ln^2(-x) / 2 - Li2(1/x), 1/x in (-1, 0).
    const double l = std::log(-x);
    return -kPiSquared / 6 - l * l / 2 - DilogarithmOfZ(-std::log1p(-1 / x));
  }
  if (x <= 0.5)
    return DilogarithmOfZ(-std::log1p(-x));
  // Reflection, 1 - x exact here.
  return kPiSquared / 6 - std::log(x) * std::log1p(-x) - DilogarithmOfZ(-std::log(x));
}

double LnCothIntegral(double w) {
  if (w == 0 || std::isnan(w))
    return w;
  const double size = std::fabs(w);
  const double value = std::isinf(size) ? kPiSquared / 4 : KernelOf(std::exp(-size), size);
  return w < 0 ? -value : value;
}

std::vector<double> MinimumPhase(std::span<const double> frequencies,
                                 std::span<const double> levels) {
  const std::size_t n = frequencies.size();
  std::vector<double> phase(n, 0.0);
  if (n < 2)
    return phase;
  std::vector<double> u(n);
  for (std::size_t k = 0; k < n; ++k)
    u[k] = std::log(frequencies[k]);
  // The change of slope at each point, in dB per ln Hz; the curve is level
  // beyond its ends. Negating every level negates each of these exactly, and
  // everything after is a product or sum of them, so the result is odd.
  std::vector<double> bend(n, 0.0);
  double before = 0;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double slope = (levels[k + 1] - levels[k]) / (u[k + 1] - u[k]);
    bend[k] = before - slope;
    before = slope;
  }
  bend[n - 1] = before;

  // P is odd, so each pair of points is one kernel value used twice.
  std::vector<long double> sums(n, 0.0L);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (bend[i] == 0 && bend[j] == 0)
        continue;
      // e^-(u_j - u_i) as the ratio of the frequencies.
      const double p = KernelOf(frequencies[i] / frequencies[j], u[j] - u[i]);
      sums[i] += static_cast<long double>(bend[j]) * p;
      sums[j] -= static_cast<long double>(bend[i]) * p;
    }
  }
  // dB to nepers (ln 10 / 20), the 1/pi of the relation, radians to degrees.
  const long double scale = std::numbers::ln10_v<long double> / 20 * 180 /
                            (std::numbers::pi_v<long double> * std::numbers::pi_v<long double>);
  for (std::size_t k = 0; k < n; ++k)
    phase[k] = static_cast<double>(sums[k] * scale) + 0.0;
  return phase;
}

void SetMinimumPhase(std::span<GraphPoint> curve) {
  std::vector<double> frequencies;
  std::vector<double> levels;
  frequencies.reserve(curve.size());
  levels.reserve(curve.size());
  for (const GraphPoint& point : curve) {
    frequencies.push_back(point.Frequency);
    levels.push_back(DbFromMagnitude(point.Magnitude));
  }
  const std::vector<double> degrees = MinimumPhase(frequencies, levels);
  for (std::size_t k = 0; k < curve.size(); ++k)
    curve[k].Phase = WrapPhase(RadiansFromDegrees(degrees[k]), kHalfTurnRadians);
}

}  // namespace trimscribe
