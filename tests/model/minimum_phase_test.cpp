// The dilogarithm against its known closed forms and reference values, and
// the minimum phase of curves made from analogue peaking and shelving
// sections against the sections' own phase, worked out here from their
// transfer functions.
#include "model/minimum_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/units.h"

namespace trimscribe {
namespace {

constexpr double kPiDouble = std::numbers::pi;
const double kGolden = std::numbers::phi;
const double kLnGolden = std::log(std::numbers::phi);

struct DilogCase {
  const char* name;
  double x;
  double expected;
};

class DilogarithmValues : public ::testing::TestWithParam<DilogCase> {};

TEST_P(DilogarithmValues, MatchTheClosedFormsAndReferenceValues) {
  const DilogCase& c = GetParam();
  // The tolerance is absolute for results up to 1 and relative above: for -1e6, where the result
  // is about -97.08, it grows to about 3.9e-14.
  EXPECT_NEAR(Dilogarithm(c.x), c.expected, 4e-16 * std::max(1.0, std::fabs(c.expected)));
}

// The closed forms are Euler's and Landen's; the others are reference values
// to 17 digits from an arbitrary-precision library.
INSTANTIATE_TEST_SUITE_P(
    EveryBranch, DilogarithmValues,
    ::testing::Values(
        DilogCase{"Zero", 0.0, 0.0}, DilogCase{"One", 1.0, kPiDouble* kPiDouble / 6},
        DilogCase{"MinusOne", -1.0, -kPiDouble* kPiDouble / 12},
        DilogCase{"Half", 0.5, kPiDouble* kPiDouble / 12 - std::log(2.0) * std::log(2.0) / 2},
        DilogCase{"GoldenConjugate", 1 / kGolden, kPiDouble* kPiDouble / 10 - kLnGolden* kLnGolden},
        DilogCase{"GoldenConjugateSquared", 1 / (kGolden * kGolden),
                  kPiDouble* kPiDouble / 15 - kLnGolden* kLnGolden},
        DilogCase{"MinusGoldenConjugate", -1 / kGolden,
                  -kPiDouble* kPiDouble / 15 + kLnGolden* kLnGolden / 2},
        DilogCase{"MinusGolden", -kGolden, -kPiDouble* kPiDouble / 10 - kLnGolden* kLnGolden},
        DilogCase{"Small", 1e-9, 1.0000000002500000624e-9},
        DilogCase{"Tenth", 0.1, 0.10261779109939113},
        DilogCase{"NearOne", 0.999, 1.6370226052761177366},
        DilogCase{"MinusHalf", -0.5, -0.44841420692364620},
        DilogCase{"MinusFive", -5.0, -2.74927912606080829},
        DilogCase{"MinusAMillion", -1e6, -97.079099055459640626}),
    [](const auto& info) { return std::string(info.param.name); });

// Above 1 the dilogarithm has an imaginary part, so a real result does not exist and NaN stands
// for it. At 1 itself the value is still real, pi squared over 6.
TEST(Dilogarithm, IsNotRealAboveOne) {
  EXPECT_TRUE(std::isnan(Dilogarithm(1.0000001)));
  EXPECT_TRUE(std::isnan(Dilogarithm(NAN)));
}

TEST(LnCothIntegral, IsOddWithTheKernelAsItsSlopeAndPiSquaredOver4AtInfinity) {
  // The kernel ln coth(w / 2) grows without bound towards w = 0, yet its integral starts at
  // exactly 0.
  EXPECT_EQ(LnCothIntegral(0), 0);
  EXPECT_DOUBLE_EQ(LnCothIntegral(INFINITY), kPiDouble * kPiDouble / 4);
  // Beyond w = 40 the kernel is close to 2 exp(-w), so the part still missing is about 8.5e-18,
  // far below the tolerance.
  EXPECT_NEAR(LnCothIntegral(40), kPiDouble * kPiDouble / 4, 1e-15);
  for (double w : {0.01, 0.1, 0.5, 0.9, 2.0, 6.0}) {
    EXPECT_EQ(LnCothIntegral(-w), -LnCothIntegral(w)) << w;
    const double h = 1e-6;
    // A central difference is off by about h * h / 6 times the kernel's second derivative. At w =
    // 0.01 that derivative is near 1 / w^2 = 1e4, which makes the error about 1.7e-9, still inside
    // 1e-8.
    const double slope = (LnCothIntegral(w + h) - LnCothIntegral(w - h)) / (2 * h);
    EXPECT_NEAR(slope, std::log(1 / std::tanh(w / 2)), 1e-8) << w;
  }
}

std::vector<double> GridOf(std::int32_t rate) {
  std::vector<double> frequencies;
  for (int slot = 0; slot < kGridPoints && GridFrequency(slot, rate) < rate / 2.0; ++slot)
    frequencies.push_back(GridFrequency(slot, rate));
  return frequencies;
}

// Minimum phase comes from changes of level, not from the level itself, so any constant must give
// exactly 0. A single point has no slope and gives 0 too; no points give no phases.
TEST(MinimumPhase, OfAFlatCurveIsZeroEverywhere) {
  for (std::int32_t rate : {24000, 44100, 48000}) {
    const std::vector<double> frequencies = GridOf(rate);
    for (double level : {0.0, 3.5, -12.0}) {
      const std::vector<double> levels(frequencies.size(), level);
      for (double phase : MinimumPhase(frequencies, levels))
        ASSERT_EQ(phase, 0.0) << rate << " Hz, " << level << " dB";
    }
  }
  EXPECT_EQ(MinimumPhase(std::vector<double>{1000}, std::vector<double>{6}),
            std::vector<double>{0.0});
  EXPECT_TRUE(MinimumPhase({}, {}).empty());
}

// Negating a double is exact, so equality to the last bit holds as long as the level enters the
// sums linearly, with no step that treats rises and falls differently.
TEST(MinimumPhase, OfTheInvertedLevelIsTheNegatedPhaseBitForBit) {
  const std::vector<double> frequencies = GridOf(44100);
  std::vector<double> levels;
  std::vector<double> inverted;
  for (double f : frequencies) {
    levels.push_back(4 * std::sin(std::log(f)) - 2 * std::log10(f));
    inverted.push_back(-levels.back());
  }
  const std::vector<double> phase = MinimumPhase(frequencies, levels);
  const std::vector<double> negated = MinimumPhase(frequencies, inverted);
  for (std::size_t k = 0; k < phase.size(); ++k)
    ASSERT_EQ(negated[k], -phase[k]) << frequencies[k] << " Hz";
}

// Analogue second-order sections, normalised to s = j f / f0: a peak (or dip)
// returns to 0 dB on both sides, a low shelf holds its gain below f0 and a
// high shelf above. All are minimum phase.
enum class Kind { Peak, LowShelf, HighShelf };

struct Section {
  Kind kind;
  double f0;
  double gainDb;
  double q;

  // The response at f as a complex number. With a = 10^(gain / 40) a peak reaches a * a at f0:
  // there s * s + 1 vanishes and (a / q) / (1 / (a q)) remains. For 6 dB, a is about 1.4125 and a
  // * a about 1.995, which is 6 dB again. The low shelf tends to a * a for small s and to 1 for
  // large s; the high shelf does the reverse.
  std::complex<double> At(double f) const {
    const double a = std::pow(10.0, gainDb / 40);
    const std::complex<double> s(0, f / f0);
    const double r = std::sqrt(a) / q;
    switch (kind) {
      case Kind::Peak:
        return (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0);
      case Kind::LowShelf:
        return a * (s * s + r * s + a) / (a * s * s + r * s + 1.0);
      case Kind::HighShelf:
        return a * (a * s * s + r * s + 1.0) / (s * s + r * s + a);
    }
    return 1.0;
  }
};

struct SectionCase {
  const char* name;
  std::int32_t rate;
  std::vector<Section> sections;
};

class SectionPhase : public ::testing::TestWithParam<SectionCase> {};

// Multiplies the sections' responses, takes level and phase from the product, and asks
// MinimumPhase to recover the phase from the level alone. This works because a product of minimum
// phase sections is minimum phase too.
TEST_P(SectionPhase, IsMetWithin1DegreeFrom30HzTo04OfTheRate) {
  const SectionCase& c = GetParam();
  const std::vector<double> frequencies = GridOf(c.rate);
  std::vector<double> levels;
  std::vector<double> phases;
  for (double f : frequencies) {
    std::complex<double> h = 1.0;
    for (const Section& section : c.sections)
      h *= section.At(f);
    levels.push_back(20 * std::log10(std::abs(h)));
    // std::arg gives the angle within half a turn, while MinimumPhase can go beyond it. A case
    // must therefore keep its total phase inside 180 degrees, or the two would differ by whole
    // turns.
    phases.push_back(std::arg(h) * 180 / kPiDouble);
  }
  // The curve holds its end values beyond the grid, so the sections must
  // have settled there for the comparison to be fair.
  double lowEnd = 0;
  double highEnd = 0;
  // A peak adds nothing at either end and a shelf adds its gain at one. ShelvesAndPeak48k should
  // thus start at 5 dB and finish at -2 dB.
  for (const Section& section : c.sections) {
    lowEnd += section.kind == Kind::LowShelf ? section.gainDb : 0;
    highEnd += section.kind == Kind::HighShelf ? section.gainDb : 0;
  }
  ASSERT_NEAR(levels.front(), lowEnd, 0.1) << "the sections have not settled below the grid";
  ASSERT_NEAR(levels.back(), highEnd, 0.1) << "the sections have not settled above the grid";

  const std::vector<double> minimum = MinimumPhase(frequencies, levels);
  int compared = 0;
  for (std::size_t k = 0; k < frequencies.size(); ++k) {
    // Close to the ends of the grid the held end values replace the sections' real tails and the
    // phase drifts from theirs, so only the middle is compared, up to 19200 Hz at 48000.
    if (frequencies[k] < 30 || frequencies[k] > 0.4 * c.rate)
      continue;
    ++compared;
    EXPECT_NEAR(minimum[k], phases[k], 1.0) << frequencies[k] << " Hz";
  }
  // Guards against a loop that skips nearly everything and passes without comparing.
  EXPECT_GT(compared, 250);
}

// Each section is given as kind, f0, gain in dB and q. A new case must settle within 0.1 dB at
// both ends of its grid, so very broad sections or ones close to an end do not fit.
INSTANTIATE_TEST_SUITE_P(
    AnalogueSections, SectionPhase,
    ::testing::Values(
        SectionCase{"PeakAndDip48k", 48000, {{Kind::Peak, 1000, 6, 1}, {Kind::Peak, 5000, -4, 2}}},
        SectionCase{"ShelvesAndPeak48k",
                    48000,
                    {{Kind::LowShelf, 200, 5, 0.7},
                     {Kind::Peak, 3000, 3, 1.5},
                     {Kind::HighShelf, 6000, -2, 0.7}}},
        SectionCase{"FourSections48k",
                    48000,
                    {{Kind::Peak, 200, -3, 1},
                     {Kind::Peak, 800, 2, 4},
                     {Kind::Peak, 2500, -10, 3},
                     {Kind::Peak, 8000, 4, 3}}},
        SectionCase{
            "NarrowPeaks44k1", 44100, {{Kind::Peak, 150, 10, 4}, {Kind::Peak, 7000, -6, 4}}},
        SectionCase{
            "BroadDips44k1", 44100, {{Kind::Peak, 400, -8, 0.7}, {Kind::Peak, 2000, -5, 1}}},
        SectionCase{"ShelvesOnly44k1",
                    44100,
                    {{Kind::LowShelf, 150, -6, 0.5}, {Kind::HighShelf, 5000, 3, 1}}},
        SectionCase{
            "TopPeak44k1",
            44100,
            {{Kind::Peak, 1200, 1, 2}, {Kind::Peak, 9000, 5, 4}, {Kind::LowShelf, 400, -1, 1}}},
        SectionCase{"ThreePeaks24k",
                    24000,
                    {{Kind::Peak, 100, 4, 2}, {Kind::Peak, 1000, -7, 1}, {Kind::Peak, 3000, 5, 4}}},
        SectionCase{
            "ShelfAndDip24k", 24000, {{Kind::LowShelf, 300, 8, 0.5}, {Kind::Peak, 2000, -3, 1}}},
        SectionCase{"FourSections24k",
                    24000,
                    {{Kind::LowShelf, 120, -4, 0.7},
                     {Kind::Peak, 600, 6, 3},
                     {Kind::Peak, 1500, -2, 0.5},
                     {Kind::Peak, 4000, 3, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Phase follows the slope of the level: positive where the level rises towards 1000 Hz, negative
// where it falls. The band from 900 to 1100 Hz is left out because the phase crosses zero there.
TEST(MinimumPhase, LeadsBelowALevelPeakAndLagsAboveIt) {
  const std::vector<double> frequencies = GridOf(48000);
  const Section peak{Kind::Peak, 1000, 6, 1};
  std::vector<double> levels;
  for (double f : frequencies)
    levels.push_back(20 * std::log10(std::abs(peak.At(f))));
  const std::vector<double> phase = MinimumPhase(frequencies, levels);
  for (std::size_t k = 0; k < frequencies.size(); ++k) {
    if (frequencies[k] > 100 && frequencies[k] < 900) {
      EXPECT_GT(phase[k], 0) << frequencies[k] << " Hz";
    }
    if (frequencies[k] > 1100 && frequencies[k] < 10000) {
      EXPECT_LT(phase[k], 0) << frequencies[k] << " Hz";
    }
  }
}

TEST(SetMinimumPhase, StoresRadiansWrappedIntoHalfATurn) {
  // A steep rise: its minimum phase passes 180 degrees and is stored wrapped.
  std::vector<GraphPoint> curve;
  std::vector<double> frequencies;
  std::vector<double> levels;
  for (double f : GridOf(48000)) {
    // A slope of 6.02 dB per octave without end would give 90 degrees, so 36 dB would give about
    // 538. The clamp flattens the curve below about 146 Hz and above about 6860 Hz, which lowers
    // the phase but leaves it well past half a turn.
    const double level = std::clamp(36 * std::log2(f / 1000), -100.0, 100.0);
    curve.push_back({f, MagnitudeFromDb(level), 0.0});
    frequencies.push_back(f);
    // Reads the level back from the stored magnitude, since the curve holds no dB values. Both
    // calculations then start from the same rounded numbers.
    levels.push_back(DbFromMagnitude(curve.back().Magnitude));
  }
  const std::vector<double> degrees = MinimumPhase(frequencies, levels);
  SetMinimumPhase(curve);
  bool beyondHalfATurn = false;
  for (std::size_t k = 0; k < curve.size(); ++k) {
    beyondHalfATurn = beyondHalfATurn || std::fabs(degrees[k]) > 180;
    // The stored range is half open: +pi may occur, -pi may not.
    EXPECT_GT(curve[k].Phase, -kPiDouble);
    EXPECT_LE(curve[k].Phase, kPiDouble);
    // The remainder by a full turn removes whole turns, so the wrapped radians can be held against
    // the unwrapped degrees.
    EXPECT_NEAR(std::remainder(curve[k].Phase - degrees[k] * kPiDouble / 180, 2 * kPiDouble), 0,
                1e-12);
  }
  // Without a phase beyond 180 degrees the checks above would pass even if nothing were wrapped.
  EXPECT_TRUE(beyondHalfATurn);
}

}  // namespace
}  // namespace trimscribe
