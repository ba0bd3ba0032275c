// The window on a desktop: files opened from outside (the command line, a
// drop, Recent Files), menu shortcuts whatever has the focus, and a long file
// name in the status bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/gui_waits.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/elided_label.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

using testing::DialogScript;
using testing::ScriptedDialogs;
using testing::TempFolder;

// Name and value lines come first, then a table with a single row, 1000 6 90. The rate of 44100
// and that one point are what the tests look for after an import.
const char* const kConnectionText =
    "44100\r\nFQ Low\r\n20\r\nFQ High\r\n20000\r\nMM FQ\r\n100\r\nDBMax\r\n10\r\n"
    "DBMIN\r\n-10\r\nMM DB\r\n50\r\nValues: Frequency Amplitude Phase\r\n1000 6 90\r\n";
// The starred line is not counted as a point, so reading this file reports 3 points: the rows at
// 20, 1000 and 20000.
const char* const kCalibration =
    "*1000Hz\t-41.1\r\n20\t-1.5\t10\r\n1000\t0\t0\r\n20000\t2.5\t-45\r\n";

// Binary mode writes the \r\n line ends and zero bytes unchanged on every platform. The temporary
// stream closes at the end of the statement, so the file is complete before a test opens it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test starts without recent files and shows the window, active, so
// that shortcuts reach it.
class Desktop : public ::testing::Test {
 protected:
  // The stored settings are cleared before the window is built, so recent files left by an earlier
  // test cannot turn up in its menu.
  Desktop() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Trimscribe", "Trimscribe").clear();
    window = NewWindow(script);
  }

  // Static and given its script, so that a test can open a second window whose dialogs are
  // recorded apart from the fixture's. The script is still changed and read after this call, so it
  // has to outlive the window.
  static std::unique_ptr<TMain> NewWindow(DialogScript& dialogs) {
    auto made = std::make_unique<TMain>(std::make_unique<ScriptedDialogs>(dialogs), kDefaultColors,
                                        NumberSeparators{});
    made->show();
    QApplication::setActiveWindow(made.get());
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(made.get()));
    return made;
  }

  // Goes through the current window on each call, so it follows when a test replaces the window. A
  // reference kept from before that would dangle.
  EditorState& state() { return window->editor().state(); }
  QLabel* FileNamePanel() { return window->findChild<QLabel*>("StatusPanel2"); }
  QAction* Action(const char* name) { return window->findChild<QAction*>(name); }
  // Returns the paths in menu order, newest first, read from each action's data rather than from
  // the text it displays.
  QStringList RecentMenu(TMain& which) {
    QStringList paths;
    for (const QAction* action : which.findChild<QMenu*>("RecentFiles1")->actions())
      paths.append(action->data().toString());
    return paths;
  }

  // A metafile holding a connection point at 1 kHz, 6 dB, saved by the
  // window itself, which is then cleared again.
  std::string SavedCurve(const std::string& path) {
    window->field(Field::Edit3)->setText("1000");
    window->field(Field::Edit4)->setText("6");
    window->field(Field::Edit5)->setText("0");
    window->findChild<QPushButton*>("button2")->click();
    // The file dialog takes its answer from the script, so the path has to be there before Save1
    // runs. The save also leaves one file request in the script and puts the path on the recent
    // list, which the callers allow for.
    script.files = {QString::fromStdString(path)};
    Action("Save1")->trigger();
    Action("New1")->trigger();
    // A cleared window still holds two connections. That is why the tests read 2 as nothing loaded
    // and 3 as one point loaded.
    EXPECT_EQ(state().Connections.Count, 2);
    return path;
  }

  // Declared before the window so that it is destroyed after it, as the window's dialogs work on
  // this script.
  DialogScript script;
  std::unique_ptr<TMain> window;
};

TEST_F(Desktop, AFileOpensWithTheCommandTheFileMenuHasForIt) {
  TempFolder folder;
  const std::string metafile = SavedCurve(folder / "curve.MCM");
  WriteText(folder / "points.KCD", kConnectionText);
  WriteText(folder / "points.txt", kConnectionText);
  WriteText(folder / "mic.txt", kCalibration);
  WriteText(folder / "mic.frd", kCalibration);
  // SavedCurve has already asked for a file once, so the check at the end compares against this
  // count instead of zero.
  const std::size_t requestsBefore = script.fileRequests.size();

  window->OpenFile(QString::fromStdString(metafile));
  EXPECT_EQ(FileNamePanel()->text().toStdString(), metafile);
  EXPECT_EQ(state().FileName, metafile);
  ASSERT_EQ(state().Connections.Count, 3);
  EXPECT_NEAR(DbFromMagnitude(state().Connections[2].Magnitude), 6, 1e-9);

  for (const char* name : {"points.KCD", "points.txt"}) {
    // Changes the rate from the menu before each file, so that 44100 afterwards comes from the
    // file and not from the previous round.
    Action("N48kSamples1")->trigger();
    window->OpenFile(QString::fromStdString(folder / name));
    EXPECT_EQ(state().SampleRate, 44100) << name;
    EXPECT_EQ(state().Connections.Count, 3) << name;
  }
  // mic.txt has the same ending as points.txt above but is read as a calibration, so the content
  // has a part in choosing the command.
  for (const char* name : {"mic.txt", "mic.frd"}) {
    script.messages.clear();
    // With unsaved work the question about it would come first and use up the one scripted answer,
    // which is meant for the question about inverting.
    state().Dirty = false;
    script.answers = {false};  // not inverted
    window->OpenFile(QString::fromStdString(folder / name));
    ASSERT_EQ(script.messages.size(), 1u) << name;
    EXPECT_TRUE(script.messages[0].contains(QString(name) + ": Calibration file read: 3 points"))
        << script.messages[0].toStdString();
    // Index 1 holds the file's first row, 20 Hz at -1.5 dB. An inverted reading would give +1.5.
    EXPECT_NEAR(DbFromMagnitude(state().Connections[1].Magnitude), -1.5, 1e-9) << name;
  }
  // None of them asked for a file.
  EXPECT_EQ(script.fileRequests.size(), requestsBefore);
  EXPECT_TRUE(script.errors.empty());
}

TEST_F(Desktop, AFileFromOutsideHasTheCommandsChecksAndMessages) {
  TempFolder folder;
  const std::string metafile = SavedCurve(folder / "curve.MCM");
  // Unsaved work: the question comes first, and No keeps the work.
  state().Dirty = true;
  script.answers = {false};
  window->OpenFile(QString::fromStdString(metafile));
  ASSERT_EQ(script.questions.size(), 1u);
  EXPECT_EQ(script.questions[0].caption, "Current Work not saved");
  EXPECT_EQ(state().Connections.Count, 2);
  EXPECT_TRUE(state().Dirty);
  // The file given for that command is not taken by the next one.
  script.files = {};
  // With no file scripted the dialog yields nothing. Had the refused path been kept, Load1 would
  // have opened curve.MCM without asking and the count would be 3.
  Action("Load1")->trigger();
  EXPECT_EQ(script.fileRequests.back().settings.Title, "Load Miccorrection Metafile");
  EXPECT_EQ(state().Connections.Count, 2);

  WriteText(folder / "short.MCM", std::string(30, '\0'));
  window->OpenFile(QString::fromStdString(folder / "short.MCM"));
  // Either a message or an error will do, but only one in total, which also shows that the refused
  // open and the cancelled load before it reported nothing.
  EXPECT_EQ(script.messages.size() + script.errors.size(), 1u);
  // curve.MCM is listed because SavedCurve saved it, as its opening was refused above. A file that
  // fails to load is not added.
  EXPECT_TRUE(RecentMenu(*window).contains(QString::fromStdString(metafile)));
  EXPECT_FALSE(RecentMenu(*window).contains(QString::fromStdString(folder / "short.MCM")));
}

TEST_F(Desktop, ADroppedFileOpensOnceTheDropHasEnded) {
  TempFolder folder;
  const std::string metafile = SavedCurve(folder / "curve.MCM");
  QMimeData data;
  // As a file manager offers it: the file, and its name as text.
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(metafile))});
  // A line edit takes dropped text by itself, so this text is what would end up in the field if
  // the window did not step in.
  data.setText(QString::fromStdString(metafile));
  QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  // sendEvent delivers the drop directly without running the event loop, so the count is still 2
  // here. The wait on the next line runs the loop and lets the file open.
  EXPECT_EQ(state().Connections.Count, 2);  // not yet: after the drop
  EXPECT_TRUE(QTest::qWaitFor([&] { return state().Connections.Count == 3; }));
  EXPECT_EQ(FileNamePanel()->text().toStdString(), metafile);

  // Dropped on an edit field, the file opens rather than its name becoming
  // the field's text.
  Action("New1")->trigger();
  QLineEdit* field = window->field(Field::Edit6);
  const QString text = field->text();
  QDragEnterEvent fieldEnter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &fieldEnter);
  EXPECT_TRUE(fieldEnter.isAccepted());
  QDropEvent fieldDrop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &fieldDrop);
  EXPECT_TRUE(QTest::qWaitFor([&] { return state().Connections.Count == 3; }));
  EXPECT_EQ(field->text().toStdString(), text.toStdString());

  // Several files, or something that is not a local file, are not taken.
  QMimeData two;
  // Neither file has to exist, since only the drag enter is sent and nothing gets opened.
  two.setUrls({QUrl::fromLocalFile("/tmp/a.MCM"), QUrl::fromLocalFile("/tmp/b.MCM")});
  QMimeData remote;
  remote.setUrls({QUrl("https://example.org/a.MCM")});
  for (QMimeData* refused : {&two, &remote}) {
    QDragEnterEvent refusedEnter(QPoint(1, 1), Qt::CopyAction, refused, Qt::LeftButton,
                                 Qt::NoModifier);
    // Starts the event as ignored, so that it could only end up accepted through a handler.
    refusedEnter.ignore();
    QApplication::sendEvent(window.get(), &refusedEnter);
    EXPECT_FALSE(refusedEnter.isAccepted());
  }
}

TEST_F(Desktop, RecentFilesKeepTheLastEightOpenedOrSavedAcrossRuns) {
  TempFolder folder;
  const QString saved = QString::fromStdString(SavedCurve(folder / "curve.MCM"));
  WriteText(folder / "points.KCD", kConnectionText);
  const QString imported = QString::fromStdString(folder / "points.KCD");
  script.files = {imported};
  Action("ImportConnectionsfromtxt1")->trigger();
  EXPECT_EQ(RecentMenu(*window), (QStringList{imported, saved}));
  // Exports are not the work's own files.
  script.files = {QString::fromStdString(folder / "curve.KMC")};
  Action("ExportasMicCorrection1")->trigger();
  EXPECT_EQ(RecentMenu(*window).size(), 2);

  // So is the file saved when the close question is answered No.
  const QString onClose = QString::fromStdString(folder / "on-close.MCM");
  state().Dirty = true;
  script.answers = {false};
  script.files = {onClose};
  EXPECT_FALSE(window->close());
  EXPECT_EQ(RecentMenu(*window), (QStringList{onClose, imported, saved}));
  // Removing the file leaves its entry on the list, which sets up the missing file case further
  // down.
  std::filesystem::remove(onClose.toStdString());

  // The next run finds them, and its menu item opens the file.
  DialogScript later;
  std::unique_ptr<TMain> next = NewWindow(later);
  EXPECT_EQ(RecentMenu(*next), (QStringList{onClose, imported, saved}));
  // The items count from 1, so the third of onClose, imported, saved is curve.MCM. Opening it
  // moves it to the front.
  next->findChild<QAction*>("RecentFile3")->trigger();
  EXPECT_EQ(next->editor().state().FileName, saved.toStdString());
  EXPECT_EQ(next->editor().state().Connections.Count, 3);
  EXPECT_TRUE(later.fileRequests.empty());
  EXPECT_EQ(RecentMenu(*next), (QStringList{saved, onClose, imported}));
  next.reset();

  // A file gone since is taken off the list with a message.
  window = NewWindow(script);
  script.messages.clear();
  // The list is now saved, onClose, imported, so the second item is the file removed above.
  Action("RecentFile2")->trigger();
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].contains(onClose)) << script.messages[0].toStdString();
  EXPECT_EQ(RecentMenu(*window), (QStringList{saved, imported}));

  // Nine saves leave the last eight, newest first; a repeat moves up.
  for (int i = 1; i <= 9; ++i) {
    // After f9 the list holds f9 down to f2, with f1 and both earlier files pushed out. Saving f5
    // again moves it to the front without dropping another entry.
    script.files = {QString::fromStdString(folder / ("f" + std::to_string(i) + ".MCM"))};
    Action("Save1")->trigger();
  }
  script.files = {QString::fromStdString(folder / "f5.MCM")};
  Action("Save1")->trigger();
  QStringList expected;
  for (int i : {5, 9, 8, 7, 6, 4, 3, 2})  // f1 and the older ones gone
    expected.append(QString::fromStdString(folder / ("f" + std::to_string(i) + ".MCM")));
  EXPECT_EQ(RecentMenu(*window), expected);
}

// Edit fields claim Ctrl+A, Ctrl+E and Ctrl+X for themselves unless the
// window keeps them for the menu.
struct ShortcutRow {
  const char* name;
  Qt::Key key;
  const char* dialogTitle;  // null: the window closes
};

// Three rows combined with two fields give six tests, each with its own fresh window.
class Shortcuts : public Desktop,
                  public ::testing::WithParamInterface<std::tuple<ShortcutRow, Field>> {};

TEST_P(Shortcuts, ReachTheMenuFromAFocusedField) {
  const auto& [row, focused] = GetParam();
  QLineEdit* field = window->field(focused);
  field->setFocus();
  // With the text selected, a Ctrl+X handled by the field would cut it, and the comparison at the
  // end would show that.
  field->selectAll();
  const QString text = field->text();
  QTest::keyClick(field, row.key, Qt::ControlModifier);
  if (row.dialogTitle != nullptr) {
    ASSERT_EQ(script.fileRequests.size(), 1u);
    EXPECT_EQ(script.fileRequests[0].settings.Title, row.dialogTitle);
    EXPECT_TRUE(window->isVisible());
  } else {
    // Closing only hides the window. The fixture still owns it, so the field can be read below.
    EXPECT_FALSE(window->isVisible());
  }
  EXPECT_EQ(field->text().toStdString(), text.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    CtrlEAX, Shortcuts,
    ::testing::Combine(::testing::Values(ShortcutRow{"Export", Qt::Key_E,
                                                     "Export Kalvoro Miccorrection"},
                                         ShortcutRow{"Import", Qt::Key_A, "Load Connection List"},
                                         ShortcutRow{"Exit", Qt::Key_X, nullptr}),
                       ::testing::Values(Field::Fq, Field::Edit4)),
    [](const auto& info) {
      // Builds names such as ExportInFq and ExitInEdit4. GoogleTest needs them to be unique and
      // free of spaces and punctuation.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Field::Fq ? "InFq" : "InEdit4");
    });

TEST_F(Desktop, EveryMenuShortcutReachesItsItemWhateverHasTheFocus) {
  Action("N441kSamples1")->trigger();  // something to undo
  // Answers No to questions the triggered commands may ask. No files are scripted, so file dialogs
  // yield nothing.
  script.answers = {false, false, false, false, false, false, false, false};
  std::vector<QAction*> items;
  for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
    // Exit1 is left out because it would close the window in the middle of the loop.
    if (!action->shortcut().isEmpty() && action->objectName() != "Exit1")
      items.push_back(action);
  }
  // Guards against a search that finds too few items, with which the loops below would pass while
  // testing little or nothing.
  ASSERT_GE(items.size(), 9u);
  QWidget* controls[] = {window->field(Field::Fq), window->field(Field::Edit4),
                         window->field(Field::Edit12), window->findChild<QPushButton*>("Button1"),
                         window->findChild<QRadioButton*>()};
  for (QWidget* control : controls) {
    for (QAction* action : items) {
      // Asked again for every press, since an earlier command can enable or disable an item, and
      // the shortcut of a disabled action does not fire.
      if (!action->isEnabled())
        continue;
      control->setFocus();
      // A new spy for each press, so a count of 1 rules out both a shortcut that is lost and one
      // that fires twice.
      QSignalSpy triggered(action, &QAction::triggered);
      const QKeyCombination keys = action->shortcut()[0];
      QTest::keyClick(control, keys.key(), keys.keyboardModifiers());
      EXPECT_EQ(triggered.count(), 1)
          << action->objectName().toStdString() << " from " << control->objectName().toStdString();
    }
  }
}

TEST_F(Desktop, ALongFileNameNeitherWidensTheWindowNorMovesTheChart) {
  TempFolder folder;
  std::string path = folder / "";
  // Each piece adds 19 characters, so a short start ends between 150 and 168. At 150 the name gets
  // 46 letters n and .MCM, which makes 200. The subtraction is unsigned, so the folder part must
  // not exceed 196.
  while (path.size() < 150)
    path += "a-long-folder-name/";
  std::filesystem::create_directories(path);
  path += std::string(200 - path.size() - 4, 'n') + ".MCM";
  ASSERT_EQ(path.size(), 200u);
  // Lets the layout come to rest before measuring. The same wait after the save makes the two sets
  // of sizes comparable.
  testing::Settle();
  const int width = window->width();
  const QSize chart = window->findChild<QWidget*>("Ausgabe")->size();
  const double pixelsPerLnHz = state().Scales.PixelsPerLnHz;

  script.files = {QString::fromStdString(path)};
  Action("Save1")->trigger();
  testing::Settle();
  EXPECT_EQ(window->width(), width);
  EXPECT_EQ(window->findChild<QWidget*>("Ausgabe")->size(), chart);
  // Without a repaint the scale could still be the value from before the save, and the comparison
  // would prove nothing.
  window->RepaintChart();
  EXPECT_EQ(state().Scales.PixelsPerLnHz, pixelsPerLnHz);

  auto* panel = qobject_cast<ElidedLabel*>(FileNamePanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->text().toStdString(), path);
  EXPECT_EQ(panel->toolTip().toStdString(), path);
  const QString shown = panel->shownText();
  // The ellipsis has to fall in the middle: the first five characters and the end of the file name
  // both stay readable, while text() and the tooltip keep the whole path.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(path.substr(0, 5)))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("nnn.MCM")) << shown.toStdString();
  EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());
}

TEST_F(Desktop, TheReadoutLinesVerdanaHasAnExplicitSubstitute) {
  // Qt keeps substitutes in lower case.
  EXPECT_EQ(QFont::substitute("Verdana").toStdString(), "dejavu sans");
  // QFontInfo reports the font really in use, not the one asked for, so this check needs DejaVu
  // Sans to be installed.
  EXPECT_EQ(QFontInfo(window->findChild<QLabel*>("Panel2")->font()).family(), "DejaVu Sans");
}

}  // namespace
}  // namespace trimscribe
