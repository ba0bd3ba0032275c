/*
 * Builds a model at a chosen sample rate and checks its frequency grid exactly, then what works on
 * it: the list of connection points, snapping, the cursor and the pixel scale. The tests act on
 * the fixture's state and read the result back from it; those on resets first plant values a reset
 * would not leave, which tells kept from rewritten. Slots 0 to 308 are curve points, and slot 309
 * marks the end with the sample rate as its frequency. The cursor has to stay on the curve points.
 */
#include "model/grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/model_fixture.h"

namespace trimscribe {
namespace {

using testing::ModelFixture;

struct GridRow {
  std::int32_t rate;
  double slot0, slot1, slot150, slot308, slot309;
};

class GridTable : public ::testing::TestWithParam<GridRow> {};

TEST_P(GridTable, NewGraphBuildsTheGridExactly) {
  const GridRow row = GetParam();
  ModelFixture f(row.rate);
  const CorrectionGraph& g = *f.state.Graph;
  EXPECT_EQ(g[0].Frequency, row.slot0);
  EXPECT_EQ(g[1].Frequency, row.slot1);
  EXPECT_EQ(g[150].Frequency, row.slot150);
  EXPECT_EQ(g[308].Frequency, row.slot308);
  EXPECT_EQ(g[309].Frequency, row.slot309);
  EXPECT_EQ(EndMarker(g, row.rate), 309);
  for (int k = 0; k < kGridPoints; ++k) {
    EXPECT_EQ(g[k].Magnitude, 1.0) << k;
    EXPECT_EQ(g[k].Phase, 0.0) << k;
    if (k > 0) {
      EXPECT_LT(g[k - 1].Frequency, g[k].Frequency) << k;
    }
  }
  // The end marker's magnitude and phase are never written: zero after allocation.
  EXPECT_EQ(g[309].Magnitude, 0.0);
  EXPECT_EQ(g[309].Phase, 0.0);
  EXPECT_TRUE(f.state.GraphReady);
}

// The frequencies are whole multiples of rate / 32768, the same multiples at each rate. At 48000
// the step is 1.46484375 Hz: slot 0 is 11 steps, 16.11328125, and slot 308 is 16128 steps, 23625.
// A double holds these values exactly, so the test can ask for equality.
INSTANTIATE_TEST_SUITE_P(
    Rates, GridTable,
    ::testing::Values(GridRow{48000, 16.11328125, 17.578125, 773.4375, 23625, 48000},
                      GridRow{44100, 14.8040771484375, 16.14990234375, 710.595703125, 21705.46875,
                              44100},
                      GridRow{24000, 8.056640625, 8.7890625, 386.71875, 11812.5, 24000}),
    [](const auto& info) { return std::to_string(info.param.rate); });

TEST(NewGraph, KeepsEndMarkerValuesAndCursorAndResetsList) {
  ModelFixture f(48000);
  (*f.state.Graph)[309].Magnitude = 3.0;
  (*f.state.Graph)[309].Phase = 0.5;
  f.state.Cursor = 42;
  f.state.Dirty = true;
  f.state.Connections.Count = 5;
  NewGraph(f.state);
  EXPECT_EQ((*f.state.Graph)[309].Magnitude, 3.0);
  EXPECT_EQ((*f.state.Graph)[309].Phase, 0.5);
  EXPECT_EQ(f.state.Cursor, 42);
  EXPECT_FALSE(f.state.Dirty);
  const ConnectionList& list = f.state.Connections;
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.Current, 1);
  EXPECT_EQ(list[1], (GraphPoint{16.11328125, 1.0, 0.0}));
  // The upper end sits at half the rate, above the last grid point at 23625 Hz. After a change of
  // rate it sits on slot 308 instead, as the next test shows.
  EXPECT_EQ(list[2], (GraphPoint{24000, 1.0, 0.0}));
}

TEST(SetSampleRate, NewRateResetsListWithUpperEndOnLastGridPoint) {
  ModelFixture f(48000);
  f.state.Connections.Count = 3;
  f.state.Connections[3] = {5000, 2.0, 1.0};
  f.state.Cursor = 77;
  SetSampleRate(f.state, 44100);
  const ConnectionList& list = f.state.Connections;
  EXPECT_EQ(f.state.SampleRate, 44100);
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.Current, 2);
  EXPECT_EQ(list[1], (GraphPoint{14.8040771484375, 1.0, 0.0}));
  EXPECT_EQ(list[2], (GraphPoint{21705.46875, 1.0, 0.0}));
  // Entries past Count are set back too, so the old third point at 5000 Hz does not linger behind
  // the list.
  for (int i = 3; i <= kMaxConnections; ++i)
    EXPECT_EQ(list[i], (GraphPoint{0, 1.0, 0})) << i;
  EXPECT_EQ(f.state.Cursor, 77);
}

// A rebuild would put the magnitude back to 1 and Current to 2, so the planted 2.0 and 1 show that
// nothing ran.
TEST(SetSampleRate, SameRateChangesNothing) {
  ModelFixture f(48000);
  (*f.state.Graph)[10].Magnitude = 2.0;
  f.state.Connections.Current = 1;
  f.state.Dirty = true;
  SetSampleRate(f.state, 48000);
  EXPECT_EQ((*f.state.Graph)[10].Magnitude, 2.0);
  EXPECT_EQ(f.state.Connections.Current, 1);
  EXPECT_TRUE(f.state.Dirty);
}

struct SnapRow {
  const char* name;
  double f;
  // -10 is no frequency but the answer for anything above the last grid point; below slot 0 the
  // answer is slot 0 itself.
  double expected;
};

class Snap : public ::testing::TestWithParam<SnapRow> {};

TEST_P(Snap, At48k) {
  ModelFixture f(48000);
  EXPECT_EQ(SnapToGrid(f.state, GetParam().f), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Snap,
                         ::testing::Values(SnapRow{"Zero", 0, 16.11328125},
                                           SnapRow{"Negative", -5, 16.11328125},
                                           SnapRow{"BelowSlot0", 10, 16.11328125},
                                           SnapRow{"AtSlot0", 16.11328125, 16.11328125},
                                           SnapRow{"OnGridPoint", 773.4375, 773.4375},
                                           SnapRow{"LastGridPoint", 23625, 23625},
                                           SnapRow{"AboveLastGridPoint", 23700, -10},
                                           SnapRow{"HalfRate", 24000, -10},
                                           SnapRow{"AboveRate", 100000, -10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit between neighbours lies halfway on ln f, not on f. Between slots 0 and 1 that is about
// 16.83 Hz, where the arithmetic mean would be 16.85.
TEST(Snap, GeometricMeanGoesToTheLowerNeighbour) {
  ModelFixture f(48000);
  for (int slot : {1, 20, 21, 52, 53, 150, 308}) {
    const double lo = (*f.state.Graph)[slot - 1].Frequency;
    const double hi = (*f.state.Graph)[slot].Frequency;
    const long double mean = std::sqrt(static_cast<long double>(lo) * hi);
    double atMean = static_cast<double>(mean);
    // Rounding to double may land above the mean. Stepping down once leaves atMean at or below it
    // and the next double above it, so the two checks straddle the limit.
    if (atMean > mean)
      atMean = std::nextafter(atMean, 0.0);
    EXPECT_EQ(SnapToGrid(f.state, atMean), lo) << slot;
    EXPECT_EQ(SnapToGrid(f.state, std::nextafter(atMean, 1e9)), hi) << slot;
  }
}

// SnapToGrid answers -10 for 24000 Hz, but a cursor needs a slot, so it goes to the last curve
// point.
TEST(MoveCursorTo, SnapsAndStaysOnTheGridAboveIt) {
  ModelFixture f(48000);
  MoveCursorTo(f.state, 1000);
  EXPECT_EQ((*f.state.Graph)[f.state.Cursor].Frequency, SnapToGrid(f.state, 1000));
  MoveCursorTo(f.state, 0);
  EXPECT_EQ(f.state.Cursor, 0);
  MoveCursorTo(f.state, 24000);  // the upper end point after File > New
  EXPECT_EQ(f.state.Cursor, 308);
}

struct StepRow {
  std::int32_t rate;
  int stopSlot;
  double stopFrequency;
};

class StepDown : public ::testing::TestWithParam<StepRow> {};

// Slot 0 is not always the stop: at 44100 it lies at 14.80 Hz, but slot 1 is already below 17 Hz
// at 16.15 and holds the cursor. Thirty steps from slot 20 are more than enough, so the surplus
// ones must do nothing.
TEST_P(StepDown, StopsOnTheFirstPointBelow17Hz) {
  ModelFixture f(GetParam().rate);
  f.state.Cursor = 20;
  for (int i = 0; i < 30; ++i)
    StepCursor(f.state, CursorStep::Down);
  EXPECT_EQ(f.state.Cursor, GetParam().stopSlot);
  EXPECT_EQ((*f.state.Graph)[f.state.Cursor].Frequency, GetParam().stopFrequency);
}

INSTANTIATE_TEST_SUITE_P(Rates, StepDown,
                         ::testing::Values(StepRow{48000, 0, 16.11328125},
                                           StepRow{44100, 1, 16.14990234375},
                                           StepRow{24000, 12, 16.845703125}),
                         [](const auto& info) { return std::to_string(info.param.rate); });

// Two steps reach 308; the other three must not move on to the end marker in slot 309.
TEST(StepUp, StopsOnSlot308) {
  ModelFixture f(48000);
  f.state.Cursor = 306;
  for (int i = 0; i < 5; ++i)
    StepCursor(f.state, CursorStep::Up);
  EXPECT_EQ(f.state.Cursor, 308);
}

TEST(FrequencyAtX, InvertsTheColumnOfAFrequency) {
  ModelFixture f(48000);
  const double lowest = (*f.state.Graph)[0].Frequency;
  // Spreads the range from slot 0 to 24000 Hz over 746 pixels, about 102.1 per unit of ln f, so
  // column 100 stands for about 42.9 Hz.
  f.state.Scales.PixelsPerLnHz = 746 / std::log(24000 / lowest);
  EXPECT_EQ(FrequencyAtX(f.state, 0), lowest);
  for (int x : {1, 100, 422, 745}) {
    const double column =
        std::log(FrequencyAtX(f.state, x) / lowest) * f.state.Scales.PixelsPerLnHz;
    EXPECT_NEAR(column, x, 1e-9) << x;
  }
  f.state.Scales.PixelsPerLnHz = 0;  // before the first repaint
  EXPECT_EQ(FrequencyAtX(f.state, 10), lowest);
}

}  // namespace
}  // namespace trimscribe
