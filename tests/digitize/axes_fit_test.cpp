// The fit that lets the labels that agree outvote misread ones: no
// recognition library involved.
#include <gtest/gtest.h>

#include <cmath>

#include "digitize/axes_finder.h"

namespace trimscribe {
namespace {

// Frequency labels on a log axis at 500 pixels a decade from 20 Hz.
std::vector<ScalePair> LogPairs(const std::vector<std::pair<double, double>>& readings) {
  std::vector<ScalePair> pairs;
  for (const auto& [trueHz, readHz] : readings)
    pairs.push_back({100 + 500 * std::log10(trueHz / 20), std::log10(readHz)});
  return pairs;
}

TEST(FitScale, LetsAgreeingLabelsOutvoteMisreads) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> readings;  // true value, value read
    std::size_t agreeing;                             // 0: no fit
  };
  const Case cases[] = {
      {"all read right", {{20, 20}, {100, 100}, {1000, 1000}, {10000, 10000}}, 4},
      {"1000 read as 100", {{20, 20}, {100, 100}, {1000, 100}, {10000, 10000}}, 3},
      {"a stray number", {{20, 20}, {100, 100}, {700, 7033921}, {1000, 1000}}, 3},
      {"two, both right", {{100, 100}, {1000, 1000}}, 2},
      {"one only", {{100, 100}}, 0},
      // Three labels, each pair agreeing with a different line: no way to
      // tell which is right.
      {"three that disagree", {{100, 100}, {1000, 100}, {10000, 20}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pairs = LogPairs(c.readings);
    const auto fit = FitScale(pairs, 1.0);
    if (c.agreeing == 0) {
      EXPECT_FALSE(fit);
      continue;
    }
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->Agreeing.size(), c.agreeing);
    // 500 pixels a decade, 20 Hz at pixel 100.
    EXPECT_NEAR(1 / fit->Slope, 500, 1e-6);
    EXPECT_NEAR((std::log10(20) - fit->Offset) / fit->Slope, 100, 1e-6);
  }
}

}  // namespace
}  // namespace trimscribe
