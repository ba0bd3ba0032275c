// What a tick label's text stands for, and the fit that lets the labels
// that agree outvote misread ones: no recognition library involved.
#include <gtest/gtest.h>

#include <cmath>

#include "digitize/axes_finder.h"

namespace trimscribe {
namespace {

TEST(ParseTickLabel, ReadsWhatTickLabelsHold) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"20", 20},
      {"1k", 1000},
      {"2.5k", 2500},
      {"10K", 10000},
      {"10000", 10000},
      {"20 Hz", 20},
      {"2 kHz", 2000},
      {"20kHz", 20000},
      {"+4", 4},
      {"-4", -4},
      {"\xE2\x88\x92"
       "4",
       -4},  // U+2212 MINUS SIGN
      {"\xE2\x80\x93"
       "10 dB",
       -10},
      {"5 dB", 5},
      {"0.5", 0.5},
      {"10^3", 1000},
      {"10^-1", 0.1},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"dB", std::nullopt},
      {"1.2.3", std::nullopt},
      {"12^3", std::nullopt},
      {"10^", std::nullopt},
      {"4-", std::nullopt},
      {"kHz", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTickLabel(c.text), c.value);
  }
}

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
