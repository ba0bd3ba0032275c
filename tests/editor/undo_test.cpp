// Undo and redo across the editor's changing commands: each step gives back
// the exact graph bytes, connection list, rate and ruler field texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "tests/support/temp_folder.h"

namespace trimscribe {
namespace {

using testing::EditorFixture;
using testing::TempFolder;
using testing::WriteText;

// Everything undo must give back.
struct Content {
  // The graph and the connection list are held by value, so a snapshot stays as it was while later
  // commands change the fixture. Ruler texts are stored by their position in kRulerFieldOrder,
  // which may hold at most six fields, the size of the array.
  static Content Of(EditorFixture& f) {
    Content content;
    content.graph = f.graph();
    content.list = f.state().Connections;
    content.rate = f.state().SampleRate;
    for (std::size_t i = 0; i < kRulerFieldOrder.size(); ++i)
      content.ruler[i] = f.host[kRulerFieldOrder[i]];
    return content;
  }
  // Graph and list are compared as raw bytes, so 0.0 and -0.0 count as different although they are
  // equal as numbers. The cursor, the Dirty flag and fields outside kRulerFieldOrder take no part,
  // so tests that care about those check them separately.
  bool operator==(const Content& other) const {
    return std::memcmp(&graph, &other.graph, sizeof graph) == 0 &&
           std::memcmp(&list, &other.list, sizeof list) == 0 && rate == other.rate &&
           ruler == other.ruler;
  }
  // The editor shows the content's rate as the rate command leaves it.
  void ExpectShown(EditorFixture& f, const std::string& where) const {
    // This check covers the whole content; the two after it repeat the graph and the list so that
    // a failure tells which of them differs.
    EXPECT_TRUE(Of(f) == *this) << where;
    EXPECT_EQ(std::memcmp(&graph, &f.graph(), sizeof graph), 0) << where << ": graph";
    EXPECT_EQ(std::memcmp(&list, &f.state().Connections, sizeof list), 0) << where << ": list";
    // The rate mark and the status panel belong to the host, so these checks catch an undo that
    // restores the state but leaves the display at the old rate.
    EXPECT_EQ(f.host.rateMark, rate) << where;
    // Any rate other than 24000 and 44100 is expected to read 48.0, so a snapshot must hold one of
    // the three rates.
    EXPECT_EQ(f.host.statusPanels[0], "SR: " +
                                          std::string(rate == 24000   ? "24.0"
                                                      : rate == 44100 ? "44.1"
                                                                      : "48.0") +
                                          "k Samples")
        << where;
  }

  CorrectionGraph graph;
  ConnectionList list;
  std::int32_t rate = 0;
  std::array<std::string, 6> ruler;
};

// Puts texts into the fields as typing would, without running a command.
void SetFields(EditorFixture& f, std::initializer_list<std::pair<Field, const char*>> texts) {
  for (const auto& [field, text] : texts)
    f.host[field] = text;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own editor, an
// empty history and its own folder.
struct Undo : ::testing::Test {
  EditorFixture f;
  TempFolder folder;

  // Makes one undo step at the current cursor, with the given level and phase 0. The level is a
  // text because the command reads it from the field.
  void Assign(const char* level) {
    SetFields(f, {{Field::Edit1, level}, {Field::Edit2, "0"}});
    f.editor.Assign();
  }
};

TEST_F(Undo, MixedSequenceStepByStepBackAndForth) {
  // A 44.1 kHz metafile with a connection point and ruler values to load.
  const std::string metafile = folder / "other.MCM";
  {
    // A separate fixture writes the metafile, so making it leaves no steps in the history under
    // test.
    EditorFixture other;
    other.editor.SampleRateCommand(44100);
    SetFields(other, {{Field::Edit3, "2000"}, {Field::Edit4, "-2"}, {Field::Edit5, "30"}});
    other.editor.Add();
    SetFields(other, {{Field::Edit10, "20"},
                      {Field::Edit9, "20000"},
                      {Field::Edit13, "100"},
                      {Field::Edit11, "10"},
                      {Field::Edit12, "-10"},
                      {Field::Edit14, "50"}});
    other.host.files.push_back(metafile);
    other.editor.SaveAs();
  }
  const std::string points = folder / "points.KCD";
  WriteText(points,
            "24000\r\n10\r\n10000\r\n80\r\n5\r\n-5\r\n40\r\n500 1.5 20\r\n2000 -2.5 -40\r\n");
  const std::string calibration = folder / "cal.txt";
  WriteText(calibration, "\"Sens Factor =-2.790dB, SERNO: 7033921\"\n20 -1.5 10\n20000 2.5 -45\n");

  // What the user types before a command is part of the state it starts
  // from, so undo gives it back.
  struct Step {
    // Typing and running are kept apart so that the loop below can take its snapshot between them.
    const char* name;
    std::function<void()> type;
    std::function<void()> run;
  };
  const auto nothing = [] {};
  // The order matters: Remove needs the points added before it, and each step starts from what the
  // previous one left. No answers are queued although Rate runs on unsaved work, so the sequence
  // relies on the fake host agreeing by default.
  const std::vector<Step> steps = {
      {"Assign",
       [&] {
         f.state().Cursor = 100;
         SetFields(f, {{Field::Edit1, "3"}, {Field::Edit2, "45"}});
       },
       [&] { f.editor.Assign(); }},
      {"Add",
       [&] {
         SetFields(f, {{Field::Edit3, "1000"}, {Field::Edit4, "6"}, {Field::Edit5, "90"}});
       },
       [&] { f.editor.Add(); }},
      {"AddAnother",
       [&] {
         SetFields(f, {{Field::Edit3, "5000"}, {Field::Edit4, "-3"}, {Field::Edit5, "-45"}});
       },
       [&] { f.editor.Add(); }},
      {"Remove", nothing, [&] { f.editor.Remove(); }},
      {"AddConnectionExchangingTheRulerPairs",
       [&] {
         // Both pairs are entered the other way round from the metafile above: 20000 and 20, then
         // -10 and 10. Undo has to bring back this typed order, not the exchanged one.
         SetFields(f, {{Field::Edit10, "20000"},
                       {Field::Edit9, "20"},
                       {Field::Edit13, "100"},
                       {Field::Edit11, "-10"},
                       {Field::Edit12, "10"},
                       {Field::Edit14, "50"},
                       {Field::Edit6, "50"},
                       {Field::Edit7, "5"},
                       {Field::Edit8, "25"}});
       },
       [&] { f.editor.AddConnection(); }},
      {"Rate", nothing, [&] { f.editor.SampleRateCommand(44100); }},
      {"ImportText", [&] { f.host.files.push_back(points); }, [&] { f.editor.ImportText(); }},
      {"ImportCalibration", [&] { f.host.files.push_back(calibration); },
       [&] { f.editor.ImportCalibration(); }},
      {"Invert", nothing, [&] { f.editor.InvertCurve(); }},
      {"Load", [&] { f.host.files.push_back(metafile); }, [&] { f.editor.Load(); }},
      {"New", nothing, [&] { f.editor.NewCommand(); }},
  };

  // states[k]: just before step k runs; the last one after the last step.
  std::vector<Content> states;
  for (const Step& step : steps) {
    step.type();
    states.push_back(Content::Of(f));
    step.run();
    // A step without effect would leave two equal snapshots, and the undo checks below would then
    // prove nothing about it.
    EXPECT_FALSE(Content::Of(f) == states.back()) << step.name << " changed nothing";
    EXPECT_TRUE(f.editor.CanUndo()) << step.name;
    EXPECT_TRUE(f.host.canUndo) << step.name;
    EXPECT_FALSE(f.host.canRedo) << step.name;
  }
  // With this entry there is one state more than there are steps: undoing step k must lead to
  // states[k], redoing it to states[k + 1].
  states.push_back(Content::Of(f));
  EXPECT_TRUE(f.host.messages.size() == 1u) << "only the calibration summary";

  // The test comes before the decrement, so the unsigned index runs from the last step down to 0
  // without wrapping. The host must stop offering undo exactly when step 0 has been undone.
  for (std::size_t k = steps.size(); k-- > 0;) {
    f.editor.Undo();
    states[k].ExpectShown(f, std::string("undo ") + steps[k].name);
    EXPECT_EQ(f.host.canUndo, k > 0);
    EXPECT_TRUE(f.host.canRedo);
  }
  EXPECT_EQ(f.state().SampleRate, 48000);
  // Redo stays on offer until the last step: with 11 steps, k = 10 gives 11 < 11, which is false.
  for (std::size_t k = 0; k < steps.size(); ++k) {
    f.editor.Redo();
    states[k + 1].ExpectShown(f, std::string("redo ") + steps[k].name);
    EXPECT_TRUE(f.host.canUndo);
    EXPECT_EQ(f.host.canRedo, k + 1 < steps.size());
  }
  // Nothing left either way changes nothing.
  f.editor.Redo();
  states.back().ExpectShown(f, "redo past the end");
}

// Saving is not a step of its own, so the first Undo takes back the Assign. The content then
// differs from the saved file, and Redo returns to exactly what was saved.
TEST_F(Undo, UndoAfterSaveMakesTheWorkDirtyAgainAndRedoCleanAgain) {
  Assign("3");
  f.host.files.push_back(folder / "saved.MCM");
  f.editor.SaveAs();
  ASSERT_FALSE(f.state().Dirty);
  f.editor.Undo();
  EXPECT_TRUE(f.state().Dirty);
  f.editor.Redo();
  EXPECT_FALSE(f.state().Dirty);

  // Going back behind a load leaves work that is not in the file named.
  Assign("5");
  f.editor.SampleRateCommand(24000);
  f.host.files.push_back(folder / "saved.MCM");
  f.editor.Load();
  ASSERT_FALSE(f.state().Dirty);
  // The accepted rate change had itself left the work clean, so putting back the old flag would
  // not be enough here: after the load, the restored 24000 content has to count as unsaved.
  f.editor.Undo();
  EXPECT_EQ(f.state().SampleRate, 24000);
  EXPECT_TRUE(f.state().Dirty);
}

TEST_F(Undo, AnUndoneChangeToCleanWorkIsCleanAgain) {
  Assign("3");
  EXPECT_TRUE(f.state().Dirty);
  f.editor.Undo();
  EXPECT_FALSE(f.state().Dirty);
}

// A refused, cancelled or ineffective command must add no history entry, and neither may view
// changes such as scaling or cursor movement. Undo and Redo on an empty history do nothing.
TEST_F(Undo, CommandsThatChangeNothingAreNoSteps) {
  f.host[Field::Edit1] = "abc";
  f.editor.Assign();  // refused
  f.editor.Load();    // dialog cancelled
  f.editor.ImportText();
  f.editor.ImportCalibration();
  f.editor.SampleRateCommand(48000);  // the rate in force
  f.editor.VerticalScalingCommand(10);
  f.editor.StepCursorCommand(CursorStep::Up);
  f.editor.Undo();  // nothing to undo
  f.editor.Redo();
  EXPECT_FALSE(f.editor.CanUndo());
  EXPECT_FALSE(f.host.canUndo);

  SetFields(f, {{Field::Edit3, "1000"}, {Field::Edit4, "6"}, {Field::Edit5, "90"}});
  f.editor.Add();
  f.editor.Undo();
  // The queued No has to last until Remove, so Redo must not use it up by asking a question.
  f.host.answers = {false};
  f.editor.Redo();
  f.editor.Remove();  // answered No
  EXPECT_TRUE(f.editor.CanUndo());
  // One Undo takes back the redone Add and empties the history, which shows that the declined
  // Remove added no step.
  f.editor.Undo();
  EXPECT_FALSE(f.editor.CanUndo());
}

// After levels 1 and 2, one Undo and then level 3, the history holds 1 and 3. The next Undo
// therefore shows 1.00, and level 2 is gone for good.
TEST_F(Undo, ANewStepDropsWhatCouldBeRedone) {
  Assign("1");
  Assign("2");
  f.editor.Undo();
  EXPECT_TRUE(f.host.canRedo);
  Assign("3");
  EXPECT_FALSE(f.host.canRedo);
  EXPECT_FALSE(f.editor.CanRedo());
  f.editor.Undo();
  EXPECT_EQ(f.host[Field::Edit1], "1.00");
}

// The levels cycle from 1 to 20, so neighbouring assignments differ and each one makes a step. The
// first half undoes 150 steps, so kDepth must be at least 150 for this test to pass.
TEST_F(Undo, KeepsAtLeastAHundredStepsAndDropsTheOldestBeyondItsDepth) {
  const Content start = Content::Of(f);
  f.state().Cursor = 10;
  for (int i = 0; i < 150; ++i)
    Assign(std::to_string(i % 20 + 1).c_str());
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(f.editor.CanUndo()) << i;
    f.editor.Undo();
  }
  EXPECT_FALSE(f.editor.CanUndo());
  EXPECT_TRUE(Content::Of(f) == start);

  // Ten steps more than the history holds: the oldest ten must drop out, leaving exactly kDepth to
  // undo.
  for (std::size_t i = 0; i < UndoHistory::kDepth + 10; ++i)
    Assign(std::to_string(i % 20 + 1).c_str());
  std::size_t undone = 0;
  for (; f.editor.CanUndo(); ++undone)
    f.editor.Undo();
  EXPECT_EQ(undone, UndoHistory::kDepth);
}

// Content leaves the cursor out, so it is checked here. AutoInc moves it from 40 to 41 after the
// assignment; Undo must return it to 40, where the field shows the old level 0.00, and Redo must
// move it on again.
TEST_F(Undo, TheCursorGoesBackWithTheStep) {
  f.state().Cursor = 40;
  f.host.autoStep = AutoFqStep::AutoInc;
  Assign("2");
  EXPECT_EQ(f.state().Cursor, 41);
  f.editor.Undo();
  EXPECT_EQ(f.state().Cursor, 40);
  EXPECT_EQ(f.host[Field::Edit1], "0.00");
  f.editor.Redo();
  EXPECT_EQ(f.state().Cursor, 41);
}

}  // namespace
}  // namespace trimscribe
