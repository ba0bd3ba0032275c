/*
 * Drives the main window through its menus, buttons, mouse and close request, and checks the
 * editor state against what the window shows. Each test gets a new window whose dialogs are played
 * by a script: answers and file names go in before the command that asks for them, and the
 * questions, messages and errors shown are read back afterwards. Some tests write the cursor or
 * the unsaved mark straight into the state to reach a limit or a prompt quickly; the readouts
 * catch up when a later command repaints.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "tests/support/scripted_dialogs.h"
#include "ui/main_window.h"
#include "ui/spin_button.h"

namespace trimscribe {
namespace {

using testing::DialogScript;
using testing::ScriptedDialogs;

class Window : public ::testing::Test {
 protected:
  Window()
      : window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, NumberSeparators{}) {}

  template <typename T = QWidget>
  T* Find(const char* name) {
    // A missing child is recorded as a failure but still returned as null, so a caller that uses
    // the result at once crashes after the name has been logged.
    T* widget = window.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QAction* Action(const char* name) { return Find<QAction>(name); }
  QString Text(Field field) { return window.field(field)->text(); }
  QString Status(int panel) {
    return Find<QLabel>(QString("StatusPanel%1").arg(panel).toUtf8().constData())->text();
  }
  EditorState& state() { return window.editor().state(); }

  DialogScript script;
  TMain window;
};

TEST_F(Window, StateAfterCreation) {
  EXPECT_EQ(window.windowTitle(), "Trimscribe for Kalvoro");
  EXPECT_EQ(state().SampleRate, 48000);
  EXPECT_EQ(state().Cursor, 150);
  EXPECT_EQ(Text(Field::Fq), "773.4Hz");
  EXPECT_EQ(Text(Field::Edit1), "0.00");
  EXPECT_EQ(Text(Field::Edit2), "0");
  EXPECT_EQ(Find<QLabel>("Panel2")->text(), "773.4Hz  0.00dB  0\u00B0");
  // The current point at the start is the upper end point, at the frequency of the last column,
  // 308. End points cannot be removed or moved in frequency, hence the disabled button and field.
  EXPECT_EQ(Text(Field::Edit3), "23,625.0");
  EXPECT_FALSE(Find<QPushButton>("Button3")->isEnabled());
  EXPECT_FALSE(window.field(Field::Edit3)->isEnabled());
  EXPECT_EQ(Status(0), "SR: 48.0k Samples");
  EXPECT_EQ(Status(1), "");
  EXPECT_EQ(Status(2), "");
  EXPECT_TRUE(Action("N48kSamples1")->isChecked());
  EXPECT_FALSE(Action("N441kSamples1")->isChecked());
  EXPECT_TRUE(Action("N5dB1")->isChecked());
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(script.questions.empty());
  // The loop covers Edit6 to Edit14 only while those Field enumerators have the values 6 to 14.
  for (int i = 6; i <= 14; ++i)
    EXPECT_EQ(Text(static_cast<Field>(i)), "0") << i;
}

TEST_F(Window, HasItsIcon) {
  EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(Window, ChartOpensAtItsStartUpSize) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(Find("Ausgabe")->size(), QSize(746, 215));
  EXPECT_EQ(window.backBuffer().size(), QSize(746, 215));
}

TEST_F(Window, MenusCarryCaptionsShortcutsAndHints) {
  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
    const char* hint;
  };
  for (const Item& item : {
           Item{"New1", "New", "Ctrl+N", "Create a new graph using the current samplerate."},
           Item{"Load1", "Load", "Ctrl+L",
                "Load either a meta file or a smooth frequency response."},
           Item{"Save1", "Save as", "Ctrl+S", "Save current values as metafile."},
           Item{"ExportasMicCorrection1", "Export as Mic Correction", "Ctrl+E",
                "Export for use with Kalvoro "},
           Item{"ImportConnectionsfromtxt1", "Import Connections from *.txt", "Ctrl+A",
                "Read connection points from text file."},
           Item{"Exit1", "Exit", "Ctrl+X", "Exits trimscribe."},
       }) {
    QAction* action = Action(item.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), item.caption);
    EXPECT_EQ(action->shortcut(), QKeySequence(item.shortcut));
    // The comparison is exact, down to the space that ends the export item's hint.
    EXPECT_EQ(action->statusTip(), item.hint);
  }
}

TEST_F(Window, RateSwitchWithUnsavedWorkFollowsTheAnswer) {
  state().Dirty = true;
  script.answers = {false};
  Action("N441kSamples1")->trigger();
  EXPECT_EQ(script.questions.size(), 1u);
  EXPECT_EQ(script.questions[0].caption, "Current Work not saved");
  EXPECT_EQ(state().SampleRate, 48000);
  // Triggering a checkable action moves the check mark by itself, so a refused switch has to put
  // the mark back on the old rate.
  EXPECT_TRUE(Action("N48kSamples1")->isChecked());
  EXPECT_FALSE(Action("N441kSamples1")->isChecked());
  EXPECT_EQ(Status(0), "SR: 48.0k Samples");

  script.answers = {true};
  Action("N441kSamples1")->trigger();
  EXPECT_EQ(state().SampleRate, 44100);
  EXPECT_FALSE(state().Dirty);
  EXPECT_TRUE(Action("N441kSamples1")->isChecked());
  EXPECT_FALSE(Action("N48kSamples1")->isChecked());
  EXPECT_EQ(Status(0), "SR: 44.1k Samples");
  // The cursor is still on column 150 and its frequency scales with the rate: 773.4 * 44100 /
  // 48000 = 710.6.
  EXPECT_EQ(Text(Field::Fq), "710.6Hz");

  Action("N24kSamples1")->trigger();  // clean: no question
  // The count includes the two earlier questions, so an unchanged 2 means that this switch asked
  // nothing.
  EXPECT_EQ(script.questions.size(), 2u);
  EXPECT_EQ(state().SampleRate, 24000);
}

TEST_F(Window, VerticalScalingSetsGridStep) {
  // Ranges from 5 dB up are split into five steps, such as 40 / 8, while 2 dB gets two steps of 1.
  // The 5 dB item is checked at the start, so it comes last, where choosing it is a real change.
  for (auto [name, range, step] : {std::tuple{"N2dB1", 2, 1},
                                   {"N10dB1", 10, 2},
                                   {"N20dB1", 20, 4},
                                   {"N40dB1", 40, 8},
                                   {"N5dB1", 5, 1}}) {
    Action(name)->trigger();
    EXPECT_EQ(state().VerticalRangeDb, range);
    EXPECT_EQ(state().GridStepDb, step);
    EXPECT_TRUE(Action(name)->isChecked());
  }
}

TEST_F(Window, MousePressAnyButtonMovesTheCursorByColumn) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* chart = Find("Ausgabe");
  QTest::mouseClick(chart, Qt::RightButton, Qt::NoModifier, QPoint(0, 100));
  EXPECT_EQ(state().Cursor, 0);
  // Moved away again so that the second click has something to change. The two clicks differ in
  // button, modifier and height but share x = 0, and both must give column 0.
  state().Cursor = 150;
  QTest::mouseClick(chart, Qt::LeftButton, Qt::ShiftModifier, QPoint(0, 5));
  EXPECT_EQ(state().Cursor, 0);
  EXPECT_EQ(Text(Field::Fq), "16.1Hz");
}

TEST_F(Window, SpinButtonLimits) {
  auto* spin = Find<SpinButton>("SpinButton1");
  Action("N441kSamples1")->trigger();
  // The lowest column depends on the rate: at 44100 the cursor stops at 1, at 48000 it can go on
  // to 0. Both read 16.1Hz. The upper limit, 308, is tested at 48000.
  state().Cursor = 1;
  spin->downButton()->click();
  EXPECT_EQ(state().Cursor, 1);
  EXPECT_EQ(Text(Field::Fq), "16.1Hz");
  Action("N48kSamples1")->trigger();
  spin->downButton()->click();
  EXPECT_EQ(state().Cursor, 0);
  state().Cursor = 308;
  spin->upButton()->click();
  EXPECT_EQ(state().Cursor, 308);
  EXPECT_EQ(Text(Field::Fq), "23,625.0Hz");
  // Without a focus policy, a click on the arrow leaves the focus in the field being edited. The
  // repeat times below are in milliseconds.
  EXPECT_EQ(spin->upButton()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(spin->upButton()->autoRepeatDelay(), 400);
  EXPECT_EQ(spin->upButton()->autoRepeatInterval(), 100);
}

TEST_F(Window, CloseAsksOnlyWithUnsavedWork) {
  window.show();
  state().Dirty = true;
  script.answers = {false};
  // close() returns false when the window refuses the close event, so the return value and the
  // visibility both show that it stayed open.
  EXPECT_FALSE(window.close());
  ASSERT_EQ(script.questions.size(), 1u);
  EXPECT_EQ(script.questions[0].caption, "Current Work not saved.");
  EXPECT_EQ(script.questions[0].text, "Exit without saving");
  EXPECT_TRUE(window.isVisible());
  script.answers = {true};
  EXPECT_TRUE(window.close());
  state().Dirty = false;
}

// Closing with unsaved work, answering No so that Save as runs, and the save
// failing: the window must stay open with the work, and nothing be written.
struct FailedCloseSave {
  const char* name;
  const char* ruler;   // text of "Min FQ (Hz)"
  const char* target;  // file name under the test's folder
  // What the test creates at the target path before saving: nothing, a directory or a named pipe.
  enum { None, Folder, Fifo } made;
};

class CloseWithFailingSave : public Window,
                             public ::testing::WithParamInterface<FailedCloseSave> {};

TEST_P(CloseWithFailingSave, KeepsTheWindowAndTheWork) {
  const FailedCloseSave& c = GetParam();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString target = folder.filePath(c.target);
  if (c.made == FailedCloseSave::Folder) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(c.target));
  }
  if (c.made == FailedCloseSave::Fifo) {
    // Opening a named pipe for writing blocks until a reader appears, and there is none here. A
    // save that simply opened its target would hang the test instead of reporting an error.
    ASSERT_EQ(::mkfifo(target.toUtf8().constData(), 0600), 0);
  }
  // Hidden also lists names that start with a dot and System lists pipes, so a temporary file left
  // behind by the failed save would show up in the comparison at the end.
  const QStringList before =
      QDir(folder.path())
          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

  window.show();
  (*state().Graph)[40].Magnitude = 1.5;
  state().Dirty = true;
  window.field(Field::Edit10)->setText(c.ruler);
  script.answers = {false};
  script.files = {target};
  EXPECT_FALSE(window.close());

  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(state().Dirty);
  EXPECT_EQ((*state().Graph)[40].Magnitude, 1.5);
  // One failure must give exactly one box, neither silence nor a second report on the way out.
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            before);
  state().Dirty = false;
}

// The first row fails on the ruler text, before the target matters. The others use a valid "0", so
// their failure comes from the target: a folder "gone" that is not created, a directory or a pipe
// in the file's place.
INSTANTIATE_TEST_SUITE_P(
    Causes, CloseWithFailingSave,
    ::testing::Values(
        FailedCloseSave{"RulerFieldNotANumber", "abc", "curve.MCM", FailedCloseSave::None},
        FailedCloseSave{"MissingFolder", "0", "gone/curve.MCM", FailedCloseSave::None},
        FailedCloseSave{"TargetIsAFolder", "0", "curve.MCM", FailedCloseSave::Folder},
        FailedCloseSave{"TargetIsAFifo", "0", "curve.MCM", FailedCloseSave::Fifo}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Window, TypedReadoutsAreReplacedOnRepaint) {
  window.field(Field::Edit1)->setText("12");
  window.field(Field::Edit4)->setText("abc");
  // The repaint writes these fields from the state and does not read them, so typed text that no
  // command has taken up is lost, whether it is a number or not.
  window.RepaintChart();
  EXPECT_EQ(Text(Field::Edit1), "0.00");
  EXPECT_EQ(Text(Field::Edit4), "0.00");
}

TEST_F(Window, FailureEscapingAHandlerShowsTheErrorBox) {
  // Qt does not support exceptions passing through its event handling, so RunCommand has to catch
  // them itself and hand the text of what() to the error box.
  window.RunCommand([] { throw std::runtime_error("disk on fire"); });
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0], "disk on fire");
}

}  // namespace
}  // namespace trimscribe
