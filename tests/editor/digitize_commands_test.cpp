// Applying a trace read off a chart image: the curve on the grid, the fewest
// connection points, the question, undo and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/connections.h"
#include "model/grid.h"
#include "model/minimum_phase.h"
#include "tests/support/fake_host.h"

namespace trimscribe {
namespace {

using testing::EditorFixture;

double LevelOf(const GraphPoint& point) {
  return DbFromMagnitude(point.Magnitude);
}

// The test curve in dB: a slow wave over log10 f with a 2.5 dB bump centred near 6.3 kHz, all
// lowered by 1 dB. At 1 kHz it gives about -2.65 dB. Having no corners, it cannot be matched
// exactly by straight pieces.
double Smooth(double frequency) {
  const double u = std::log10(frequency);
  return 3 * std::sin(1.9 * u) + 2.5 * std::exp(-std::pow((u - 3.8) / 0.25, 2)) - 1;
}

// `count` samples of `level` evenly over log f from `low` to `high`.
std::vector<LevelPoint> Sampled(double (*level)(double), double low, double high, int count) {
  // Dividing by count - 1 puts the first sample on the low end and the last on the high end, so
  // count must be at least 2. From 25 to 18000 Hz with 1500 samples, each is about 0.44 % above
  // the one before.
  std::vector<LevelPoint> trace;
  for (int i = 0; i < count; ++i) {
    const double f = low * std::pow(high / low, static_cast<double>(i) / (count - 1));
    trace.push_back({f, level(f), 0});
  }
  return trace;
}

// The graph the connection list gives when every point is re-placed, as ADD
// would: each one's InterpolateAround in turn.
CorrectionGraph Reinterpolated(EditorFixture& f) {
  EditorState copy = f.state();
  CorrectionGraph graph = f.graph();
  // The copied state still points at the editor's own graph. Redirecting it to the local copy
  // keeps the interpolation from changing the curve that the caller compares with.
  copy.Graph = &graph;
  const ConnectionList& list = copy.Connections;
  for (int k = 1; k <= list.Count; ++k)
    InterpolateAround(copy, list[k].Frequency, LevelOf(list[k]), 0);
  return graph;
}

TEST(ApplyTrace, PutsTheTraceOnTheGridAsFewConnectionPointsWithinATenthOfADb) {
  EditorFixture f;
  const auto trace = Sampled(Smooth, 25, 18000, 1500);
  f.host.answers = {false};  // keep 0 degrees
  ASSERT_TRUE(f.editor.ApplyTrace(trace).done());

  const CorrectionGraph& graph = f.graph();
  for (int slot = 0; slot < kGridPoints; ++slot) {
    const double frequency = graph[slot].Frequency;
    SCOPED_TRACE(frequency);
    // Frequencies must be the grid's own, to the last bit, since connection points are matched to
    // slots by equal frequency.
    EXPECT_EQ(frequency, GridFrequency(slot, 48000));
    EXPECT_EQ(graph[slot].Phase, 0);
    // Held at the end values outside the traced range.
    const double expected = Smooth(std::clamp(frequency, 25.0, 18000.0));
    EXPECT_NEAR(LevelOf(graph[slot]), expected, 0.01);
  }
  const ConnectionList& list = f.state().Connections;
  EXPECT_EQ(list[1].Frequency, graph[0].Frequency);
  EXPECT_EQ(list[list.Count].Frequency, graph[kLastGridSlot].Frequency);
  // 1500 samples have to shrink to fewer than 60 points. The rebuilt curve below sets the opposite
  // limit: too few points and it would stray more than 0.1 dB from the graph.
  EXPECT_LT(list.Count, 60);
  EXPECT_EQ(list.Current, 1);
  const CorrectionGraph again = Reinterpolated(f);
  for (int slot = 0; slot < kGridPoints; ++slot)
    EXPECT_NEAR(LevelOf(again[slot]), LevelOf(graph[slot]), 0.1) << slot;

  EXPECT_TRUE(f.state().Dirty);
  // The summary ends with the question about the phase the trace lacks.
  EXPECT_TRUE(f.host.messages.empty());
  // The summary and the phase question share one dialog, which is why no separate message may
  // appear.
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0].caption, "Apply Trace");
  EXPECT_EQ(f.host.questions[0].text,
            "Trace applied: 1500 points traced from 25 Hz to 18000 Hz, placed as " +
                std::to_string(list.Count) +
                " connection points.\nThe file gives no phase. Use the minimum phase of its "
                "levels?");
}

TEST(ApplyTrace, YesGivesTheMinimumPhaseOfTheLevelsToCurveAndConnectionPoints) {
  EditorFixture f;
  f.host.answers = {true};
  const Outcome outcome = f.editor.ApplyTrace(Sampled(Smooth, 25, 18000, 400));
  ASSERT_TRUE(outcome.done());
  const CorrectionGraph& graph = f.graph();
  // The expected phase comes from the levels on the grid, not from the trace, because the curve is
  // held flat outside 25 to 18000 Hz and that part counts too.
  std::vector<double> frequencies;
  std::vector<double> levels;
  for (int slot = 0; slot < kGridPoints; ++slot) {
    frequencies.push_back(graph[slot].Frequency);
    levels.push_back(LevelOf(graph[slot]));
  }
  const std::vector<double> expected = MinimumPhase(frequencies, levels);
  for (int slot = 0; slot < kGridPoints; ++slot) {
    EXPECT_NEAR(DegreesFromRadians(graph[slot].Phase), expected[static_cast<std::size_t>(slot)],
                1e-9)
        << slot;
  }
  const ConnectionList& list = f.state().Connections;
  for (int k = 1; k <= list.Count; ++k) {
    // Looks up the slot by exact frequency. When nothing matches, the search ends past the last
    // slot and the assertion below stops the test before the graph is read there.
    const int slot = static_cast<int>(
        std::find_if(graph.Slots.begin(), graph.Slots.end(),
                     [&](const GraphPoint& p) { return p.Frequency == list[k].Frequency; }) -
        graph.Slots.begin());
    ASSERT_LT(slot, kGridPoints);
    EXPECT_EQ(list[k].Phase, graph[slot].Phase) << k;
  }
  // Takes the last line of the message; without a line break the whole message would be compared.
  EXPECT_EQ(outcome.Message.substr(outcome.Message.rfind('\n') + 1),
            "Phase: the minimum phase of the levels.");
}

TEST(ApplyTrace, NeedsNoMorePointsThanTheCurveHasCorners) {
  // Straight over ln f between three corners near 100 Hz, 1 kHz and 5 kHz
  // (grid points at 48 kHz): the ends and the corners are all it takes, and
  // no fewer will do. (A grid point next to a corner may stand in for it.)
  EditorFixture f;
  const double corners[] = {GridFrequency(60, 48000), GridFrequency(150, 48000),
                            GridFrequency(228, 48000)};
  const double levels[] = {-2, 4, 1};
  std::vector<LevelPoint> trace;
  for (int i = 0; i < 3; ++i)
    trace.push_back({corners[i], levels[i], 0});
  ASSERT_TRUE(f.editor.ApplyTrace(trace).done());
  const ConnectionList& list = f.state().Connections;
  // Three corners and the two grid ends make five. The ends are needed because the curve runs flat
  // from them to the outer corners.
  ASSERT_EQ(list.Count, 5);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(std::log(list[i + 2].Frequency / corners[i]), 0, 0.05) << i;
}

TEST(ApplyTrace, IsOneUndoStepAndAsksAboutUnsavedWork) {
  EditorFixture f;
  f.state().Dirty = true;
  const CorrectionGraph before = f.graph();
  f.host.answers = {false};
  EXPECT_TRUE(f.editor.ApplyTrace(Sampled(Smooth, 25, 18000, 50)).cancelled());
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0].text, "Current informations will be deletet. Continue?");
  EXPECT_EQ(std::memcmp(&before, &f.graph(), sizeof before), 0);

  // The work still counts as unsaved, and with no answer queued the host says yes, so this second
  // attempt goes through.
  ASSERT_TRUE(f.editor.ApplyTrace(Sampled(Smooth, 25, 18000, 50)).done());
  EXPECT_NE(std::memcmp(&before, &f.graph(), sizeof before), 0);
  f.editor.Undo();
  EXPECT_EQ(std::memcmp(&before, &f.graph(), sizeof before), 0);
  EXPECT_EQ(f.state().Connections.Count, 2);
}

TEST(ApplyTrace, RefusesATraceItCannotPlace) {
  // The cases run from no points at all to points that are distinct but too close together, then
  // to a range above the grid. The last one fails on level: 9000 dB is a magnitude of 10 to the
  // power 450, more than a double can hold.
  struct Case {
    const char* name;
    std::vector<LevelPoint> trace;
    const char* message;
  };
  const Case cases[] = {
      {"empty",
       {},
       "The trace is too short to place: it needs points at two different frequencies."},
      {"one frequency",
       {{1000, 1, 0}, {1000, 2, 0}},
       "The trace is too short to place: it needs points at two different frequencies."},
      {"between two grid points",
       {{1000, 1, 0}, {1001, 2, 0}},
       "The trace is too short to place: from 1000 Hz to 1001 Hz it spans fewer than two grid "
       "points."},
      {"above the grid",
       {{30000, 1, 0}, {40000, 2, 0}},
       "The trace is too short to place: from 30000 Hz to 40000 Hz it spans fewer than two grid "
       "points."},
      {"level without a magnitude",
       {{100, 1, 0}, {1000, 9000, 0}},
       "The trace reaches 9,000.0 dB, a level the curve cannot hold: check the reference points' "
       "levels."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    // Set so that the empty question list further down proves the trace is checked before the user
    // is asked about unsaved work.
    f.state().Dirty = true;
    const CorrectionGraph graph = f.graph();
    const ConnectionList list = f.state().Connections;
    EXPECT_EQ(f.editor.ApplyTrace(c.trace), Outcome::Refused(c.message));
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0], c.message);
    EXPECT_TRUE(f.host.questions.empty());
    EXPECT_EQ(std::memcmp(&graph, &f.graph(), sizeof graph), 0);
    // The list is compared as a whole, including which point is current, so a refusal may not even
    // move the selection.
    EXPECT_EQ(std::memcmp(&list, &f.state().Connections, sizeof list), 0);
    EXPECT_FALSE(f.editor.CanUndo());
  }
}

}  // namespace
}  // namespace trimscribe
