// The panels' buttons and the file menu driven through the real window:
// fields typed into, buttons clicked, scripted boxes and dialogs, real files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>

#include "files/record_codec.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/main_window.h"
#include "ui/spin_button.h"

namespace trimscribe {
namespace {

using testing::DialogScript;
using testing::ScriptedDialogs;
using testing::TempFolder;

// Drives the real main window through its fields, buttons and menu actions, and checks the text it
// shows, the editor state behind it and the files it writes. Boxes and dialogs take their answers
// from a shared script and leave their requests, messages and errors there, so a test fills in
// answers before the click or trigger that needs them and reads the records afterwards. The
// parameterised tests run one scenario per rejected input; the others follow longer sequences in
// which each step builds on the state left by the one before.
class WindowCommands : public ::testing::Test {
 protected:
  // The window has to be active before any test runs, because QApplication::focusWidget() is null
  // while no window of the application has the focus. The wait is checked with EXPECT, as ASSERT
  // returns from the function and cannot be used in a constructor.
  WindowCommands()
      : window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, NumberSeparators{}) {
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // Replaces the whole text at once. Unlike real typing, setText() emits neither textEdited nor
  // editingFinished.
  void Type(Field field, const char* text) { window.field(field)->setText(text); }
  // click() does nothing on a disabled button, so the button must be enabled first; that is why
  // PanelMessages begins by adding a point.
  void Click(const char* name) { window.findChild<QPushButton*>(name)->click(); }
  void Trigger(const char* name) { window.findChild<QAction*>(name)->trigger(); }
  QString Text(Field field) { return window.field(field)->text(); }
  // A reference into the live editor: writes such as Dirty = true take effect at once, without
  // passing through any widget.
  EditorState& state() { return window.editor().state(); }
  QString Status(int panel) {
    return window.findChild<QLabel*>(QString("StatusPanel%1").arg(panel))->text();
  }

  // Declared before the window because members are constructed in this order and destroyed in
  // reverse. The window's dialogs refer to this script: tests change it after construction and the
  // dialogs see the change.
  DialogScript script;
  TMain window;
};

// One rejected input: the texts typed over a valid set of fields, the button clicked, and the
// message and focus that must follow.
struct MessageRow {
  const char* name;
  const char* button;
  // Typed last, so they override the sound values; a row names only what it spoils.
  std::vector<std::pair<Field, const char*>> texts;
  // UTF-8, as some messages contain a degree sign; the test decodes it before comparing.
  const char* message;
  Field focus;
};

class PanelMessages : public WindowCommands, public ::testing::WithParamInterface<MessageRow> {};

// All fields hold valid values except those the row spoils, so the single message can come only
// from that input. A refused input must also leave the number of connection points unchanged.
TEST_P(PanelMessages, ShowTheMessageAndFocusTheField) {
  const MessageRow& row = GetParam();
  // Start from a middle point so Edit3 is enabled, and sound ruler values.
  Type(Field::Edit3, "1000");
  Type(Field::Edit4, "0");
  Type(Field::Edit5, "0");
  Click("button2");
  ASSERT_TRUE(script.messages.empty());
  // A complete ruler setup, needed by the Button4 and Button5 rows: with one of these fields empty
  // or unreadable, another field could be reported before the one under test.
  for (auto [field, text] : {std::pair{Field::Edit10, "20"},
                             {Field::Edit9, "20000"},
                             {Field::Edit13, "100"},
                             {Field::Edit11, "10"},
                             {Field::Edit12, "-10"},
                             {Field::Edit14, "50"},
                             {Field::Edit6, "50"},
                             {Field::Edit7, "5"},
                             {Field::Edit8, "25"}}) {
    Type(field, text);
  }
  for (const auto& [field, text] : row.texts)
    Type(field, text);
  // Taken after the setup has added its own point, so the comparison below sees only what the
  // row's button does.
  const int count = state().Connections.Count;

  Click(row.button);

  ASSERT_EQ(script.messages.size(), 1u) << row.name;
  EXPECT_EQ(script.messages[0], QString::fromUtf8(row.message));
  EXPECT_EQ(QApplication::focusWidget(), window.field(row.focus));
  EXPECT_EQ(state().Connections.Count, count);
}

// The wordings are compared exactly, and they differ between the assign and add panels: "Valid
// range for Amplitude: -30dB" against "Valid range for Amplitude is -30dB". Range rows sit just
// outside the limit, such as 30.01 for 30, and 24000 is exactly half of 48000, which shows that
// the upper frequency limit itself is refused. The row name becomes the test's suffix, so it must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelMessages,
    ::testing::Values(
        MessageRow{"AssignLevel",
                   "Button1",
                   {{Field::Edit1, "x"}},
                   "Invalid Number for Amplitude",
                   Field::Edit1},
        MessageRow{"AssignLevelRange",
                   "Button1",
                   {{Field::Edit1, "30.5"}},
                   "Valid range for Amplitude: -30dB to 30dB",
                   Field::Edit1},
        MessageRow{"AssignPhase",
                   "Button1",
                   {{Field::Edit2, ""}},
                   "Invalid Number for Phase",
                   Field::Edit2},
        MessageRow{"AssignPhaseRange",
                   "Button1",
                   {{Field::Edit2, "-180.5"}},
                   "Valid range for Phase: -180\u00B0 to 180\u00B0",
                   Field::Edit2},
        MessageRow{"AddFrequency",
                   "button2",
                   {{Field::Edit3, "0.5"}},
                   "Wrong Value for Frequency",
                   Field::Edit3},
        MessageRow{"AddTooHigh",
                   "button2",
                   {{Field::Edit3, "24000"}},
                   "Frequency to high, must be < Samplerate / 2",
                   Field::Edit3},
        MessageRow{"AddLevel",
                   "button2",
                   {{Field::Edit4, "abc"}},
                   "Unable to resolve Amplitude",
                   Field::Edit4},
        MessageRow{"AddLevelRange",
                   "button2",
                   {{Field::Edit4, "30.01"}},
                   "Valid range for Amplitude is -30dB to 30dB",
                   Field::Edit4},
        MessageRow{
            "AddPhase", "button2", {{Field::Edit5, "-"}}, "Unable to resolve Phase", Field::Edit5},
        MessageRow{"AddPhaseRange",
                   "button2",
                   {{Field::Edit5, "180.5"}},
                   "Valid range for Phase is -180\u00B0 to 180\u00B0",
                   Field::Edit5},
        MessageRow{"RulerValue",
                   "Button4",
                   {{Field::Edit13, "ten"}},
                   "ten is not a valid value",
                   Field::Edit13},
        MessageRow{"CheckFrequency",
                   "Button4",
                   {{Field::Edit6, "-1"}},
                   "-1 is not a valid frequency value.",
                   Field::Edit6},
        MessageRow{"CheckAmplitude",
                   "Button4",
                   {{Field::Edit7, "abc"}},
                   "abc is not a valid amplitude value.",
                   Field::Edit7},
        MessageRow{"CheckPhase",
                   "Button4",
                   {{Field::Edit8, "1e"}},
                   "1e is not a valid phase value.",
                   Field::Edit8},
        MessageRow{"AddConnectionStopsAfterCheck",
                   "Button5",
                   {{Field::Edit6, "abc"}},
                   "abc is not a valid frequency value.",
                   Field::Edit6}),
    [](const auto& info) { return std::string(info.param.name); });

// The curve starts with two connection points, so the added one is the third and becomes current.
// Removing it makes point 1 current, an endpoint, for which both removal and the frequency field
// are disabled.
TEST_F(WindowCommands, AddRemoveAndTheEndpointRule) {
  auto* remove = window.findChild<QPushButton*>("Button3");
  Type(Field::Edit3, "1,000");
  Type(Field::Edit4, "6");
  Type(Field::Edit5, "90");
  Click("button2");
  EXPECT_EQ(state().Connections.Count, 3);
  EXPECT_EQ(state().Connections.Current, 2);
  EXPECT_TRUE(state().Dirty);
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_EQ(Text(Field::Edit4), "6.00");
  // The typed 1,000 Hz does not stay as typed: the point lands on a graph frequency, here 1,007.8
  // Hz.
  EXPECT_EQ(Text(Field::Fq).toStdString(), "1,007.8Hz");

  // The first answer declines, so the count must stay at 3; the second confirms.
  script.answers = {false, true};
  Click("Button3");
  EXPECT_EQ(state().Connections.Count, 3);
  Click("Button3");
  ASSERT_EQ(script.questions.size(), 2u);
  EXPECT_EQ(script.questions[1].caption, "Trimscribe for Kalvoro");
  EXPECT_EQ(script.questions[1].text, "Sure to remove current connection point?");
  EXPECT_EQ(state().Connections.Count, 2);
  EXPECT_EQ(state().Connections.Current, 1);
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_FALSE(window.field(Field::Edit3)->isEnabled());
}

// The frequency and level limits are typed in reverse on purpose; the check puts each pair in
// order before the point is added.
TEST_F(WindowCommands, RulerCheckAndConnectionStepping) {
  for (auto [field, text] : {std::pair{Field::Edit10, "20000"},
                             {Field::Edit9, "20"},
                             {Field::Edit13, "100"},
                             {Field::Edit11, "-10"},
                             {Field::Edit12, "10"},
                             {Field::Edit14, "50"},
                             {Field::Edit6, "50"},
                             {Field::Edit7, "5"},
                             {Field::Edit8, "25"}}) {
    Type(field, text);
  }
  Click("Button5");  // Check, then ADD
  EXPECT_EQ(Text(Field::Edit10), "20");
  EXPECT_EQ(Text(Field::Edit9), "20000");
  EXPECT_EQ(Text(Field::Edit11), "10");
  EXPECT_EQ(Text(Field::Edit12), "-10");
  EXPECT_EQ(state().Connections.Count, 3);
  // The results fit a scale of 50 units for the full height: 20 dB / 50 * 5 = 2.00 dB, and 360
  // degrees / 50 * 25 = 180 degrees.
  EXPECT_EQ(Text(Field::Edit4), "2.00");
  EXPECT_EQ(Text(Field::Edit5), "180");

  auto* spin = window.findChild<SpinButton*>("SpinButton2");
  spin->downButton()->click();  // to the first point, at the lower reference
  EXPECT_EQ(state().Connections.Current, 1);
  EXPECT_EQ(state().Cursor, 0);
  spin->upButton()->click();
  EXPECT_EQ(state().Connections.Current, 2);
  // Stepping back to the added point turns its level and phase into ruler readings again, giving
  // the 5 and 25 that were typed.
  EXPECT_EQ(Text(Field::Edit7), "5.0");
  EXPECT_EQ(Text(Field::Edit8), "25.0");
}

TEST_F(WindowCommands, AssignWithAutoIncAtTheTop) {
  // Chosen by its position among the window's radio buttons, so adding or reordering them can
  // change which one this is.
  window.findChildren<QRadioButton*>()[1]->setChecked(true);  // Auto Inc
  // The top graph point: auto increment has nowhere further to go, so the cursor must still be 308
  // after the assignment.
  state().Cursor = 308;
  Type(Field::Edit1, "3");
  Type(Field::Edit2, "45");
  Click("Button1");
  EXPECT_EQ(state().Cursor, 308);
  // The graph holds linear factors, not decibels: 3 dB is 10^(3/20) = 1.41254.
  EXPECT_NEAR((*state().Graph)[308].Magnitude, 1.4125375446227544, 1e-15);
  EXPECT_TRUE(state().Dirty);
  EXPECT_EQ(Text(Field::Edit1), "3.00");
}

TEST_F(WindowCommands, SaveAndLoadThroughTheMenus) {
  TempFolder folder;
  const QString path = QString::fromStdString(folder / "curve.MCM");
  script.files = {path};
  Trigger("Save1");
  ASSERT_EQ(script.fileRequests.size(), 1u);
  const FileDialogSettings& save = script.fileRequests[0].settings;
  EXPECT_EQ(save.Title, "Save Metafile as:");
  EXPECT_EQ(save.Filter, "Miccorrection Meta File|*.MCM");
  EXPECT_EQ(save.DefaultExtension, "MCM");
  EXPECT_EQ(Status(2), path);
  // Pins the exact length of the file, so any change to the record layout shows up here.
  EXPECT_EQ(testing::ReadBytes(folder / "curve.MCM").size(), 7584u);

  // A second Save as offers the file name; the export offers the name last
  // chosen in the save dialog.
  Trigger("Save1");
  EXPECT_EQ(script.fileRequests[1].initialName, path);
  Trigger("ExportasMicCorrection1");
  EXPECT_EQ(script.fileRequests[2].settings.Title, "Export Kalvoro Miccorrection");
  EXPECT_EQ(script.fileRequests[2].initialName, path);

  // Leaves the saved rate before loading, so the 48000 expected below has to come from the file.
  Trigger("N441kSamples1");
  script.files = {path};
  Trigger("Load1");
  const FileDialogSettings& load = script.fileRequests.back().settings;
  EXPECT_EQ(load.Title, "Load Miccorrection Metafile");
  EXPECT_EQ(load.Filter, "Miccorrection Metafile|*.MCM|Smooth FFT Response|*.KMR");
  EXPECT_EQ(load.FilterIndex, 1);
  EXPECT_EQ(state().SampleRate, 48000);
  EXPECT_TRUE(window.findChild<QAction*>("N48kSamples1")->isChecked());
  EXPECT_EQ(Status(0), "SR: 48.0k Samples");
  EXPECT_TRUE(script.errors.empty());
}

// Errors accumulate in the script, so the second failure is errors[1].
TEST_F(WindowCommands, FileFailuresShowTheErrorBox) {
  TempFolder folder;
  script.files = {QString::fromStdString(folder / "missing.MCM")};
  Trigger("Load1");
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_TRUE(script.errors[0].contains("No such file or directory"))
      << script.errors[0].toStdString();

  // Saving needs this field as a number. The failure must leave the work marked as unsaved and no
  // file behind.
  Type(Field::Edit9, "abc");
  state().Dirty = true;
  script.files = {QString::fromStdString(folder / "x.MCM")};
  Trigger("Save1");
  ASSERT_EQ(script.errors.size(), 2u);
  EXPECT_TRUE(script.errors[1].contains("abc"));
  EXPECT_TRUE(state().Dirty);
  EXPECT_FALSE(std::filesystem::exists(folder / "x.MCM"));
}

}  // namespace
}  // namespace trimscribe
