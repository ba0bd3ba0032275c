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
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "files/record_codec.h"
#include "model/units.h"
#include "tests/support/panel_refusals.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/main_window.h"
#include "ui/spin_button.h"

namespace trimscribe {
namespace {

using testing::DialogScript;
using testing::ScriptedDialogs;
using testing::TempFolder;

class WindowCommands : public ::testing::Test {
 protected:
  WindowCommands()
      : window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, NumberSeparators{}) {
    // focusWidget() reports a widget of the active window, so the window is shown and active
    // before a test body runs. The wait uses EXPECT because fatal assertions cannot be used in a
    // constructor.
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  void Type(Field field, const char* text) { window.field(field)->setText(text); }
  // click() does nothing on a disabled button, so a button that is wrongly disabled shows up later
  // as a missing effect, not as a failure here.
  void Click(const char* name) { window.findChild<QPushButton*>(name)->click(); }
  void Trigger(const char* name) { window.findChild<QAction*>(name)->trigger(); }
  QString Text(Field field) { return window.field(field)->text(); }
  EditorState& state() { return window.editor().state(); }
  QString Status(int panel) {
    return window.findChild<QLabel*>(QString("StatusPanel%1").arg(panel))->text();
  }

  DialogScript script;
  TMain window;
};

// The button each refusing command sits on.
const char* ButtonOf(testing::PanelCommand command) {
  switch (command) {
    case testing::PanelCommand::Assign:
      return "Button1";
    case testing::PanelCommand::Add:
      return "button2";
    case testing::PanelCommand::Check:
      return "Button4";
    case testing::PanelCommand::AddConnection:
      return "Button5";
  }
  return "";
}

class PanelMessages : public WindowCommands,
                      public ::testing::WithParamInterface<testing::PanelRefusal> {
 protected:
  // This overload hides the two-argument Type of the base class; the suite fills its fields from
  // tables of field and text pairs.
  void Type(const testing::Texts& texts) {
    for (const auto& [field, text] : texts)
      window.field(field)->setText(QString::fromStdString(text));
  }
};

TEST_P(PanelMessages, ShowTheMessageAndFocusTheField) {
  const testing::PanelRefusal& row = GetParam();
  // A middle point is current, so Edit3 is enabled and can take the focus.
  Type(testing::kPanels);
  Click("button2");
  ASSERT_TRUE(script.messages.empty());
  // The add has rewritten readouts such as Edit4, so the common texts are typed again. The row
  // comes last and overrides just the fields it names, which leaves its texts as the cause of the
  // refusal.
  Type(testing::kPanels);
  Type(testing::kRuler);
  Type(row.texts);
  // Counted after the set-up add, so the comparison below shows whether the refused command itself
  // added a point.
  const int count = state().Connections.Count;

  Click(ButtonOf(row.command));

  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0], QString::fromStdString(row.message));
  EXPECT_EQ(QApplication::focusWidget(), window.field(row.focus));
  EXPECT_EQ(state().Connections.Count, count);
}

// gtest accepts letters, digits and underscores in these names and requires them to be unique, so
// a new row needs its own name in that form.
INSTANTIATE_TEST_SUITE_P(Table, PanelMessages, ::testing::ValuesIn(testing::PanelRefusals()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowCommands, AddRemoveAndTheEndpointRule) {
  auto* remove = window.findChild<QPushButton*>("Button3");
  Type(Field::Edit3, "1,000");
  Type(Field::Edit4, "6");
  Type(Field::Edit5, "90");
  Click("button2");
  // The two end points exist from the start, so the new point is number 2 of 3; Current counts
  // from 1.
  EXPECT_EQ(state().Connections.Count, 3);
  EXPECT_EQ(state().Connections.Current, 2);
  EXPECT_TRUE(state().Dirty);
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_EQ(Text(Field::Edit4), "6.00");
  // The readout gives the frequency of the graph column under the cursor, so a typed 1,000 shows
  // as 1,007.8Hz.
  EXPECT_EQ(Text(Field::Fq).toStdString(), "1,007.8Hz");

  // Answers are used in the order of the questions: No leaves all 3 points, then Yes removes the
  // current one and Current falls from 2 to 1. That is an end point, so Remove and the frequency
  // field are disabled.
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

TEST_F(WindowCommands, RulerCheckAndConnectionStepping) {
  // Both pairs of limits are typed the wrong way round, 20000 with 20 and -10 with 10; the check
  // must swap them in the fields.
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
  EXPECT_EQ(Text(Field::Edit4), "2.00");
  EXPECT_EQ(Text(Field::Edit5), "180");

  auto* spin = window.findChild<SpinButton*>("SpinButton2");
  spin->downButton()->click();  // to the first point, at the lower reference
  EXPECT_EQ(state().Connections.Current, 1);
  EXPECT_EQ(state().Cursor, 0);
  spin->upButton()->click();
  EXPECT_EQ(state().Connections.Current, 2);
  // Stepping back to the point restores the ruler readings it was made from, now with one decimal:
  // the typed 5 returns as 5.0.
  EXPECT_EQ(Text(Field::Edit7), "5.0");
  EXPECT_EQ(Text(Field::Edit8), "25.0");
}

TEST_F(WindowCommands, AssignWithAutoIncAtTheTop) {
  // The button is picked by its place among the window's radio buttons, so one created before it
  // would shift the index.
  window.findChildren<QRadioButton*>()[1]->setChecked(true);  // Auto Inc
  // 308 is the last graph column: the automatic step after Assign has nowhere to go, and the
  // cursor must stay in range.
  state().Cursor = 308;
  Type(Field::Edit1, "3");
  Type(Field::Edit2, "45");
  Click("Button1");
  EXPECT_EQ(state().Cursor, 308);
  // As a magnitude, 3 dB is 10^(3/20), about 1.41254.
  EXPECT_NEAR((*state().Graph)[308].Magnitude, 1.4125375446227544, 1e-15);
  EXPECT_TRUE(state().Dirty);
  EXPECT_EQ(Text(Field::Edit1), "3.00");
}

TEST_F(WindowCommands, ImportingAbsoluteLevelsAsksAndNormalises) {
  TempFolder folder;
  const std::string path = folder / "spl.frd";
  testing::WriteText(path,
                     "* Freq(Hz) SPL(dB) Phase(degrees)\n20 85 170\n1000 94 -170\n"
                     "20000 97 150\n");
  script.files = {QString::fromStdString(path)};
  script.answers = {true, false};  // normalise, do not invert
  Trigger("ImportCalibration1");
  ASSERT_EQ(script.questions.size(), 2u);
  EXPECT_EQ(script.questions[0].caption, "Import Calibration File");
  EXPECT_EQ(script.questions[0].text,
            "The levels look absolute (94.0 dB at 1 kHz). Normalise them to 0 dB at 1 kHz?");
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].contains("Normalised to 0 dB at 1000 Hz (94.00 dB removed)."));
  // The cursor's readout: between 20 Hz and 1 kHz, well below 0 dB, and the
  // phase near +-180 degrees rather than across 0.
  const double level = DbFromMagnitude((*state().Graph)[150].Magnitude);
  // With 94 dB taken off, the three levels become -9, 0 and 3 dB. Column 150 is 773.4 Hz at 48000,
  // between the first two points, so its level lies between -9 and 0.
  EXPECT_LT(level, 0);
  EXPECT_GT(level, -9);
  // From 170 to -170 degrees the short way is 20 degrees through 180. Interpolating the plain
  // numbers would pass through 0 and give values far below 170 in size.
  EXPECT_GT(std::fabs(DegreesFromRadians((*state().Graph)[100].Phase)), 170);
  if (const char* shot = std::getenv("TRIMSCRIBE_IMPORT_SCREENSHOT"))
    window.grab().save(shot);
  EXPECT_TRUE(script.errors.empty());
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
  EXPECT_EQ(testing::ReadBytes(folder / "curve.MCM").size(), 7584u);

  // A second Save as offers the file name; the export offers the name with
  // its own extension beside it.
  Trigger("Save1");
  EXPECT_EQ(script.fileRequests[1].initialName, path);
  Trigger("ExportasMicCorrection1");
  EXPECT_EQ(script.fileRequests[2].settings.Title, "Export Kalvoro Miccorrection");
  EXPECT_EQ(script.fileRequests[2].initialName, QString::fromStdString(folder / "curve.KMC"));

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

TEST_F(WindowCommands, FileFailuresShowTheErrorBox) {
  TempFolder folder;
  script.files = {QString::fromStdString(folder / "missing.MCM")};
  Trigger("Load1");
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_TRUE(script.errors[0].contains("No such file or directory"))
      << script.errors[0].toStdString();

  Type(Field::Edit9, "abc");
  // Set by hand so that a failed save that cleared the mark would be noticed.
  state().Dirty = true;
  script.files = {QString::fromStdString(folder / "x.MCM")};
  Trigger("Save1");
  // The list still holds the load failure, so the save's error is the second entry.
  ASSERT_EQ(script.errors.size(), 2u);
  EXPECT_TRUE(script.errors[1].contains("abc"));
  EXPECT_TRUE(state().Dirty);
  EXPECT_FALSE(std::filesystem::exists(folder / "x.MCM"));
}

// Each file dialog offers what fits it: a save dialog a name with its own
// extension beside the work's file (the first Save as after an import beside
// the imported file), an open dialog the folder last used in it.
TEST_F(WindowCommands, EachFileDialogProposesItsOwnNameBesideTheWorksFile) {
  TempFolder folder;
  const auto in = [&](const std::string& name) { return QString::fromStdString(folder / name); };
  std::filesystem::create_directories(folder / "charts");
  std::filesystem::create_directories(folder / "saved");
  testing::WriteText(folder / "vendor.cal", "20 -1 0\n1000 0 0\n20000 2 0\n");
  script.files = {in("vendor.cal")};
  script.answers = {false};  // do not invert
  Trigger("ImportCalibration1");
  ASSERT_TRUE(script.errors.empty()) << script.errors[0].toStdString();
  ASSERT_EQ(Status(2), "") << "an import leaves the work without a metafile";
  struct Row {
    const char* item;
    std::string chosen;    // what the user picks; empty cancels
    std::string proposed;  // what the dialog offers
  };
  const Row rows[] = {
      {"Save1", "", "vendor.MCM"},
      {"ExportasMicCorrection1", "", "vendor.KMC"},
      {"ExportasText1", "", "vendor.TXT"},
      {"ExportChartImage1", "charts/first.PNG", "vendor.PNG"},
      // The chart image dialog keeps its own folder while the work is the same.
      {"ExportChartImage1", "", "charts/vendor.PNG"},
      {"ExportasMicCorrection1", "", "vendor.KMC"},
      // Open dialogs offer a folder and no name.
      {"Load1", "", ""},
      {"AddOverlay1", "", ""},
      // Saved elsewhere, the work's file moves and the dialogs follow it.
      {"Save1", "saved/mine.MCM", "vendor.MCM"},
      {"ExportChartImage1", "", "saved/mine.PNG"},
      {"ExportasMicCorrection1", "", "saved/mine.KMC"},
      // An open dialog keeps its own folder, whatever the work's file.
      {"ImportCalibration1", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.item) + " " + row.proposed);
    script.fileRequests.clear();
    script.files.clear();
    if (!row.chosen.empty())
      script.files.push_back(in(row.chosen));
    script.chartImages = {ChartImageOptions{}};
    Trigger(row.item);
    ASSERT_EQ(script.fileRequests.size(), 1u);
    const QString expected = row.proposed.empty() ? in("") : in(row.proposed);
    EXPECT_EQ(script.fileRequests[0].initialName.toStdString(), expected.toStdString());
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "charts/first.PNG"));
  EXPECT_TRUE(script.errors.empty());
}

// File > Exit ends the program: no window of it stays open, the help window
// included (the application quits when its last window closes).
TEST_F(WindowCommands, ExitWithTheHelpWindowOpenEndsTheProgram) {
  Trigger("Help2");
  auto* help = qobject_cast<QWidget*>([] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "HelpWindow")
        return widget;
    }
    return static_cast<QWidget*>(nullptr);
  }());
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->isVisible());
  Trigger("Exit1");
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(help->isVisible());
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
}

}  // namespace
}  // namespace trimscribe
