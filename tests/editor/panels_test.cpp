/*
 * Runs the editor's panel commands against a fake host and checks what they leave behind. A test
 * types texts into the host's fields, calls a command, and then reads the messages, focus, repaint
 * count and field texts from the host and the curve, connection list, cursor and unsaved mark from
 * the editor state. Refusals are compared with a Snapshot, which has to be taken after the setup
 * and before the command. The ruler tests cover both directions: millimetre readings turned into a
 * connection point, and a point turned back into readings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/connections.h"
#include "tests/support/fake_host.h"
#include "tests/support/panel_refusals.h"

namespace trimscribe {
namespace {

using testing::EditorFixture;
using testing::kPanels;
using testing::kRuler;
using testing::PanelCommand;
using testing::PanelRefusal;
using testing::Texts;

// Applies the texts in order, so a later call overrides an earlier one field by field. Tests use
// this to put a complete valid set in place first and then spoil single fields.
void SetTexts(EditorFixture& f, const Texts& texts) {
  for (const auto& [field, text] : texts)
    f.host[field] = text;
}

// Everything a refused command must leave as it was.
struct Snapshot {
  // Copies everything by value, so what the command changes afterwards can't reach the copy.
  explicit Snapshot(EditorFixture& f)
      : graph(f.graph()),
        list(f.state().Connections),
        cursor(f.state().Cursor),
        dirty(f.state().Dirty),
        texts(f.host.texts),
        editable(f.host.connectionEditable) {}

  void ExpectSame(EditorFixture& f) const {
    // Comparing bytes covers the whole object, including list entries past Count, and tells a NaN
    // that stayed from one that changed, which == could not do.
    EXPECT_EQ(std::memcmp(&graph, &f.graph(), sizeof graph), 0) << "graph changed";
    EXPECT_EQ(std::memcmp(&list, &f.state().Connections, sizeof list), 0) << "list changed";
    EXPECT_EQ(f.state().Cursor, cursor);
    EXPECT_EQ(f.state().Dirty, dirty);
    // Compared one by one so that a failure names the field by its index.
    for (int i = 0; i < kFieldCount; ++i)
      EXPECT_EQ(f.host.texts[i], texts[i]) << "field " << i;
    EXPECT_EQ(f.host.connectionEditable, editable);
  }

  CorrectionGraph graph;
  ConnectionList list;
  int cursor;
  bool dirty;
  // Indexed by the numeric value of Field, as the refusal test does when it patches single
  // entries.
  std::array<std::string, kFieldCount> texts;
  bool editable;
};

// Calls through the same public methods as the other tests. What Check returns is dropped, because
// a refusal is judged by the host and the state alone.
void RunCommand(EditorFixture& f, PanelCommand command) {
  switch (command) {
    case PanelCommand::Assign:
      f.editor.Assign();
      break;
    case PanelCommand::Add:
      f.editor.Add();
      break;
    case PanelCommand::Check:
      f.editor.Check();
      break;
    case PanelCommand::AddConnection:
      f.editor.AddConnection();
      break;
  }
}

class Refusal : public ::testing::TestWithParam<PanelRefusal> {};

// Each row spoils an otherwise valid set of texts, so the message can only come from the fields
// the row names.
TEST_P(Refusal, ShowsItsMessageFocusesTheFieldAndChangesNothing) {
  const PanelRefusal& row = GetParam();
  EditorFixture f;
  SetTexts(f, kPanels);
  SetTexts(f, kRuler);
  SetTexts(f, row.texts);
  // Four different values, none of them a result of the ruler texts, so that even a single
  // overwritten member shows.
  const RulerScale ruler{1, 2, 3, 4};
  f.state().Ruler = ruler;
  Snapshot before(f);
  // Some commands write a field before they refuse. AddConnection, for one, puts -10.0 into Edit3
  // for a reading beyond the grid, and its adding step then refuses that. Such texts are patched
  // into the expected state here; all other fields must stay.
  for (const auto& [field, text] : row.written)
    before.texts[static_cast<std::size_t>(field)] = text;
  const int repaints = f.host.repaints;

  RunCommand(f, row.command);

  // Comparing the whole vector also proves that there was just one message: a command must stop at
  // its first refusal.
  EXPECT_EQ(f.host.messages, std::vector<std::string>{row.message});
  EXPECT_EQ(f.host.focus, row.focus);
  EXPECT_EQ(f.host.repaints, repaints);
  before.ExpectSame(f);
  // A value the ruler refuses leaves the scale as it was as well.
  if (row.message.ends_with(" is not a valid value")) {
    EXPECT_EQ(std::memcmp(&f.state().Ruler, &ruler, sizeof ruler), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Messages, Refusal, ::testing::ValuesIn(testing::PanelRefusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits themselves are valid input. The start-up list holds the two end points, so an
// accepted point makes the count 3 and lands at index 2. The exact comparison works because the
// expected values go through the same conversions from the same texts.
TEST(Add, AcceptsTheBoundsOfLevelAndPhase) {
  for (const auto& [level, phase] : {std::pair{"-30", "-180"}, {"30", "180"}, {"-30.00", "180"}}) {
    EditorFixture f;
    SetTexts(f, {{Field::Edit3, "1000"}, {Field::Edit4, level}, {Field::Edit5, phase}});
    f.editor.Add();
    EXPECT_TRUE(f.host.messages.empty()) << level << " " << phase;
    const ConnectionList& list = f.state().Connections;
    ASSERT_EQ(list.Count, 3);
    EXPECT_EQ(list[2].Magnitude, MagnitudeFromDb(std::stod(level)));
    EXPECT_EQ(list[2].Phase, RadiansFromDegrees(std::stod(phase)));
  }
}

// Follows one point through the whole command: "1,000" is read as 1000, snapped to 1007.8125 Hz,
// stored in the list, drawn into the curve, and shown again in the fields.
TEST(Add, PlacesInterpolatesMovesTheCursorAndRepaints) {
  EditorFixture f;
  SetTexts(f, {{Field::Edit3, "1,000"}, {Field::Edit4, "6"}, {Field::Edit5, "90"}});
  const int repaints = f.host.repaints;
  f.editor.Add();

  EXPECT_TRUE(f.host.messages.empty());
  const ConnectionList& list = f.state().Connections;
  ASSERT_EQ(list.Count, 3);
  EXPECT_EQ(list.Current, 2);
  EXPECT_EQ(list[2].Frequency, 1007.8125);  // the grid frequency nearest 1000 Hz
  EXPECT_EQ(f.graph()[f.state().Cursor].Frequency, 1007.8125);
  EXPECT_EQ(f.graph()[f.state().Cursor].Magnitude, MagnitudeFromDb(6));
  // Between two connection points the level in dB is linear in the logarithm of the frequency. The
  // lower end is 16.11328125 Hz at 0 dB and the new point has 6 dB, so the expected level is 6
  // times the share of the logarithmic distance covered.
  EXPECT_NEAR(
      DbFromMagnitude(f.graph()[100].Magnitude),
      6 * std::log(f.graph()[100].Frequency / 16.11328125) / std::log(1007.8125 / 16.11328125),
      1e-12);
  EXPECT_TRUE(f.state().Dirty);
  EXPECT_TRUE(f.host.connectionEditable);
  EXPECT_EQ(f.host.repaints, repaints + 1);
  // The fields show the stored point, not the typed text, so 1,000 becomes 1,007.8 after snapping.
  EXPECT_EQ(f.host[Field::Edit3], "1,007.8");
  EXPECT_EQ(f.host[Field::Edit4], "6.00");
  EXPECT_EQ(f.host[Field::Edit5], "90");
}

// The second entry, 1,008.5, is 0.6875 Hz from the stored 1007.8125, so it counts as the same
// point. Its level and phase are replaced while its frequency stays.
TEST(Add, WithinOneHzUpdatesThePointAndAddsNone) {
  EditorFixture f;
  SetTexts(f, {{Field::Edit3, "1000"}, {Field::Edit4, "6"}, {Field::Edit5, "90"}});
  f.editor.Add();
  SetTexts(f, {{Field::Edit3, "1,008.5"}, {Field::Edit4, "-3"}, {Field::Edit5, "-20"}});
  f.editor.Add();

  const ConnectionList& list = f.state().Connections;
  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(list.Count, 3);
  EXPECT_EQ(list.Current, 2);
  EXPECT_EQ(list[2].Frequency, 1007.8125);
  EXPECT_EQ(list[2].Magnitude, MagnitudeFromDb(-3));
  EXPECT_TRUE(f.host.connectionEditable);
}

TEST(Add, MatchAtAnotherGridFrequencyReinterpolatesAroundTheMatchedPoint) {
  // At 24 kHz the lowest grid points lie 0.73 Hz apart, so a grid frequency
  // can match a point on the neighbouring grid point.
  EditorFixture f;
  f.editor.SampleRateCommand(24000);
  // A reference to the live curve, bound after the rate command, so the checks below see what both
  // adds did to it.
  const CorrectionGraph& graph = f.graph();
  SetTexts(f, {{Field::Edit3, "9.52"}, {Field::Edit4, "4"}, {Field::Edit5, "0"}});
  f.editor.Add();
  ASSERT_EQ(f.state().Connections.Count, 3);
  ASSERT_EQ(f.state().Connections[2].Frequency, graph[2].Frequency);

  // 8.8 snaps to grid point 1 at about 8.79 Hz, which is 0.73 Hz from both the lower end point and
  // the point just added. The match is therefore ambiguous, and the result depends on the order of
  // the search.
  SetTexts(f, {{Field::Edit3, "8.8"}, {Field::Edit4, "-6"}, {Field::Edit5, "30"}});
  f.editor.Add();

  const ConnectionList& list = f.state().Connections;
  EXPECT_EQ(list.Count, 3);
  EXPECT_EQ(list.Current, 2);  // 8.79 matches both 8.06 and 9.52; the higher index wins
  EXPECT_EQ(list[2].Frequency, graph[2].Frequency);
  // The curve runs through the point as it is in the list.
  EXPECT_EQ(graph[2].Magnitude, MagnitudeFromDb(-6));
  EXPECT_EQ(graph[2].Phase, RadiansFromDegrees(30));
  // Grid point 1 lies between 0 dB at grid point 0 and -6 dB at grid point 2, so interpolation
  // must put it strictly between them. Were the curve drawn through the snapped frequency instead,
  // it would hold -6 dB itself.
  EXPECT_GT(DbFromMagnitude(graph[1].Magnitude), -6);
  EXPECT_LT(DbFromMagnitude(graph[1].Magnitude), 0);
  EXPECT_EQ(f.state().Cursor, 2);
}

// After New the upper end point sits at 24000 Hz, exactly half of 48000. The bound is exclusive,
// so adding the point just as it is shown must be refused.
TEST(Add, UpperEndPointAfterNewIsAboveTheGrid) {
  EditorFixture f;
  f.editor.NewCommand();
  f.editor.StepConnection(true);
  ASSERT_EQ(f.state().Connections.Current, 2);
  EXPECT_EQ(f.host[Field::Edit3], "24,000.0");
  // Taken after the step, because StepConnection itself changes the fields and the current point.
  const Snapshot before(f);
  f.editor.Add();
  EXPECT_EQ(f.host.messages,
            std::vector<std::string>{"Frequency to high, must be < Samplerate / 2"});
  EXPECT_EQ(f.host.focus, Field::Edit3);
  before.ExpectSame(f);
}

// Edit3 shows 16.1, rounded from 16.11328125. Adding must still match the first point and keep its
// exact frequency, or each edit of an end point would shift it or add a neighbour.
TEST(Add, FirstPointCurrentDisablesEditingAndAddUpdatesLevelAndPhaseOnly) {
  EditorFixture f;
  f.editor.NewCommand();
  ASSERT_EQ(f.state().Connections.Current, 1);
  EXPECT_FALSE(f.host.connectionEditable);
  EXPECT_EQ(f.host[Field::Edit3], "16.1");
  SetTexts(f, {{Field::Edit4, "2.5"}, {Field::Edit5, "-45"}});
  f.editor.Add();

  const ConnectionList& list = f.state().Connections;
  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.Current, 1);
  EXPECT_EQ(list[1], (GraphPoint{16.11328125, MagnitudeFromDb(2.5), RadiansFromDegrees(-45)}));
  EXPECT_EQ(f.graph()[0].Magnitude, MagnitudeFromDb(2.5));
  EXPECT_FALSE(f.host.connectionEditable);
  EXPECT_EQ(f.state().Cursor, 0);
}

TEST(Add, FullListIsRefused) {
  EditorFixture f;
  ConnectionList& list = f.state().Connections;
  // Fills all 320 entries with points 70 Hz apart, from 75 Hz to 22405 Hz. They are far enough
  // apart that a typed frequency can match at most one of them.
  list.Count = kMaxConnections;
  for (int k = 1; k <= kMaxConnections; ++k)
    list[k] = {5.0 + 70.0 * k, 1.0, 0.0};
  list.Current = 1;
  SetTexts(f, kPanels);
  const Snapshot before(f);

  f.editor.Add();
  EXPECT_EQ(f.host.messages, std::vector<std::string>{"Connection list is full (320 points)"});
  EXPECT_EQ(f.host.focus, Field::Edit3);
  before.ExpectSame(f);

  // A point that is already in the list can still be changed.
  f.host[Field::Edit3] = "985";
  // 985 is 5 + 70 * 14, so it matches entry 14 and needs no free place. The message count stays at
  // the one from the refusal, and the 6 dB comes from the panel texts, which that refusal left
  // alone.
  f.editor.Add();
  EXPECT_EQ(f.host.messages.size(), 1u);
  EXPECT_EQ(list.Current, 14);
  EXPECT_EQ(list[14].Magnitude, MagnitudeFromDb(6));
}

// Only the current index and the count matter here. With 320 points, 2 to 319 are editable; 1 and
// 320 are the end points, and 321 shows that an index past the list is not editable either.
TEST(Edit3Change, EditableExactlyBetweenTheEndPoints) {
  EditorFixture f;
  ConnectionList& list = f.state().Connections;
  list.Count = kMaxConnections;
  for (int current : {1, 2, 160, 319, 320, 321}) {
    list.Current = current;
    f.editor.Edit3Change();
    EXPECT_EQ(f.host.connectionEditable, current > 1 && current < kMaxConnections) << current;
  }
}

// Leaves three points with the middle one current, the smallest list from which one can be
// removed. The unsaved mark is cleared so that a test can tell whether Remove set it.
struct RemoveFixture : EditorFixture {
  RemoveFixture() {
    SetTexts(*this, {{Field::Edit3, "1000"}, {Field::Edit4, "6"}, {Field::Edit5, "90"}});
    editor.Add();
    state().Dirty = false;
  }
};

TEST(Remove, NoChangesNothing) {
  RemoveFixture f;
  ASSERT_EQ(f.state().Connections.Current, 2);
  const Snapshot before(f);
  // The fake host takes its answer to the next question from this list, so it must be filled
  // before the command asks.
  f.host.answers = {false};
  f.editor.Remove();
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0].caption, "Trimscribe for Kalvoro");
  EXPECT_EQ(f.host.questions[0].text, "Sure to remove current connection point?");
  before.ExpectSame(f);
}

// With the middle point gone, the curve must be drawn again between two end points at 0 dB. The
// tolerance allows for the rounding of the way through logarithms and back. The current index
// drops from 2 to 1, so the fields show the lower end point.
TEST(Remove, YesOnTheSecondOfThreeLeavesTwoWithTheFirstCurrent) {
  RemoveFixture f;
  f.host.answers = {true};
  f.editor.Remove();
  const ConnectionList& list = f.state().Connections;
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(list.Current, 1);
  EXPECT_FALSE(f.host.connectionEditable);
  EXPECT_TRUE(f.state().Dirty);
  EXPECT_EQ(f.host[Field::Edit3], "16.1");
  for (int slot = 0; slot < kGridPoints; ++slot)
    EXPECT_NEAR(DbFromMagnitude(f.graph()[slot].Magnitude), 0.0, 1e-12) << slot;
}

// Removing an end point would leave part of the grid without a bound to interpolate from. Both
// indexes return before the question, so no answer is prepared.
TEST(Remove, EndPointsAreNotOfferedForRemoval) {
  RemoveFixture f;
  for (int current : {1, 3}) {
    f.state().Connections.Current = current;
    const Snapshot before(f);
    f.editor.Remove();
    EXPECT_TRUE(f.host.questions.empty());
    before.ExpectSame(f);
  }
}

struct AssignRow {
  const char* name;
  AutoFqStep autoStep;
  int cursor;
  int expectCursor;
};

// googletest finds this by its name and prints the row with it; without it, a failure would show
// the raw bytes of the struct.
void PrintTo(const AssignRow& row, std::ostream* os) {
  *os << row.name;
}

class AssignSteps : public ::testing::TestWithParam<AssignRow> {};

// The point is set before the cursor moves, so the change must be at the starting cursor and not
// at the one expected afterwards.
TEST_P(AssignSteps, SetsTheCursorPointThenStepsAndRepaints) {
  const AssignRow& row = GetParam();
  EditorFixture f;
  f.state().Cursor = row.cursor;
  f.host.autoStep = row.autoStep;
  SetTexts(f, {{Field::Edit1, "-30"}, {Field::Edit2, "180"}});
  const ConnectionList list = f.state().Connections;
  // Kept from before the command, since Assign may replace level and phase but not the frequency
  // of a grid point.
  const double frequency = f.graph()[row.cursor].Frequency;
  const int repaints = f.host.repaints;

  f.editor.Assign();

  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(f.graph()[row.cursor],
            (GraphPoint{frequency, MagnitudeFromDb(-30), RadiansFromDegrees(180)}));
  EXPECT_EQ(f.state().Cursor, row.expectCursor);
  EXPECT_EQ(f.host.repaints, repaints + 1);
  EXPECT_TRUE(f.state().Dirty);
  EXPECT_EQ(std::memcmp(&list, &f.state().Connections, sizeof list), 0);
  // Only the one grid point changed.
  for (int slot = 0; slot < kGridPoints; ++slot) {
    if (slot != row.cursor) {
      EXPECT_EQ(f.graph()[slot].Magnitude, 1.0) << slot;
    }
  }
}

// 308 is the last grid point and 0 the first. Stepping stops there instead of wrapping or running
// onto the end marker that follows the grid.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssignSteps,
    ::testing::Values(AssignRow{"None", AutoFqStep::None, 150, 150},
                      AssignRow{"AutoInc", AutoFqStep::AutoInc, 150, 151},
                      AssignRow{"AutoDec", AutoFqStep::AutoDec, 150, 149},
                      AssignRow{"AutoIncAtTheTop", AutoFqStep::AutoInc, 308, 308},
                      AssignRow{"AutoDecAtTheBottom", AutoFqStep::AutoDec, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AsPoint, CopiesTheCursorPointAndAddPlacesIt) {
  EditorFixture f;
  f.state().Cursor = 184;  // 1,640.625 Hz: shown with a thousands separator
  f.graph()[184].Magnitude = MagnitudeFromDb(-2.3456);
  f.graph()[184].Phase = RadiansFromDegrees(33.4);
  const int repaints = f.host.repaints;

  f.editor.AsPoint();
  EXPECT_EQ(f.host[Field::Edit3], "1,640.6");
  EXPECT_EQ(f.host[Field::Edit4], "-2.35");
  EXPECT_EQ(f.host[Field::Edit5], "33");
  // Copying into the fields changes neither curve nor list, so there is nothing to repaint or save
  // until Add runs.
  EXPECT_EQ(f.host.repaints, repaints);
  EXPECT_FALSE(f.state().Dirty);
  EXPECT_FALSE(f.host.connectionEditable);  // Edit3's change ran the endpoint rule

  f.editor.Add();
  const ConnectionList& list = f.state().Connections;
  EXPECT_TRUE(f.host.messages.empty());
  ASSERT_EQ(list.Count, 3);
  EXPECT_EQ(list[2], (GraphPoint{1640.625, MagnitudeFromDb(-2.35), RadiansFromDegrees(33)}));
  EXPECT_EQ(f.state().Cursor, 184);
}

// A magnitude of 0 has no value in dB. AsPoint leaves the level empty without a message, and the
// single message comes from Add, which can't read the empty field.
TEST(AsPoint, NoLevelForANonPositiveMagnitude) {
  EditorFixture f;
  f.graph()[150].Magnitude = 0;
  f.editor.AsPoint();
  EXPECT_EQ(f.host[Field::Edit4], "");
  f.editor.Add();
  EXPECT_EQ(f.host.messages, std::vector<std::string>{"Unable to resolve Amplitude"});
}

// The texts that differ from the valid ruler set, and what the check must show for them.
struct RulerRow {
  const char* name;
  Texts texts;
  std::string frequency, level, phase;  // Edit3, Edit4, Edit5 afterwards
  Texts expectTexts;                    // ruler fields afterwards
};

void PrintTo(const RulerRow& row, std::ostream* os) {
  *os << row.name;
}

class RulerCheck : public ::testing::TestWithParam<RulerRow> {};

// With the standard ruler, 20 dB spread over 50 mm gives 2.5 mm per dB, so a reading of 5 mm is
// 2.00 dB and one of -12.5 mm is -5.00 dB. A reading of 25 mm stands for 180 degrees.
TEST_P(RulerCheck, ConvertsReadingsIntoTheConnectionFields) {
  const RulerRow& row = GetParam();
  EditorFixture f;
  SetTexts(f, kRuler);
  SetTexts(f, row.texts);
  const Snapshot before(f);

  EXPECT_TRUE(f.editor.Check().done());

  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(f.host[Field::Edit3], row.frequency);
  EXPECT_EQ(f.host[Field::Edit4], row.level);
  EXPECT_EQ(f.host[Field::Edit5], row.phase);
  for (const auto& [field, text] : row.expectTexts)
    EXPECT_EQ(f.host[field], text);
  // Checking only fills in the connection fields; the curve, the list and the unsaved mark change
  // when the point is added.
  EXPECT_EQ(std::memcmp(&before.graph, &f.graph(), sizeof before.graph), 0);
  EXPECT_EQ(std::memcmp(&before.list, &f.state().Connections, sizeof before.list), 0);
  EXPECT_FALSE(f.state().Dirty);
  // The same for each row: exchanged bounds are put in order before the scale is stored, so the
  // low frequency is 20 even when it was typed into the other field.
  EXPECT_EQ(f.state().Ruler.LowFrequency, 20);
  EXPECT_EQ(f.state().Ruler.MmPerDb, 2.5);
}

// A reading of "1,0" is taken as 10 mm, about 39.9 Hz, and snaps to 39.6. At 200 mm the formula
// gives 20 * 1000^2 Hz, far above the grid, which is reported as -10.0 in the frequency field and
// not as a message. 1e300 must end the same way although the power overflows.
INSTANTIATE_TEST_SUITE_P(
    Examples, RulerCheck,
    ::testing::Values(
        // 20 * 1000^0.5 = 632.5 Hz snaps to the grid point 632.8125 Hz.
        RulerRow{"InOrder", {}, "632.8", "2.00", "180", {{Field::Edit10, "20"}}},
        RulerRow{"FrequenciesExchanged",
                 {{Field::Edit10, "20000"}, {Field::Edit9, "20"}},
                 "632.8",
                 "2.00",
                 "180",
                 {{Field::Edit10, "20"}, {Field::Edit9, "20000"}}},
        RulerRow{"LevelsExchanged",
                 {{Field::Edit11, "-10"}, {Field::Edit12, "10"}},
                 "632.8",
                 "2.00",
                 "180",
                 {{Field::Edit11, "10"}, {Field::Edit12, "-10"}}},
        RulerRow{"NegativeLevel", {{Field::Edit7, "-12.5"}}, "632.8", "-5.00", "180", {}},
        RulerRow{"GroupedRulerValue",
                 {{Field::Edit9, "20,000"}},
                 "632.8",
                 "2.00",
                 "180",
                 {{Field::Edit9, "20,000"}}},
        RulerRow{"GroupedReading", {{Field::Edit6, "1,0"}}, "39.6", "2.00", "180", {}},
        RulerRow{"LowestFrequency", {{Field::Edit6, "0"}}, "20.5", "2.00", "180", {}},
        RulerRow{"BeyondTheGrid", {{Field::Edit6, "200"}}, "-10.0", "2.00", "180", {}},
        RulerRow{"FarBeyondTheGrid", {{Field::Edit6, "1e300"}}, "-10.0", "2.00", "180", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first separator is the decimal one and the second groups thousands, so "20.000" is twenty
// thousand and "-12,5" is minus twelve and a half. The results are written with the same
// separators.
TEST(RulerCheck, GermanSeparators) {
  EditorFixture f(NumberSeparators{",", "."});
  SetTexts(f, kRuler);
  SetTexts(f, {{Field::Edit9, "20.000"}, {Field::Edit7, "-12,5"}});
  EXPECT_TRUE(f.editor.Check().done());
  EXPECT_TRUE(f.host.messages.empty());
  EXPECT_EQ(f.host[Field::Edit3], "632,8");
  EXPECT_EQ(f.host[Field::Edit4], "-5,00");
}

// The point passes from the check to the add as text. 632.8 is snapped again, which is why the
// list holds exactly 632.8125.
TEST(AddConnection, ChecksThenAdds) {
  EditorFixture f;
  SetTexts(f, kRuler);
  f.editor.AddConnection();
  EXPECT_TRUE(f.host.messages.empty());
  const ConnectionList& list = f.state().Connections;
  ASSERT_EQ(list.Count, 3);
  EXPECT_EQ(list[2], (GraphPoint{632.8125, MagnitudeFromDb(2), RadiansFromDegrees(180)}));
  EXPECT_TRUE(f.state().Dirty);
}

// The check accepts the reading and writes -10.0; it is the adding step that refuses it as a
// frequency, giving one message and leaving the list alone.
TEST(AddConnection, BeyondTheGridWritesMinus10AndAddRefusesIt) {
  EditorFixture f;
  SetTexts(f, kRuler);
  f.host[Field::Edit6] = "200";
  const ConnectionList list = f.state().Connections;
  f.editor.AddConnection();
  EXPECT_EQ(f.host[Field::Edit3], "-10.0");
  EXPECT_EQ(f.host.messages, std::vector<std::string>{"Wrong Value for Frequency"});
  EXPECT_EQ(f.host.focus, Field::Edit3);
  EXPECT_EQ(std::memcmp(&list, &f.state().Connections, sizeof list), 0);
}

struct RulerFromPointRow {
  const char* name;
  Texts texts;
  bool result;
};

void PrintTo(const RulerFromPointRow& row, std::ostream* os) {
  *os << row.name;
}

class RulerFromPointTable : public ::testing::TestWithParam<RulerFromPointRow> {};

TEST_P(RulerFromPointTable, GivesNoResultForMissingOrDegenerateValues) {
  const RulerFromPointRow& row = GetParam();
  EditorFixture f;
  SetTexts(f, kRuler);
  SetTexts(f, row.texts);
  const auto distances =
      f.editor.RulerFromPoint({632.8125, MagnitudeFromDb(2), RadiansFromDegrees(180)});
  ASSERT_EQ(distances.has_value(), row.result);
  // The refused rows have no distances to look at; the assertion above has already compared the
  // presence of a result with the row.
  if (distances) {
    EXPECT_NEAR(distances->Frequency, 100 * std::log(632.8125 / 20) / std::log(1000), 1e-12);
    EXPECT_NEAR(distances->Level, 5, 1e-12);
    EXPECT_NEAR(distances->Phase, 25, 1e-12);
  }
}

// Equal bounds make the logarithm of their ratio, or the level range, zero, which leaves no scale
// to divide by. A negative frequency has no logarithm at all. "20,000" is a valid grouped number
// while "20,00,0" is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulerFromPointTable,
    ::testing::Values(RulerFromPointRow{"Complete", {}, true},
                      RulerFromPointRow{"Grouped", {{Field::Edit9, "20,000"}}, true},
                      RulerFromPointRow{"NotANumber", {{Field::Edit12, "abc"}}, false},
                      RulerFromPointRow{"GroupedTwice", {{Field::Edit9, "20,00,0"}}, false},
                      RulerFromPointRow{"Zero", {{Field::Edit14, "0"}}, false},
                      RulerFromPointRow{"EqualFrequencies", {{Field::Edit9, "20"}}, false},
                      RulerFromPointRow{"NegativeFrequency", {{Field::Edit10, "-20"}}, false},
                      RulerFromPointRow{"EqualLevels", {{Field::Edit12, "10"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RulerFromPoint, NoResultForANonPositiveMagnitude) {
  EditorFixture f;
  SetTexts(f, kRuler);
  EXPECT_FALSE(f.editor.RulerFromPoint({1000, 0, 0}).has_value());
}

// A list of three: the two end points and 632.8125 Hz at +2 dB and 180
// degrees, whose ruler distances are 50 mm, 5 mm and 25 mm.
struct SteppingFixture : EditorFixture {
  SteppingFixture() {
    SetTexts(*this, kRuler);
    editor.AddConnection();
    // Adding the point marked the work unsaved; clearing that lets the tests show that stepping is
    // not an edit.
    state().Dirty = false;
  }
};

// Both steps arrive at the same point, from above and from below, so the differences are in format
// only: going down shows 5.00 and 25, going up shows 5.0 and 25.0.
TEST(StepConnection, DownAndUpFormatDifferently) {
  SteppingFixture f;
  f.state().Connections.Current = 3;
  f.editor.StepConnection(false);
  EXPECT_EQ(f.state().Connections.Current, 2);
  EXPECT_EQ(f.host[Field::Edit6], "50.0");
  EXPECT_EQ(f.host[Field::Edit7], "5.00");
  EXPECT_EQ(f.host[Field::Edit8], "25");

  f.state().Connections.Current = 1;
  f.editor.StepConnection(true);
  EXPECT_EQ(f.state().Connections.Current, 2);
  EXPECT_EQ(f.host[Field::Edit6], "50.0");
  EXPECT_EQ(f.host[Field::Edit7], "5.0");
  EXPECT_EQ(f.host[Field::Edit8], "25.0");
  EXPECT_EQ(f.graph()[f.state().Cursor].Frequency, 632.8125);
  EXPECT_EQ(f.host[Field::Edit3], "632.8");
  EXPECT_TRUE(f.host.connectionEditable);
  EXPECT_FALSE(f.state().Dirty);
}

TEST(StepConnection, StaysAtBothEndsAndStillShowsThePoint) {
  SteppingFixture f;
  f.state().Connections.Current = 3;
  // Moves the cursor away from the end point, so the test can see that it is brought back even
  // when the index has nowhere to go.
  f.state().Cursor = 100;
  const int repaints = f.host.repaints;
  f.editor.StepConnection(true);
  EXPECT_EQ(f.state().Connections.Current, 3);
  EXPECT_EQ(f.state().Cursor, 308);
  // 23625 Hz at 0 dB: 100 * ln(23625 / 20) / ln(1000) = 102.4 mm.
  EXPECT_EQ(f.host[Field::Edit6], "102.0");
  // Going up, the readings are shown as whole millimetres followed by .0, which is why 102.4
  // appears as 102.0 above.
  EXPECT_EQ(f.host[Field::Edit7], "0.0");
  EXPECT_EQ(f.host.repaints, repaints + 1);
  EXPECT_FALSE(f.host.connectionEditable);

  f.state().Connections.Current = 1;
  f.editor.StepConnection(false);
  EXPECT_EQ(f.state().Connections.Current, 1);
  EXPECT_EQ(f.state().Cursor, 0);
  EXPECT_EQ(f.host[Field::Edit6], "-3.1");  // 16.1 Hz lies below the 20 Hz line
  EXPECT_EQ(f.host[Field::Edit7], "0.00");
  EXPECT_EQ(f.host[Field::Edit3], "16.1");
  EXPECT_FALSE(f.host.connectionEditable);
}

// A zero in one ruler field leaves no scale, so the readings of the previous point would be wrong
// for the new one and are emptied. The step itself still takes place, without a message.
TEST(StepConnection, ClearsTheReadingsWithoutARulerResult) {
  for (bool up : {true, false}) {
    SteppingFixture f;
    f.host[Field::Edit13] = "0";
    f.state().Connections.Current = up ? 1 : 3;
    f.editor.StepConnection(up);
    EXPECT_EQ(f.state().Connections.Current, 2);
    EXPECT_EQ(f.host[Field::Edit6], "");
    EXPECT_EQ(f.host[Field::Edit7], "");
    EXPECT_EQ(f.host[Field::Edit8], "");
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_EQ(f.graph()[f.state().Cursor].Frequency, 632.8125);
  }
}

// The end point at 24000 Hz lies above the last grid frequency, so no grid point equals it and the
// cursor must settle on 308. It starts at 10 to make the move visible.
TEST(StepConnection, UpperEndPointAfterNewPutsTheCursorOnTheLastGridPoint) {
  EditorFixture f;
  f.editor.NewCommand();
  f.state().Cursor = 10;
  f.editor.StepConnection(true);
  EXPECT_EQ(f.state().Connections.Current, 2);
  EXPECT_EQ(f.state().Cursor, 308);
}

}  // namespace
}  // namespace trimscribe
