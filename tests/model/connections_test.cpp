/*
 * Checks how connection points are edited and how the grid curve is redrawn between them.
 * PlaceConnection changes just the list and its Current index; InterpolateAround then finds the
 * neighbours in that list, rewrites the grid points between them on straight lines over ln f, and
 * sets Dirty. BatchInterpolation must leave the same grid as those calls made singly, and
 * RemoveConnection takes out the current point and redraws the gap. Many tests first fill the grid
 * with a sentinel value, so that they can check which slots were written as well as what was
 * written.
 */
#include "model/connections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/grid.h"
#include "model/units.h"
#include "tests/support/model_fixture.h"

namespace trimscribe {
namespace {

using testing::ModelFixture;

// In dB. Levels pass through a power and a logarithm, so they come back with rounding error.
// Phases are compared in degrees with wider tolerances, because their numbers are larger.
constexpr double kDbTolerance = 1e-12;
// About 6.02 dB and 14.3 degrees. Both values are exact in binary, so an untouched slot can be
// recognised with a plain ==.
constexpr double kSentinelMagnitude = 2.0;
constexpr double kSentinelPhase = 0.25;

// Meant for slots that hold a level. The tests read the end marker's Magnitude directly, as its 0
// has no level in dB.
double LevelAt(const EditorState& state, int slot) {
  return DbFromMagnitude((*state.Graph)[slot].Magnitude);
}

double DegreesAt(const EditorState& state, int slot) {
  return DegreesFromRadians((*state.Graph)[slot].Phase);
}

double FrequencyAt(const EditorState& state, int slot) {
  return (*state.Graph)[slot].Frequency;
}

// Level and phase on the straight line over ln f from (f0, y0) to (f1, y1).
double OnLine(double f, double f0, double y0, double f1, double y1) {
  // Halfway in ln f is the geometric mean: for f = 316.2 between 100 and 1000 Hz the quotient is
  // 0.5, so ends of 0 and 6 dB give 3 dB. The two frequencies must be positive and different.
  return y0 + (y1 - y0) * std::log(f / f0) / std::log(f1 / f0);
}

// Both values must match, since a drawn curve could meet one of them by chance.
bool IsSentinel(const EditorState& state, int slot) {
  const GraphPoint& p = (*state.Graph)[slot];
  return p.Magnitude == kSentinelMagnitude && p.Phase == kSentinelPhase;
}

// A 48 kHz state whose grid points all carry a value no interpolation
// produces, so untouched points are recognisable, and whose list holds the
// given points (grid slot, level dB, phase degrees) in the given order.
struct Anchor {
  int slot;
  double db;
  double degrees;
};

// The curve is deliberately not drawn through the anchors: the list holds their levels while the
// grid still holds sentinels. The end marker and the slots after it keep the fixture's values.
ModelFixture WithAnchors(const std::vector<Anchor>& anchors) {
  ModelFixture f(48000);
  for (int k = 0; k < kGridPoints; ++k) {
    (*f.state.Graph)[k].Magnitude = kSentinelMagnitude;
    (*f.state.Graph)[k].Phase = kSentinelPhase;
  }
  ConnectionList& list = f.state.Connections;
  // Drops the fixture's own end points, so that the anchors make up the whole list.
  list.Count = 0;
  for (const Anchor& a : anchors) {
    // The list counts from 1, so the count is raised first and then serves as the index of the new
    // entry.
    ++list.Count;
    list[list.Count] = {FrequencyAt(f.state, a.slot), MagnitudeFromDb(a.db),
                        RadiansFromDegrees(a.degrees)};
  }
  list.Current = 1;
  // Cleared so that a later true can only come from the call under test.
  f.state.Dirty = false;
  return f;
}

// The list is changed first, because the interpolation looks for its neighbours in the list as it
// then stands. The result of the placement is not checked here.
void Place(EditorState& state, double frequency, double level, double phase) {
  PlaceConnection(state, frequency, level, phase);
  InterpolateAround(state, frequency, level, phase);
}

// PlaceConnection against the list 16.11328125, 500, 500.9, 24000.
struct PlaceRow {
  const char* name;
  double frequency;
  PlaceResult result;
  // Expected index of the placed point, counted from 1. Current must point to it as well.
  int index;
  std::vector<double> frequencies;  // the list afterwards
};

// GoogleTest calls this to print the parameter; without it a failure would show the row as raw
// bytes.
void PrintTo(const PlaceRow& row, std::ostream* os) {
  *os << row.name;
}

class PlaceTable : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(PlaceTable, UpdatesWithin1HzOrInsertsInOrder) {
  const PlaceRow& row = GetParam();
  ModelFixture f(48000);
  ConnectionList& list = f.state.Connections;
  list.Count = 4;
  list.Current = 1;
  list[1] = {16.11328125, 1.0, 0.0};
  list[2] = {500.0, 1.0, 0.0};
  list[3] = {500.9, 1.0, 0.0};
  list[4] = {24000.0, 1.0, 0.0};
  // Kept to show that placing a point leaves the grid alone.
  const CorrectionGraph graphBefore = *f.state.Graph;

  EXPECT_EQ(PlaceConnection(f.state, row.frequency, 3.0, -45.0), row.result);

  EXPECT_EQ(list.Current, row.index);
  // An ASSERT, because the loop below indexes the expected frequencies by the list's count.
  ASSERT_EQ(list.Count, static_cast<int>(row.frequencies.size()));
  for (int k = 1; k <= list.Count; ++k) {
    EXPECT_EQ(list[k].Frequency, row.frequencies[static_cast<std::size_t>(k - 1)]) << k;
    // The placed entry must carry the new level and phase, and the others must keep theirs even if
    // they moved up by one index.
    const bool placed = k == row.index;
    EXPECT_EQ(list[k].Magnitude, placed ? MagnitudeFromDb(3.0) : 1.0) << k;
    EXPECT_EQ(list[k].Phase, placed ? RadiansFromDegrees(-45.0) : 0.0) << k;
  }
  // Placing alone neither marks the state as changed nor touches a grid point; both are left to
  // the interpolation.
  EXPECT_FALSE(f.state.Dirty);
  EXPECT_EQ(std::memcmp(&graphBefore, f.state.Graph, sizeof graphBefore), 0);
}

// The window of 1 Hz is open at its edge. 499.2 is 0.8 Hz from 500 and updates that entry, which
// keeps its frequency, while 499.0 is exactly 1 Hz away and becomes a new entry. The end points
// follow the same rule: 23999.5 updates 24000, and 30000 or 10 becomes a new end.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceTable,
    ::testing::Values(
        // Both 500 and 500.9 lie within 1 Hz; the higher index wins and keeps
        // its own frequency.
        PlaceRow{"TwoWithin1HzHigherIndexWins",
                 500.5,
                 PlaceResult::Updated,
                 3,
                 {16.11328125, 500, 500.9, 24000}},
        PlaceRow{"OneMatchBelow", 499.2, PlaceResult::Updated, 2, {16.11328125, 500, 500.9, 24000}},
        PlaceRow{"ExactlyOneHzAwayInserts",
                 499.0,
                 PlaceResult::Inserted,
                 2,
                 {16.11328125, 499, 500, 500.9, 24000}},
        PlaceRow{"BetweenInsertsInOrder",
                 1000.0,
                 PlaceResult::Inserted,
                 4,
                 {16.11328125, 500, 500.9, 1000, 24000}},
        PlaceRow{"AboveAllInsertsAtCountPlusOne",
                 30000.0,
                 PlaceResult::Inserted,
                 5,
                 {16.11328125, 500, 500.9, 24000, 30000}},
        PlaceRow{"BelowAllInsertsFirst",
                 10.0,
                 PlaceResult::Inserted,
                 1,
                 {10, 16.11328125, 500, 500.9, 24000}},
        PlaceRow{
            "EndPointUpdated", 23999.5, PlaceResult::Updated, 4, {16.11328125, 500, 500.9, 24000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceConnection, FullListRefusesAFurtherPointButStillUpdates) {
  ModelFixture f(48000);
  ConnectionList& list = f.state.Connections;
  // Fills the list with entries 10 Hz apart, so that entry k lies at 10 * k Hz and a frequency is
  // within 1 Hz of at most one of them.
  list.Count = kMaxConnections;
  for (int k = 1; k <= kMaxConnections; ++k)
    list[k] = {10.0 * k, 1.0, 0.0};
  list.Current = 7;
  const ConnectionList before = list;

  // 1234.5 is 4.5 Hz from its nearest entry, so it would need a new one. The refusal must leave
  // the whole list as it was, Current included.
  EXPECT_EQ(PlaceConnection(f.state, 1234.5, 6.0, 90.0), PlaceResult::Full);
  EXPECT_EQ(std::memcmp(&before, &list, sizeof before), 0);

  // 1230.4 is 0.4 Hz from entry 123, which lies at 1230 Hz. An update needs no free place, so it
  // works in a full list.
  EXPECT_EQ(PlaceConnection(f.state, 1230.4, 6.0, 90.0), PlaceResult::Updated);
  EXPECT_EQ(list.Count, kMaxConnections);
  EXPECT_EQ(list.Current, 123);
  EXPECT_EQ(list[123].Frequency, 1230.0);
  EXPECT_EQ(list[123].Magnitude, MagnitudeFromDb(6.0));
}

TEST(InterpolateAround, FreshGraphRisesAndFallsLinearlyInLnF) {
  ModelFixture f(48000);
  NewGraph(f.state);  // File > New: the upper end point lies at 24000 Hz
  // Snapped so that the peak falls exactly on a grid point and one slot receives the placed value
  // itself.
  const double peak = SnapToGrid(f.state, 1000.0);
  int peakSlot = 0;
  // Ends only because the snapped frequency equals a grid frequency bit for bit.
  while (FrequencyAt(f.state, peakSlot) != peak)
    ++peakSlot;
  ASSERT_EQ(PlaceConnection(f.state, peak, 6.0, 90.0), PlaceResult::Inserted);
  InterpolateAround(f.state, peak, 6.0, 90.0);

  EXPECT_TRUE(f.state.Dirty);
  EXPECT_EQ(f.state.Connections.Count, 3);
  EXPECT_EQ(f.state.Connections.Current, 2);
  const double low = FrequencyAt(f.state, 0);
  for (int slot : {0, 1, 20, 60, 100, peakSlot - 1}) {
    const double g = FrequencyAt(f.state, slot);
    EXPECT_NEAR(LevelAt(f.state, slot), OnLine(g, low, 0, peak, 6), kDbTolerance) << slot;
    EXPECT_NEAR(DegreesAt(f.state, slot), OnLine(g, low, 0, peak, 90), 1e-11) << slot;
  }
  // The peak's own slot gets the converted values directly instead of a point on a line, hence the
  // exact comparison.
  EXPECT_EQ((*f.state.Graph)[peakSlot].Magnitude, MagnitudeFromDb(6.0));
  EXPECT_EQ((*f.state.Graph)[peakSlot].Phase, RadiansFromDegrees(90.0));
  // The right line ends at 24000 Hz, above the last grid point at 23625 Hz, so slot 308 does not
  // reach 0 dB but stays near 0.03 dB.
  for (int slot : {peakSlot + 1, 200, 250, 300, 308}) {
    const double g = FrequencyAt(f.state, slot);
    EXPECT_NEAR(LevelAt(f.state, slot), OnLine(g, peak, 6, 24000, 0), kDbTolerance) << slot;
    EXPECT_NEAR(DegreesAt(f.state, slot), OnLine(g, peak, 90, 24000, 0), 1e-11) << slot;
  }
  // Rising to the peak, falling after it.
  for (int slot = 1; slot < kGridPoints; ++slot) {
    // Neighbouring slots must differ strictly, so a flat step or a slot that was skipped would
    // fail.
    if (slot <= peakSlot) {
      EXPECT_GT(LevelAt(f.state, slot), LevelAt(f.state, slot - 1)) << slot;
    } else {
      EXPECT_LT(LevelAt(f.state, slot), LevelAt(f.state, slot - 1)) << slot;
    }
  }
  // Slot 309 is the end marker; the right segment has to stop before it.
  EXPECT_EQ((*f.state.Graph)[309].Magnitude, 0.0);
}

TEST(InterpolateAround, GeometricMeanOf100HzAnd1kHzGetsHalfTheLevel) {
  // A hand-made graph: 100 Hz, their geometric mean, 1 kHz, then the end
  // marker at half the rate.
  ModelFixture f;
  // Half the rate, 24000 Hz, is what makes slot 3 the end marker of this short graph.
  f.state.SampleRate = 48000;
  CorrectionGraph& graph = *f.state.Graph;
  graph[0] = {100.0, 1.0, 0.0};
  graph[1] = {std::sqrt(100.0 * 1000.0), 1.0, 0.0};
  graph[2] = {1000.0, 1.0, 0.0};
  graph[3] = {24000.0, 1.0, 0.0};
  ConnectionList& list = f.state.Connections;
  // 1000 Hz is not in the list yet, so placing it inserts a point between these two.
  list.Count = 2;
  list[1] = {100.0, 1.0, 0.0};
  list[2] = {24000.0, 1.0, 0.0};

  Place(f.state, 1000.0, 6.0, 0.0);

  // The mean is about 316.2 Hz, halfway between 100 and 1000 Hz in ln f, so it gets half of 6 dB.
  EXPECT_NEAR(LevelAt(f.state, 1), 3.0, kDbTolerance);
  EXPECT_EQ(LevelAt(f.state, 0), 0.0);
  EXPECT_EQ(graph[2].Magnitude, MagnitudeFromDb(6.0));
  EXPECT_EQ(graph[3].Magnitude, 1.0);  // the end marker is not part of the curve
}

TEST(InterpolateAround, RewritesLowerNeighboursPointAndLeavesUpperNeighboursPoint) {
  ModelFixture f = WithAnchors({{0, 0, 0}, {100, -6, -30}, {200, 4, 20}, {308, 0, 0}});
  // The new point becomes entry 3, between the anchors at slots 100 and 200. Only these two
  // neighbours matter; the anchors at 0 and 308 must have no effect.
  Place(f.state, FrequencyAt(f.state, 150), 0.0, 0.0);

  EXPECT_EQ(f.state.Connections.Count, 5);
  EXPECT_EQ(f.state.Connections.Current, 3);
  // The left segment begins at the lower neighbour's own slot and goes no further down.
  EXPECT_TRUE(IsSentinel(f.state, 99));
  // The slot held the sentinel, so -6 dB shows that the lower neighbour's grid point was rewritten
  // from its list entry.
  EXPECT_NEAR(LevelAt(f.state, 100), -6.0, kDbTolerance);
  EXPECT_NEAR(DegreesAt(f.state, 100), -30.0, 1e-11);
  const double f100 = FrequencyAt(f.state, 100);
  const double f150 = FrequencyAt(f.state, 150);
  const double f200 = FrequencyAt(f.state, 200);
  for (int slot : {101, 125, 149}) {
    const double g = FrequencyAt(f.state, slot);
    EXPECT_NEAR(LevelAt(f.state, slot), OnLine(g, f100, -6, f150, 0), kDbTolerance) << slot;
    EXPECT_NEAR(DegreesAt(f.state, slot), OnLine(g, f100, -30, f150, 0), 1e-11) << slot;
  }
  for (int slot : {151, 175, 199}) {
    const double g = FrequencyAt(f.state, slot);
    EXPECT_NEAR(LevelAt(f.state, slot), OnLine(g, f150, 0, f200, 4), kDbTolerance) << slot;
    EXPECT_NEAR(DegreesAt(f.state, slot), OnLine(g, f150, 0, f200, 20), 1e-11) << slot;
  }
  // The right segment stops one slot short of the upper neighbour: the list gives 4 dB there, yet
  // the grid still shows the sentinel.
  EXPECT_TRUE(IsSentinel(f.state, 200));
  EXPECT_TRUE(IsSentinel(f.state, 201));
}

// With nothing below the point there is no left line to draw. Its own slot is set directly and the
// right segment runs up to the next anchor.
TEST(InterpolateAround, RePlacingTheFirstPointRunsNoLeftSegment) {
  ModelFixture f = WithAnchors({{0, 0, 0}, {150, 6, 45}, {308, 0, 0}});
  const double f0 = FrequencyAt(f.state, 0);
  ASSERT_EQ(PlaceConnection(f.state, f0, -3.0, -45.0), PlaceResult::Updated);
  InterpolateAround(f.state, f0, -3.0, -45.0);

  EXPECT_EQ(f.state.Connections.Current, 1);
  EXPECT_EQ((*f.state.Graph)[0].Magnitude, MagnitudeFromDb(-3.0));
  EXPECT_EQ((*f.state.Graph)[0].Phase, RadiansFromDegrees(-45.0));
  const double f150 = FrequencyAt(f.state, 150);
  for (int slot : {1, 50, 149}) {
    const double g = FrequencyAt(f.state, slot);
    EXPECT_NEAR(LevelAt(f.state, slot), OnLine(g, f0, -3, f150, 6), kDbTolerance) << slot;
    EXPECT_NEAR(DegreesAt(f.state, slot), OnLine(g, f0, -45, f150, 45), 1e-11) << slot;
  }
  // The upper neighbour's slot and the ones above it stay untouched.
  for (int slot = 150; slot < kGridPoints; ++slot)
    EXPECT_TRUE(IsSentinel(f.state, slot)) << slot;
}

// The mirror case: no neighbour above, so only the left segment and the point's own slot are
// written.
TEST(InterpolateAround, RePlacingTheLastPointRunsNoRightSegment) {
  ModelFixture f = WithAnchors({{0, 0, 0}, {150, 6, 45}, {308, 0, 0}});
  const double f308 = FrequencyAt(f.state, 308);
  ASSERT_EQ(PlaceConnection(f.state, f308, 2.0, 10.0), PlaceResult::Updated);
  InterpolateAround(f.state, f308, 2.0, 10.0);

  EXPECT_EQ(f.state.Connections.Current, 3);
  for (int slot = 0; slot < 150; ++slot)
    EXPECT_TRUE(IsSentinel(f.state, slot)) << slot;
  const double f150 = FrequencyAt(f.state, 150);
  // Slot 150 is part of the written range, since the left segment includes the lower neighbour's
  // slot.
  for (int slot : {150, 151, 250, 307}) {
    const double g = FrequencyAt(f.state, slot);
    EXPECT_NEAR(LevelAt(f.state, slot), OnLine(g, f150, 6, f308, 2), kDbTolerance) << slot;
    EXPECT_NEAR(DegreesAt(f.state, slot), OnLine(g, f150, 45, f308, 10), 1e-11) << slot;
  }
  EXPECT_EQ((*f.state.Graph)[308].Magnitude, MagnitudeFromDb(2.0));
  // The last point's slot is directly before the end marker, which must not be drawn over.
  EXPECT_EQ((*f.state.Graph)[309].Magnitude, 0.0);
}

// The neighbours come from one pass over the list as it stands (a loaded list
// need not be in order); among equal frequencies the starting candidate wins,
// then the lowest index.
struct NeighbourRow {
  const char* name;
  std::vector<Anchor> anchors;
  // The anchor that must be chosen below slot 150, and its level. Where several anchors share a
  // slot, the level tells which one was taken.
  int lowerSlot;
  double lowerDb;
  // The same for the side above slot 150.
  int upperSlot;
  double upperDb;
};

void PrintTo(const NeighbourRow& row, std::ostream* os) {
  *os << row.name;
}

class NeighbourTable : public ::testing::TestWithParam<NeighbourRow> {};

TEST_P(NeighbourTable, ChoosesNeighboursInOnePass) {
  const NeighbourRow& row = GetParam();
  ModelFixture f = WithAnchors(row.anchors);
  // Called without placing first: the rows already hold slot 150, and the order of their entries
  // is what is being tested.
  InterpolateAround(f.state, FrequencyAt(f.state, 150), 0.0, 0.0);
  // The lower neighbour's slot is rewritten from its entry, so the chosen level can be read there
  // directly.
  EXPECT_NEAR(LevelAt(f.state, row.lowerSlot), row.lowerDb, kDbTolerance);
  // Slot 0 has no slot before it to look at.
  if (row.lowerSlot > 0) {
    EXPECT_TRUE(IsSentinel(f.state, row.lowerSlot - 1));
  }
  // The upper neighbour's slot is not written, so the choice shows one slot lower, on the line
  // from 0 dB at slot 150 towards the neighbour's level.
  const int below = row.upperSlot - 1;
  EXPECT_NEAR(LevelAt(f.state, below),
              OnLine(FrequencyAt(f.state, below), FrequencyAt(f.state, 150), 0,
                     FrequencyAt(f.state, row.upperSlot), row.upperDb),
              kDbTolerance);
  EXPECT_TRUE(IsSentinel(f.state, row.upperSlot));
}

// In EqualFrequenciesLowestIndex the lower side takes entry 2 (-6 dB) over entry 3 (8 dB). The
// upper side takes entry 6 (2 dB), the last of the list, over entry 5 (1 dB), because the upper
// search starts from the last entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeighbourTable,
    ::testing::Values(
        NeighbourRow{"UnorderedList",
                     {{0, 0, 0}, {200, 4, 0}, {100, -6, 0}, {150, 0, 0}, {308, 0, 0}},
                     100,
                     -6,
                     200,
                     4},
        NeighbourRow{"EqualFrequenciesLowestIndex",
                     {{0, 0, 0}, {100, -6, 0}, {100, 8, 0}, {150, 0, 0}, {200, 1, 0}, {200, 2, 0}},
                     100,
                     -6,
                     200,
                     2},
        NeighbourRow{"StartingCandidateWins",
                     {{0, -2, 0}, {0, 8, 0}, {150, 0, 0}, {308, 0, 0}},
                     0,
                     -2,
                     308,
                     0},
        NeighbourRow{
            "NothingBelowKeepsSlotOne", {{120, 5, 0}, {150, 0, 0}, {308, 0, 0}}, 120, 5, 308, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Phase is interpolated as a plain number, without wrapping: from -170 to 170 degrees it climbs
// 340 degrees through zero and does not take the 20 degrees across 180.
TEST(InterpolateAround, PhaseRunsFromMinus170To170ThroughZero) {
  ModelFixture f = WithAnchors({{0, 0, 0}, {100, 0, -170}, {308, 0, 0}});
  Place(f.state, FrequencyAt(f.state, 200), 0.0, 170.0);
  const double f100 = FrequencyAt(f.state, 100);
  const double f200 = FrequencyAt(f.state, 200);
  int nearZero = 0;
  for (int slot = 100; slot <= 200; ++slot) {
    const double g = FrequencyAt(f.state, slot);
    const double degrees = DegreesAt(f.state, slot);
    EXPECT_NEAR(degrees, OnLine(g, f100, -170, f200, 170), 1e-10) << slot;
    if (slot > 100) {
      EXPECT_GT(degrees, DegreesAt(f.state, slot - 1)) << slot;
    }
    // Proof that the curve passes through zero. The 100 steps cover 340 degrees, 3.4 on average,
    // so some slots must fall within 5 degrees of it; a path across 180 would have none.
    if (std::fabs(degrees) < 5)
      ++nearZero;
  }
  EXPECT_GT(nearZero, 0);
}

TEST(InterpolateAround, PointAboveTheGridWritesTheEndMarker) {
  ModelFixture f(48000);
  NewGraph(f.state);  // upper end point at 24000 Hz, above the last grid point
  // 23700 Hz lies between the last grid point, 23625 Hz, and the end point at 24000 Hz.
  ASSERT_EQ(PlaceConnection(f.state, 23700.0, 3.0, 30.0), PlaceResult::Inserted);
  InterpolateAround(f.state, 23700.0, 3.0, 30.0);

  const CorrectionGraph& graph = *f.state.Graph;
  // The point's own value goes to the first slot that is not below it, which here is the end
  // marker. The marker keeps its frequency and takes only level and phase.
  EXPECT_EQ(graph[309].Frequency, 48000.0);
  EXPECT_EQ(graph[309].Magnitude, MagnitudeFromDb(3.0));
  EXPECT_EQ(graph[309].Phase, RadiansFromDegrees(30.0));
  // Nothing may be written beyond the marker.
  EXPECT_EQ(graph[310], (GraphPoint{0, 0, 0}));
  const double low = FrequencyAt(f.state, 0);
  EXPECT_NEAR(LevelAt(f.state, 308), OnLine(23625, low, 0, 23700, 3), kDbTolerance);
}

TEST(InterpolateAround, GraphWithoutEndMarkerIsNotWrittenPastItsEnd) {
  // Every slot lies below half of this rate: the scans must stop at the
  // block's end.
  ModelFixture f(48000);
  // Raises half the rate to 200000 Hz, so that no slot can serve as the end marker.
  f.state.SampleRate = 400000;
  for (int slot = kGridPoints + 1; slot < kGraphSlots; ++slot)
    (*f.state.Graph)[slot] = {100000.0 + 1000.0 * (slot - kGridPoints), 1.0, 0.0};
  // 350000 Hz is above the frequencies of all slots, so the left segment has to run to the last
  // slot and there is no slot for the point itself.
  Place(f.state, 350000.0, 3.0, 0.0);
  EXPECT_EQ(f.state.Connections.Count, 3);
  const double last = FrequencyAt(f.state, kGraphSlots - 1);
  // The last slot is still drawn, on the line from the fixture's upper end point at 23625 Hz and 0
  // dB to the new point.
  EXPECT_NEAR(LevelAt(f.state, kGraphSlots - 1), OnLine(last, 23625, 0, 350000, 3), kDbTolerance);
}

// The batch leaves the grid as the calls one by one would, bit for bit,
// whatever order the points come in: each grid point's last writer wins,
// including a later neighbour's rewrite of an earlier point's own grid point.
TEST(BatchInterpolation, LeavesTheGridAsTheCallsOneByOne) {
  struct Order {
    const char* name;
    std::vector<double> frequencies;
  };
  // One hundred points from about 16.9 Hz to 10.8 kHz, each some 6.7 percent above the one before.
  std::vector<double> rising;
  for (int k = 1; k < 300; k += 3)
    rising.push_back(16.5 * std::pow(1.022, k));
  const std::vector<double> falling(rising.rbegin(), rising.rend());
  std::vector<double> shuffled = rising;
  // A fixed pattern of swaps stands in for a random shuffle, so that a failure can be repeated.
  for (std::size_t k = 0; k + 7 < shuffled.size(); k += 5)
    std::swap(shuffled[k], shuffled[k + 7]);
  // In the last order the second 23700 only updates its entry, while 101.5 is 1.5 Hz from 100 and
  // is inserted. 23700 also brings the end marker into play.
  const std::vector<Order> orders = {
      {"rising", rising},
      {"falling", falling},
      {"shuffled", shuffled},
      {"outward from the middle", {1000, 2000, 500, 4000, 250, 8000, 125, 16000, 62.5}},
      {"above the grid and repeated", {23700, 100, 23700, 101.5, 20, 20000}},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    ModelFixture one = WithAnchors({{0, -6, -20}, {308, 0, 40}});
    ModelFixture batch = WithAnchors({{0, -6, -20}, {308, 0, 40}});
    BatchInterpolation grid(batch.state);
    for (std::size_t k = 0; k < order.frequencies.size(); ++k) {
      const double f = order.frequencies[k];
      const double level = std::sin(static_cast<double>(k)) * 9;
      const double phase = std::cos(static_cast<double>(k)) * 150;
      // In both runs only inserted points are interpolated. A point that updates an entry changes
      // the list but not the grid, until a later neighbour draws from that entry.
      if (PlaceConnection(one.state, f, level, phase) == PlaceResult::Inserted)
        InterpolateAround(one.state, f, level, phase);
      // Around is called directly after each placement, while the list holds just the points
      // placed so far. The neighbours must be those that the single calls would have seen.
      if (PlaceConnection(batch.state, f, level, phase) == PlaceResult::Inserted)
        grid.Around(f, level, phase);
    }
    // The grids are compared after Apply, which completes the batch.
    grid.Apply();
    EXPECT_TRUE(batch.state.Dirty);
    // Compares the bytes, so even 0.0 against -0.0 would fail. The loop below then names the first
    // slot that differs in value.
    EXPECT_EQ(std::memcmp(one.state.Graph, batch.state.Graph, sizeof(CorrectionGraph)), 0);
    for (int slot = 0; slot < kGraphSlots; ++slot)
      ASSERT_EQ((*one.state.Graph)[slot], (*batch.state.Graph)[slot]) << "slot " << slot;
  }
}

TEST(RemoveConnection, OnlyMiddlePointRestoresTheStraightLine) {
  ModelFixture f = WithAnchors({{0, -6, -20}, {308, 0, 40}});
  // The anchors leave the grid full of sentinels, so the straight line has to be drawn once before
  // the middle point bends it.
  InterpolateAround(f.state, FrequencyAt(f.state, 0), -6.0, -20.0);
  Place(f.state, FrequencyAt(f.state, 150), 10.0, 60.0);
  ASSERT_EQ(f.state.Connections.Count, 3);
  ASSERT_EQ(f.state.Connections.Current, 2);
  // Reset, because the interpolations above have set it.
  f.state.Dirty = false;

  RemoveConnection(f.state);

  EXPECT_EQ(f.state.Connections.Count, 2);
  // The entry before the removed one becomes current.
  EXPECT_EQ(f.state.Connections.Current, 1);
  EXPECT_TRUE(f.state.Dirty);
  const double f0 = FrequencyAt(f.state, 0);
  const double f308 = FrequencyAt(f.state, 308);
  for (int slot = 0; slot < 308; ++slot) {
    const double g = FrequencyAt(f.state, slot);
    EXPECT_NEAR(LevelAt(f.state, slot), OnLine(g, f0, -6, f308, 0), kDbTolerance) << slot;
    EXPECT_NEAR(DegreesAt(f.state, slot), OnLine(g, f0, -20, f308, 40), 1e-11) << slot;
  }
  // The point after the gap is here the last one, and its own slot is written too: it held the
  // sentinel, about 6 dB, before the removal.
  EXPECT_NEAR(LevelAt(f.state, 308), 0.0, kDbTolerance);
}

TEST(RemoveConnection, ReinterpolatesTheGapAndTheFollowingSegment) {
  ModelFixture f = WithAnchors({{0, 0, 0}, {100, 5, 0}, {200, -5, 0}, {308, 0, 0}});
  // Selects the anchor at slot 100, as RemoveConnection takes the current entry and has no index
  // argument.
  f.state.Connections.Current = 2;
  RemoveConnection(f.state);

  const ConnectionList& list = f.state.Connections;
  ASSERT_EQ(list.Count, 3);
  EXPECT_EQ(list.Current, 1);
  // The entries after the removed one move down by one place.
  EXPECT_EQ(list[2].Frequency, FrequencyAt(f.state, 200));
  EXPECT_EQ(list[3].Frequency, FrequencyAt(f.state, 308));
  const double f0 = FrequencyAt(f.state, 0);
  const double f200 = FrequencyAt(f.state, 200);
  const double f308 = FrequencyAt(f.state, 308);
  // Slot 100 held the removed point and now lies on the line between its former neighbours.
  EXPECT_NEAR(LevelAt(f.state, 100), OnLine(FrequencyAt(f.state, 100), f0, 0, f200, -5),
              kDbTolerance);
  // The segment after the following point is redrawn as well, as if that point had been placed
  // again; its upper neighbour's slot stays untouched.
  EXPECT_NEAR(LevelAt(f.state, 250), OnLine(FrequencyAt(f.state, 250), f200, -5, f308, 0),
              kDbTolerance);
  EXPECT_TRUE(IsSentinel(f.state, 308));
}

// Removing an end point must do nothing at all: the list, the Dirty flag and the grid stay as they
// were.
TEST(RemoveConnection, EndPointsAreNeverRemoved) {
  for (int current : {1, 3}) {
    ModelFixture f = WithAnchors({{0, 0, 0}, {150, 6, 0}, {308, 0, 0}});
    f.state.Connections.Current = current;
    const ConnectionList before = f.state.Connections;
    RemoveConnection(f.state);
    EXPECT_EQ(std::memcmp(&before, &f.state.Connections, sizeof before), 0) << current;
    EXPECT_FALSE(f.state.Dirty) << current;
    EXPECT_TRUE(IsSentinel(f.state, 150)) << current;
  }
}

// With a count of 2 both entries are end points. The larger counts show that the last index
// follows Count and is not a fixed place in the list.
TEST(IsEndpoint, FirstAndLastAtAnyCount) {
  ConnectionList list;
  for (int count : {2, 3, 17, kMaxConnections}) {
    list.Count = count;
    for (int index = 1; index <= count; ++index)
      EXPECT_EQ(IsEndpoint(list, index), index == 1 || index == count) << count << " " << index;
  }
}

}  // namespace
}  // namespace trimscribe
