#include "model/curve_tools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trimscribe {

bool IsSmoothingFraction(int n) {
  return std::find(std::begin(kSmoothingFractions), std::end(kSmoothingFractions), n) !=
         std::end(kSmoothingFractions);
}

namespace {

// The integral over x of the piecewise-linear curve through (x[k], v[k])
// from x[0], at any x in [x[0], x[last]], from running sums of the
// segments' trapezoids.
class LineIntegral {
 public:
  LineIntegral(std::span<const long double> x, std::span<const double> v) : x_(x), v_(v) {
    sums_.resize(x.size(), 0.0L);
    for (std::size_t k = 1; k < x.size(); ++k)
      sums_[k] = sums_[k - 1] + (x[k] - x[k - 1]) * (static_cast<long double>(v[k]) + v[k - 1]) / 2;
  }

  long double At(long double at) const {
    // The segment [x[k], x[k+1]] holding `at`.
    const auto upper = std::upper_bound(x_.begin(), x_.end(), at);
    std::size_t k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(upper - x_.begin() - 1, 0));
    k = std::min(k, x_.size() - 1);
    const long double t = at - x_[k];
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
  if (frequencies.size() < 2 || n <= 0)
    return smoothed;
  std::vector<long double> x(frequencies.size());
  for (std::size_t k = 0; k < x.size(); ++k)
    x[k] = std::log(static_cast<long double>(frequencies[k]));
  const LineIntegral integral(x, values);
  const long double half = std::numbers::ln2_v<long double> / (2.0L * n);
  for (std::size_t k = 0; k < x.size(); ++k) {
    const long double from = std::max(x[k] - half, x.front());
    const long double to = std::min(x[k] + half, x.back());
    smoothed[k] = static_cast<double>((integral.At(to) - integral.At(from)) / (to - from));
  }
  return smoothed;
}

std::vector<double> UnwrapRadians(std::span<const double> phases) {
  std::vector<double> unwrapped(phases.begin(), phases.end());
  const long double turn = 2 * std::numbers::pi_v<long double>;
  long double offset = 0;
  for (std::size_t k = 1; k < phases.size(); ++k) {
    const long double step = static_cast<long double>(phases[k]) - phases[k - 1];
    if (step > std::numbers::pi_v<long double>)
      offset -= turn * std::ceil((step - std::numbers::pi_v<long double>) / turn);
    else if (step < -std::numbers::pi_v<long double>)
      offset += turn * std::ceil((-step - std::numbers::pi_v<long double>) / turn);
    unwrapped[k] = static_cast<double>(phases[k] + offset);
  }
  return unwrapped;
}

double WrapRadians(double phase) {
  const long double turn = 2 * std::numbers::pi_v<long double>;
  double wrapped = static_cast<double>(std::remainder(static_cast<long double>(phase), turn));
  // -pi as a double stands for -180 degrees, which belongs to the top end.
  if (wrapped <= -std::numbers::pi)
    wrapped += 2 * std::numbers::pi;
  return wrapped + 0.0;
}

}  // namespace trimscribe
