/*
 * Runs the editor's window-level commands against a fake host and checks both the editor's state
 * and what the host was told to show. Tests queue answers and file names in the host before a
 * command, then read back its questions, messages, marks and field texts. Most work on an editor
 * that was created normally, often with the graph or the Dirty flag set by hand to reach a case.
 * The last test has the graph's memory refused and checks that the commands then stay without
 * effect.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/fake_host.h"

namespace trimscribe {
namespace {

using testing::EditorFixture;

// Pins the starting values that other tests build on: 48000 as the rate, cursor 150 at 773.4 Hz
// and connection point 2 as the current one. Edit3 to Edit5 show that current point, Edit1 and
// Edit2 the graph at the cursor.
TEST(Creation, StateAndReadoutsAfterStart) {
  EditorFixture f;
  EXPECT_EQ(f.state().SampleRate, 48000);
  EXPECT_EQ(f.state().Cursor, 150);
  EXPECT_FALSE(f.state().Dirty);
  EXPECT_TRUE(f.state().GraphReady);
  EXPECT_EQ(f.state().Connections.Current, 2);
  EXPECT_EQ(f.host.rateMark, 48000);
  EXPECT_EQ(f.host.statusPanels[0], "SR: 48.0k Samples");
  EXPECT_EQ(f.host.statusPanels[1], "");
  EXPECT_EQ(f.host.statusPanels[2], "");
  EXPECT_EQ(f.host[Field::Fq], "773.4Hz");
  EXPECT_EQ(f.host[Field::Edit1], "0.00");
  EXPECT_EQ(f.host[Field::Edit2], "0");
  EXPECT_EQ(f.host.readoutLine, "773.4Hz  0.00dB  0\u00B0");
  EXPECT_EQ(f.host[Field::Edit3], "23,625.0");
  EXPECT_EQ(f.host[Field::Edit4], "0.00");
  EXPECT_EQ(f.host[Field::Edit5], "0");
  EXPECT_TRUE(f.host.questions.empty());
}

// The decimal separator comes first and the thousands separator second, as 23.625,0 shows.
TEST(Creation, GermanSeparatorsInTheReadouts) {
  EditorFixture f(NumberSeparators{",", "."});
  EXPECT_EQ(f.host.statusPanels[0], "SR: 48,0k Samples");
  EXPECT_EQ(f.host[Field::Edit3], "23.625,0");
}

// One row of the rate table: the work's state and the command, the answer waiting in the host, and
// the expected result. The answer has no effect where expectQuestion is false.
struct RateCase {
  const char* name;
  bool dirty;
  std::int32_t rate;
  bool answer;
  bool expectQuestion;
  std::int32_t expectRate;
  bool expectDirty;
};

class RateCommand : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateCommand, AsksOnlyWithUnsavedWork) {
  const RateCase& c = GetParam();
  EditorFixture f;
  // A value other than the default 1.0 serves as a marker that tells whether the graph was
  // rebuilt.
  f.graph()[10].Magnitude = 2.0;
  f.state().Dirty = c.dirty;
  f.host.answers = {c.answer};
  f.editor.SampleRateCommand(c.rate);
  EXPECT_EQ(f.host.questions.size(), c.expectQuestion ? 1u : 0u);
  if (c.expectQuestion) {
    EXPECT_EQ(f.host.questions[0].caption, "Current Work not saved");
    EXPECT_EQ(f.host.questions[0].text, "Current informations will be deletet. Continue?");
  }
  EXPECT_EQ(f.state().SampleRate, c.expectRate);
  EXPECT_EQ(f.host.rateMark, c.expectRate);
  EXPECT_EQ(f.state().Dirty, c.expectDirty);
  // The graph is rebuilt only if the rate really changes from the initial 48000. Choosing 48000
  // again and answering Yes clears Dirty but keeps the marker at 2.0.
  const bool rebuilt = c.expectRate != 48000;
  EXPECT_EQ(f.graph()[10].Magnitude, rebuilt ? 1.0 : 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RateCommand,
    ::testing::Values(RateCase{"CleanSwitch", false, 44100, true, false, 44100, false},
                      RateCase{"DirtySwitchYes", true, 24000, true, true, 24000, false},
                      RateCase{"DirtySwitchNo", true, 24000, false, true, 48000, true},
                      RateCase{"DirtySameRateYes", true, 48000, true, true, 48000, false},
                      RateCase{"DirtySameRateNo", true, 48000, false, true, 48000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The current connection point follows the rate: half of 23,625 is 11,812.5, which is shown as
// 11,813.0.
TEST(RateCommand, StatusTextAtEachRate) {
  EditorFixture f;
  f.editor.SampleRateCommand(44100);
  EXPECT_EQ(f.host.statusPanels[0], "SR: 44.1k Samples");
  f.editor.SampleRateCommand(24000);
  EXPECT_EQ(f.host.statusPanels[0], "SR: 24.0k Samples");
  EXPECT_EQ(f.host[Field::Edit3], "11,813.0");
}

// From 5 dB upwards the step is a fifth of the range, so 40 gives 8; the 2 dB range also uses 1.
// Scaling only changes the view, so unsaved work stays dirty and no question is asked.
TEST(VerticalScaling, GridStepsFollowTheRange) {
  EditorFixture f;
  f.state().Dirty = true;
  for (auto [range, step] : {std::pair{2, 1}, {5, 1}, {10, 2}, {20, 4}, {40, 8}}) {
    f.editor.VerticalScalingCommand(range);
    EXPECT_EQ(f.state().VerticalRangeDb, range);
    EXPECT_EQ(f.state().GridStepDb, step);
    EXPECT_EQ(f.host.scalingMark, range);
  }
  EXPECT_TRUE(f.state().Dirty);
  EXPECT_TRUE(f.host.questions.empty());
}

TEST(NewCommand, DeclinedChangesNothingAcceptedResets) {
  EditorFixture f;
  f.graph()[10].Magnitude = 2.0;
  f.state().Dirty = true;
  // Answers are used in order: the first NewCommand is declined, the second accepted.
  f.host.answers = {false, true};
  f.editor.NewCommand();
  EXPECT_EQ(f.graph()[10].Magnitude, 2.0);
  f.editor.NewCommand();
  EXPECT_EQ(f.graph()[10].Magnitude, 1.0);
  EXPECT_FALSE(f.state().Dirty);
  // The reset selects point 1, at 16.1 Hz, whereas a newly created editor starts on point 2.
  EXPECT_EQ(f.state().Connections.Current, 1);
  EXPECT_EQ(f.host[Field::Edit3], "16.1");
}

TEST(CloseQuery, CleanClosesDirtyAsks) {
  EditorFixture f;
  EXPECT_TRUE(f.editor.CloseQuery());
  EXPECT_TRUE(f.host.questions.empty());
  f.state().Dirty = true;
  // Closing with Yes does not clear Dirty, so the second call asks again and receives the No.
  f.host.answers = {true, false};
  EXPECT_TRUE(f.editor.CloseQuery());
  EXPECT_EQ(f.host.questions[0].caption, "Current Work not saved.");
  EXPECT_EQ(f.host.questions[0].text, "Exit without saving");
  // No: Save as runs (its dialog is cancelled here) and the window stays.
  EXPECT_FALSE(f.editor.CloseQuery());
}

TEST(Cursor, ChartPressAndSpinLimits) {
  EditorFixture f;
  // Sets the horizontal scale by hand: 746 pixels span the natural logarithm of 24000 /
  // 16.11328125, about 7.31, which gives roughly 102 pixels per unit. A press at x = 0 then falls
  // on the first point.
  f.state().Scales.PixelsPerLnHz = 746 / std::log(24000 / 16.11328125);
  f.editor.ChartPressed(0);
  EXPECT_EQ(f.state().Cursor, 0);
  const int before = f.host.repaints;
  f.editor.StepCursorCommand(CursorStep::Down);
  EXPECT_EQ(f.state().Cursor, 0);
  // A step that is stopped at the limit still repaints once.
  EXPECT_EQ(f.host.repaints, before + 1);
  // 308 is the highest cursor position at this rate, so stepping up must leave it there.
  f.state().Cursor = 308;
  f.editor.StepCursorCommand(CursorStep::Up);
  EXPECT_EQ(f.state().Cursor, 308);
}

TEST(Readouts, EmptyLevelForNonPositiveMagnitudeAndEmptyFieldsOutsideTheList) {
  EditorFixture f;
  // Zero has no logarithm and so no level in dB; the field stays empty, while the readout line
  // keeps its unit.
  f.graph()[150].Magnitude = 0;
  f.state().Connections.Current = 5;
  // Repainting also rewrites the readouts, which is how values set directly in the state reach the
  // fields.
  f.host.RepaintChart();
  EXPECT_EQ(f.host[Field::Edit1], "");
  EXPECT_EQ(f.host.readoutLine, "773.4Hz  dB  0\u00B0");
  EXPECT_EQ(f.host[Field::Edit3], "");
  EXPECT_EQ(f.host[Field::Edit4], "");
}

// Phases are stored in radians and shown in whole degrees: pi / 2 reads 90 and -pi / 4 reads -45.
// Point 2 is used because it is the current one after creation.
TEST(Readouts, PhaseInDegrees) {
  EditorFixture f;
  f.state().Connections[2].Phase = M_PI / 2;
  f.host.RepaintChart();
  EXPECT_EQ(f.host[Field::Edit5], "90");
  f.state().Connections[2].Phase = -M_PI / 4;
  f.host.RepaintChart();
  EXPECT_EQ(f.host[Field::Edit5], "-45");
}

}  // namespace
}  // namespace trimscribe

namespace trimscribe {
namespace {

// Takes the place of the editor's memory allocation and always fails, handing back the text to
// show and leaving the block untouched.
bool RefuseBlock(std::size_t, MemoryBlock&, std::string& message) {
  message = "Memory Allocation Failure: Cannot allocate memory";
  return false;
}

// After a failed Create the editor has no graph, so each command must return before using it. The
// failure is reported once, and later commands add no message.
TEST(Creation, RefusedBlockShowsTheMessageAndCommandsDoNothing) {
  testing::FakeHost host;
  Editor editor(host, {}, &RefuseBlock);
  host.editor = &editor;
  EXPECT_FALSE(editor.Create(kDefaultColors));
  EXPECT_EQ(host.messages,
            std::vector<std::string>{"Memory Allocation Failure: Cannot allocate memory"});
  EXPECT_FALSE(editor.ready());
  EXPECT_EQ(editor.state().Graph, nullptr);
  // A file name is waiting, so a command that got as far as its dialog would have one to work
  // with; the empty dialog list below shows that none was opened.
  host.files.push_back("/nonexistent/never-written.MCM");
  for (Outcome (Editor::*command)() :
       {&Editor::NewCommand, &Editor::Assign, &Editor::AsPoint, &Editor::Add, &Editor::Remove,
        &Editor::AddConnection, &Editor::SaveAs, &Editor::Load, &Editor::ExportMicCorrection,
        &Editor::ImportText, &Editor::ImportCalibration, &Editor::ExportText, &Editor::InvertCurve,
        &Editor::Undo, &Editor::Redo}) {
    EXPECT_TRUE((editor.*command)().cancelled());
  }
  editor.Edit3Change();
  editor.WriteReadouts();
  editor.SampleRateCommand(44100);
  editor.ChartPressed(10);
  editor.StepCursorCommand(CursorStep::Up);
  editor.StepConnection(true);
  EXPECT_TRUE(editor.Check().cancelled());
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_TRUE(host.dialogs.empty());
  // The field still holds its initial text, so WriteReadouts wrote nothing.
  EXPECT_EQ(host[Field::Fq], "Fq");
  // Closing must remain possible without a graph, and Destroy must cope with an editor whose
  // Create failed.
  EXPECT_TRUE(editor.CloseQuery());
  editor.Destroy();
}

}  // namespace
}  // namespace trimscribe
