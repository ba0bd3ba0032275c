// The Edit menu and the calibration items of the File menu on the real
// window: their places, captions and shortcuts, and Undo and Redo enabled
// only when there is something to undo or redo.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "tests/support/scripted_dialogs.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

using testing::DialogScript;
using testing::ScriptedDialogs;

class EditMenu : public ::testing::Test {
 protected:
  EditMenu()
      : window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, NumberSeparators{}) {}

  QAction* Action(const char* name) {
    // findChild gives null for an unknown name, and EXPECT only records that failure, since a
    // fatal ASSERT cannot be used in a function that returns a value. A caller that dereferences
    // the result at once, such as ExpectUndoRedo, would then crash.
    auto* action = window.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  QString Status(int panel) {
    return window.findChild<QLabel*>(QString("StatusPanel%1").arg(panel))->text();
  }
  void ExpectUndoRedo(bool undo, bool redo, const char* where) {
    EXPECT_EQ(Action("Undo1")->isEnabled(), undo) << where;
    EXPECT_EQ(Action("Redo1")->isEnabled(), redo) << where;
  }
  EditorState& state() { return window.editor().state(); }

  // Members are built in declaration order and destroyed in reverse, so the script has to stand
  // above the window whose dialogs are constructed from it.
  DialogScript script;
  TMain window;
};

TEST_F(EditMenu, SitsBetweenFileAndSamplingrateWithItsItems) {
  QStringList menus;
  // A plain action in the menu bar would have a null menu() and crash here. The comparison covers
  // the order of the menus as well as their names.
  for (QAction* action : window.menuBar()->actions())
    menus << action->menu()->objectName();
  EXPECT_EQ(menus, (QStringList{"File1", "EditMenu1", "View1", "Samplingrate1", "Vericalscaling1",
                                "Help1"}));
  // The field named Edit1 is still the cursor level field.
  EXPECT_NE(window.findChild<QLineEdit*>("Edit1"), nullptr);

  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
  };
  for (const Item& item : {Item{"Undo1", "Undo", "Ctrl+Z"}, Item{"Redo1", "Redo", "Ctrl+Y"},
                           Item{"InvertCurve1", "Invert Curve", ""},
                           Item{"ImportCalibration1", "Import Calibration File...", "Ctrl+I"},
                           Item{"ExportasText1", "Export as Text...", "Ctrl+T"}}) {
    QAction* action = Action(item.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), item.caption);
    EXPECT_EQ(action->shortcut(), QKeySequence(item.shortcut)) << item.name;
  }
  auto* File1 = window.findChild<QMenu*>("File1");
  EXPECT_TRUE(File1->actions().contains(Action("ImportCalibration1")));
  EXPECT_TRUE(File1->actions().contains(Action("ExportasText1")));
  EXPECT_TRUE(File1->actions().contains(Action("Exit1")));
}

TEST_F(EditMenu, UndoAndRedoEnabledOnlyWithSomethingToUndoOrRedo) {
  ExpectUndoRedo(false, false, "after start");
  window.field(Field::Edit1)->setText("3");
  window.findChild<QPushButton*>("Button1")->click();  // Assign
  ExpectUndoRedo(true, false, "after Assign");

  Action("Undo1")->trigger();
  ExpectUndoRedo(false, true, "after Undo");
  EXPECT_EQ(window.field(Field::Edit1)->text(), "0.00");
  // Undoing the single change made since the start also brings back the clean mark.
  EXPECT_FALSE(state().Dirty);

  Action("Redo1")->trigger();
  ExpectUndoRedo(true, false, "after Redo");
  EXPECT_EQ(window.field(Field::Edit1)->text(), "3.00");

  Action("InvertCurve1")->trigger();
  EXPECT_EQ(window.field(Field::Edit1)->text(), "-3.00");
  // Two changes are on record, the redone Assign and the inversion. One undo would leave the level
  // at 3.00 with Undo still enabled, so it takes two to reach the start.
  Action("Undo1")->trigger();
  Action("Undo1")->trigger();
  ExpectUndoRedo(false, true, "after undoing both");
  EXPECT_TRUE(script.errors.empty());
}

TEST_F(EditMenu, AnUndoneRateChangeMovesTheMarkAndTheStatusBack) {
  // A new window is clean, so leaving 48000 raises no question and needs no scripted answer.
  Action("N24kSamples1")->trigger();
  ASSERT_TRUE(Action("N24kSamples1")->isChecked());
  Action("Undo1")->trigger();
  EXPECT_EQ(state().SampleRate, 48000);
  // Undo changes the rate without a click on a rate item, so the check marks and the status have
  // to follow the restored state.
  EXPECT_TRUE(Action("N48kSamples1")->isChecked());
  EXPECT_FALSE(Action("N24kSamples1")->isChecked());
  EXPECT_EQ(Status(0), "SR: 48.0k Samples");
  EXPECT_EQ(window.field(Field::Fq)->text(), "773.4Hz");
  Action("Redo1")->trigger();
  EXPECT_TRUE(Action("N24kSamples1")->isChecked());
  EXPECT_EQ(Status(0), "SR: 24.0k Samples");
}

TEST_F(EditMenu, CtrlZInTheWindowUndoes) {
  // Shortcuts fire for the active window, so the keys are sent only after it is shown and active.
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Action("N441kSamples1")->trigger();
  // A focused QLineEdit has its own undo on Ctrl+Z; with the focus on the chart, no text field
  // competes with the window's shortcut.
  window.findChild<QWidget*>("Ausgabe")->setFocus();
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(state().SampleRate, 48000);
  QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(state().SampleRate, 44100);
}

}  // namespace
}  // namespace trimscribe
