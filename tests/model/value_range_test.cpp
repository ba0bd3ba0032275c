// The bounds on a curve's values: where each one starts to refuse, and the
// end marker's exemption.
#include "model/value_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/units.h"

namespace trimscribe {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An empty expected value means that the points pass. The flag tells FirstFault to treat the last
// point as the end marker.
struct GridCase {
  const char* name;
  std::vector<GraphPoint> points;
  bool lastIsEndMarker;
  std::optional<PointFault> expected;
};

// Takes the level in dB because the bounds are in dB, while a GraphPoint holds a magnitude. Rows
// with a zero or negative magnitude are written as plain braces, since no finite level converts to
// them.
GraphPoint At(double f, double db, double phase = 0) {
  return {f, MagnitudeFromDb(db), phase};
}

class GridRange : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridRange, FindsTheFirstFault) {
  const GridCase& c = GetParam();
  const auto fault = FirstFault(c.points, c.lastIsEndMarker);
  // This has to be an ASSERT: if it let the test go on, the lines below could read an empty
  // expected value.
  ASSERT_EQ(fault.has_value(), c.expected.has_value());
  if (fault) {
    EXPECT_EQ(fault->Index, c.expected->Index);
    EXPECT_EQ(fault->Fault, c.expected->Fault);
  }
}

// Levels pass up to about 200 dB either way, and a phase of exactly 1e6 passes. A zero magnitude
// has no finite level, so it is a Level fault unless it is the flagged last point, and a marker at
// 300 dB is still refused. Frequencies must rise strictly, and an Order fault names the later
// point. The point at 0 Hz after 10 Hz breaks two rules and is reported as Frequency, not Order.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridRange,
    ::testing::Values(
        GridCase{"LevelsInsideTheBoundsPass",
                 {At(10, -199.999), At(20, 199.999), At(30, 0, 1e6)},
                 false,
                 {}},
        GridCase{"LevelJustAbove", {At(10, 0), At(20, 200.001)}, false, {{1, ValueFault::Level}}},
        GridCase{"LevelJustBelow", {At(10, -200.001)}, false, {{0, ValueFault::Level}}},
        GridCase{"ZeroMagnitudeInside",
                 {At(10, 0), {20, 0, 0}, At(30, 0)},
                 true,
                 {{1, ValueFault::Level}}},
        GridCase{"ZeroMagnitudeEndMarker", {At(10, 0), {48000, 0, 0}}, true, {}},
        GridCase{"NegativeMagnitudeEndMarker", {At(10, 0), {48000, -1, 0}}, true, {}},
        GridCase{"ZeroMagnitudeLastWithoutMarker",
                 {At(10, 0), {48000, 0, 0}},
                 false,
                 {{1, ValueFault::Level}}},
        GridCase{"EndMarkerLevelStillBounded",
                 {At(10, 0), At(48000, 300)},
                 true,
                 {{1, ValueFault::Level}}},
        GridCase{"ZeroHertz", {At(10, 0), At(0, 0)}, false, {{1, ValueFault::Frequency}}},
        GridCase{"NegativeHertz", {At(-20, 0)}, false, {{0, ValueFault::Frequency}}},
        GridCase{"InfiniteHertz", {At(kInf, 0)}, false, {{0, ValueFault::Frequency}}},
        GridCase{"Repeated", {At(10, 0), At(10, 0)}, false, {{1, ValueFault::Order}}},
        GridCase{"Descending", {At(10, 0), At(20, 0), At(15, 0)}, false, {{2, ValueFault::Order}}},
        GridCase{"PhaseBeyond", {At(10, 0, -1.000001e6)}, false, {{0, ValueFault::Phase}}},
        GridCase{"PhaseNaN", {At(10, 0, kNaN)}, false, {{0, ValueFault::Phase}}},
        GridCase{"MagnitudeNaN", {{10, kNaN, 0}}, false, {{0, ValueFault::Level}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LevelPointRange, UsesDegreesForPhaseAndDbForLevel) {
  // Values exactly on the level and phase limits pass. The phase of 5e7 would be far too large for
  // a GraphPoint, whose limit is near 1e6.
  const std::vector<LevelPoint> fine = {{10, -200, -kPhaseLimitDegrees}, {20, 200, 5e7}};
  EXPECT_FALSE(FirstFault(fine).has_value());
  const std::vector<LevelPoint> cases[] = {
      {{10, 0, 0}, {20, -6000, 0}},
      {{10, 0, 0}, {20, 0, kPhaseLimitDegrees * 1.0001}},
      {{0, 0, 0}},
      {{20, 0, 0}, {10, 0, 0}},
  };
  // Runs parallel to the cases above, so a new case needs its fault at the same position.
  const ValueFault expected[] = {ValueFault::Level, ValueFault::Phase, ValueFault::Frequency,
                                 ValueFault::Order};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto fault = FirstFault(cases[i]);
    ASSERT_TRUE(fault.has_value()) << i;
    EXPECT_EQ(fault->Fault, expected[i]) << i;
  }
}

TEST(ConnectionRange, IgnoresOrderButNotValues) {
  const std::vector<GraphPoint> unordered = {At(1000, 0), At(20, 3)};
  EXPECT_FALSE(FirstFaultUnordered(unordered).has_value());
  // The index counts in the order given: sorted by frequency, the bad point would be at 0 and not
  // 1. A zero magnitude in last place gets no exemption here.
  const std::vector<GraphPoint> bad = {At(1000, 0), {20, 0, 0}};
  const auto fault = FirstFaultUnordered(bad);
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->Index, 1U);
  EXPECT_EQ(fault->Fault, ValueFault::Level);
}

}  // namespace
}  // namespace trimscribe
