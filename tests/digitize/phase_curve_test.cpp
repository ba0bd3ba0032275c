// A phase curve read through the phase axis: unwrapped across the printed
// curve's ±180° steps and laid at the level trace's frequencies.
#include <gtest/gtest.h>

#include <cmath>

#include "digitize/axes_finder.h"
#include "digitize/digitize_error.h"

namespace trimscribe {
namespace {

// An upright frame whose y runs 0 (180°) to 360 (−180°): a degree a pixel.
PhaseScale DegreeAPixel() {
  PhaseScale scale;
  scale.ToFrame = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  scale.Slope = -1;
  scale.Offset = 180;
  return scale;
}

TracePoint At(double frequency, double degrees) {
  return {0, 180 - degrees, frequency, 0};
}

TEST(WithPhaseOf, UnwrapsThePrintedStepsAndLeavesOutTheirVerticalLines) {
  // The phase falls 100° a decade from 0° at 10 Hz, printed wrapped into
  // ±180°: at 10^2.8 Hz it steps from −180° up to +180°, a vertical line on
  // the chart.
  std::vector<TracePoint> printed;
  for (double u = 1; u <= 4.0001; u += 0.05) {
    const double degrees = -100 * (u - 1);
    printed.push_back(At(std::pow(10.0, u), std::remainder(degrees, 360.0)));
  }
  // The vertical line of the first step, where the trace crossed it.
  printed.push_back(At(std::pow(10.0, 2.8) * 1.001, 10));
  const std::vector<LevelPoint> levels = {{20, 0, 0}, {1000, 0, 0}, {5000, 0, 0}, {9500, 0, 0}};
  const auto phased = WithPhaseOf(levels, printed, DegreeAPixel());
  ASSERT_EQ(phased.size(), levels.size());
  EXPECT_NEAR(phased[0].Phase, -100 * std::log10(2.0), 1.0);
  EXPECT_NEAR(phased[1].Phase, -200, 1e-6);
  EXPECT_NEAR(phased[2].Phase, -100 * (std::log10(5000.0) - 1), 0.5);
  EXPECT_NEAR(phased[3].Phase, -100 * (std::log10(9500.0) - 1), 0.5);
}

TEST(WithPhaseOf, RefusesWhatItWouldHaveToGuess) {
  // One point only; a phase curve that stops at 1 kHz below levels to 10 kHz.
  EXPECT_THROW(WithPhaseOf({{100, 0, 0}}, {At(100, 0)}, DegreeAPixel()), DigitizeError);
  try {
    WithPhaseOf({{20, 0, 0}, {10000, 0, 0}}, {At(20, 0), At(500, -10), At(1000, -20)},
                DegreeAPixel());
    ADD_FAILURE() << "held the phase beyond the curve's end";
  } catch (const DigitizeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The phase curve covers only 20\u20131,000 Hz of the level curve's "
              "20\u201310,000 Hz: where a printed phase curve steps across \u00B1180\u00B0 its "
              "trace may stop, and nothing is guessed in its place.");
  }
}

}  // namespace
}  // namespace trimscribe
