// The curve tools, the View menu and the chart image export on the real
// window, with scripted dialogs; on a real X server (Xvfb) also the overlay
// and the difference view as they show on screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "chart/legend.h"
#include "chart/print_chart.h"
#include "model/axis.h"
#include "model/units.h"
#include "render/qt_canvas.h"
#include "tests/support/gui_waits.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/dialogs.h"
#include "ui/help.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

using testing::DialogScript;
using testing::ScriptedDialogs;
using testing::TempFolder;

// Drives the editor's main window through its menu actions and checks what comes out: the graph,
// the chart's back buffer, undo state, messages and written files. A fixture test first queues the
// answers its command will ask for, then triggers the action, which takes them from the front of
// the script's queues while it runs, and then inspects the result. An empty queue cancels a dialog
// but answers a question with Yes, so the number and order of queued answers matter. Two further
// tests open the real Derive and save dialogs and operate them from a timer that fires inside the
// dialog's own event loop.
class CurveMenus : public ::testing::Test {
 protected:
  // The scripted dialogs keep a reference to script, so script is declared before window: it is
  // built first and destroyed after the window that uses it.
  CurveMenus()
      : window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, NumberSeparators{}) {
    // Two points, each with frequency, level and phase. Having a phase column, this file gives
    // tests a curve or an overlay that is complete in itself.
    testing::WriteText(folder / "cal.txt", "20 -1 10\n20000 2 -20\n");
  }

  // Looks the action up by object name. A missing one is reported with its name, but null is still
  // returned, because ASSERT cannot be used in a function that returns a value; a caller that goes
  // on to use the result would then crash.
  QAction* Action(const char* name) {
    auto* action = window.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  // Pixels of the chart in the given colour word.
  int CountInChart(const QImage& chart, std::uint32_t color) {
    // rgb() gives the colour with full alpha. The loop sets the alpha bits of each pixel too, so
    // images with and without an alpha channel compare by colour alone. The match is exact: a
    // pixel blended with its surroundings is not counted.
    const QRgb rgb = QtCanvas::ToQColor(color).rgb();
    int count = 0;
    for (int y = 0; y < chart.height(); ++y)
      for (int x = 0; x < chart.width(); ++x)
        count += (chart.pixel(x, y) | 0xFF000000u) == rgb;
    return count;
  }

  DialogScript script;
  TMain window;
  TempFolder folder;
};

TEST_F(CurveMenus, ItemsSitInTheirMenus) {
  struct Item {
    const char* menu;
    const char* name;
    const char* caption;
  };
  // Captions are compared as the action holds them, dots included, and the action must be a direct
  // entry of the named menu, since QMenu::actions() does not look into submenus.
  for (const Item& item : {Item{"File1", "ExportChartImage1", "Export Chart Image..."},
                           Item{"EditMenu1", "Derive1", "Derive by Comparison..."},
                           Item{"EditMenu1", "Smooth1", "Smooth..."},
                           Item{"EditMenu1", "Normalise1", "Normalise at Frequency..."},
                           Item{"EditMenu1", "MinimumPhase1", "Minimum Phase"},
                           Item{"View1", "AddOverlay1", "Add Overlay..."},
                           Item{"View1", "RemoveOverlays1", "Remove Overlays"},
                           Item{"View1", "ShowDifference1", "Show Difference"}}) {
    QAction* action = Action(item.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), item.caption);
    EXPECT_TRUE(window.findChild<QMenu*>(item.menu)->actions().contains(action)) << item.name;
  }
}

TEST_F(CurveMenus, OverlayEnablesRemoveAndDifferenceAndShowsOnTheChart) {
  EXPECT_FALSE(Action("RemoveOverlays1")->isEnabled());
  EXPECT_FALSE(Action("ShowDifference1")->isEnabled());
  // The later checks are relative to this count, so they hold even if the chart already has some
  // pixels of the overlay's colour.
  const int before = CountInChart(window.backBuffer(), kOverlayColors[0]);
  script.files.push_back(QString::fromStdString(folder / "cal.txt"));
  Action("AddOverlay1")->trigger();
  ASSERT_TRUE(script.errors.empty() && script.messages.empty());
  EXPECT_TRUE(Action("RemoveOverlays1")->isEnabled());
  EXPECT_TRUE(Action("ShowDifference1")->isEnabled());
  EXPECT_GT(CountInChart(window.backBuffer(), kOverlayColors[0]), before);

  Action("ShowDifference1")->trigger();
  EXPECT_TRUE(window.editor().showingDifference());
  // The overlays are removed while the difference is still showing, so this also covers the way
  // back from that view: the overlay colour falls to its starting count and the difference item is
  // disabled again.
  Action("RemoveOverlays1")->trigger();
  EXPECT_EQ(window.editor().overlayCount(), 0u);
  EXPECT_EQ(CountInChart(window.backBuffer(), kOverlayColors[0]), before);
  EXPECT_FALSE(Action("ShowDifference1")->isEnabled());
}

TEST_F(CurveMenus, ExportChartImageWritesThePngAtTheChosenSize) {
  script.files.push_back(QString::fromStdString(folder / "chart.png"));
  script.chartImages.push_back({{640, 360}, ChartStyle::Print, "A title"});
  Action("ExportChartImage1")->trigger();
  // GoogleTest evaluates the streamed text only when the check fails, so front() is not called on
  // an empty list.
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().toStdString();
  const QImage image(QString::fromStdString(folder / "chart.png"));
  EXPECT_EQ(image.size(), QSize(640, 360));
}

TEST_F(CurveMenus, SmoothAndNormaliseAreUndoable) {
  script.smoothings.push_back(3);
  Action("Smooth1")->trigger();
  script.normaliseTexts.push_back("1000");
  Action("Normalise1")->trigger();
  ASSERT_TRUE(script.errors.empty() && script.messages.empty());
  // A flat curve stays flat: neither is a change, so nothing to undo.
  EXPECT_FALSE(Action("Undo1")->isEnabled());
  // The scripted dialog passes the text on unchecked, so it is the command that must refuse it.
  // The messages were empty just before, hence exactly one now.
  script.normaliseTexts.push_back("x");
  Action("Normalise1")->trigger();
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0], "x is not a frequency above 0 Hz");
}

TEST_F(CurveMenus, ALevelsOnlyImportAsksForTheMinimumPhaseAndTheMenuItemSetsIt) {
  // The level is flat to 1000 Hz, falls 6 dB by 5000 Hz and is flat again. With two columns there
  // is no phase, which brings up the minimum phase question before the one about inverting.
  testing::WriteText(folder / "levels.txt", "20 0\n1000 0\n5000 -6\n20000 -6\n");
  // No: the import keeps 0 degrees; its summary ends with the question.
  script.files = {QString::fromStdString(folder / "levels.txt")};
  script.answers = {false, false};  // keep 0 degrees, do not invert
  Action("ImportCalibration1")->trigger();
  ASSERT_EQ(script.questions.size(), 2u);
  EXPECT_EQ(script.questions[0].caption, "Import Calibration File");
  EXPECT_TRUE(script.questions[0].text.startsWith(QString::fromStdString(folder / "levels.txt") +
                                                  ": Calibration file read: 4 points"));
  EXPECT_TRUE(script.questions[0].text.endsWith(
      "\nThe file gives no phase. Use the minimum phase of its levels?"));
  EXPECT_TRUE(script.messages.empty());
  // Bound once and read again after each command, undo and second import, so this relies on the
  // editor changing the graph in place.
  const CorrectionGraph& graph = *window.editor().state().Graph;
  const int at2k = 181;  // 1500 Hz, on the falling stretch
  EXPECT_EQ(graph[at2k].Phase, 0.0);

  // Edit > Minimum Phase: a falling level lags.
  Action("MinimumPhase1")->trigger();
  // The graph stores phase in radians; the limit is in degrees.
  EXPECT_LT(DegreesFromRadians(graph[at2k].Phase), -10.0);
  EXPECT_TRUE(Action("Undo1")->isEnabled());
  // Takes back the phase but leaves the import, which is why the next import has work to discard
  // and asks three questions instead of two.
  Action("Undo1")->trigger();
  EXPECT_EQ(graph[at2k].Phase, 0.0);

  // Yes: the import sets it at once.
  script.files = {QString::fromStdString(folder / "levels.txt")};
  script.answers = {true, true, false};  // discard the work, minimum phase, do not invert
  Action("ImportCalibration1")->trigger();
  EXPECT_LT(DegreesFromRadians(graph[at2k].Phase), -10.0);
  EXPECT_TRUE(script.errors.empty());
}

// A vendor file usually holds the response, so Enter must not invert it: the
// question comes after the summary, with the curve as read on the chart, and
// answers No by default.
TEST_F(CurveMenus, TheInvertQuestionComesAfterTheSummaryOverTheCurveAsRead) {
  // The phase column is there, though zero, so no minimum phase question comes up and the answers
  // below need no entry for it. The last point, 6 dB, sets the level at the top of the grid.
  testing::WriteText(folder / "vendor.txt", "20 -3 0\n1000 0 0\n20000 6 0\n");
  script.files = {QString::fromStdString(folder / "vendor.txt")};
  // A deep copy, so later drawing into the window's buffer cannot change the picture that the
  // callback compares with.
  const QImage before = window.backBuffer().copy();
  const CorrectionGraph& graph = *window.editor().state().Graph;
  std::size_t messagesBefore = 0;
  double levelAtTop = 0;
  bool chartRedrawn = false;
  // Runs for each question and overwrites the three values, so after an import they describe the
  // moment of the last question. In the second pass that is the invert question, not the earlier
  // one about discarding.
  script.onQuestion = [&](const DialogScript::Question&) {
    messagesBefore = script.messages.size();
    levelAtTop = DbFromMagnitude(graph[kLastGridSlot].Magnitude);
    chartRedrawn = window.backBuffer() != before;
  };
  // The first pass answers No and leaves the top slot at 6 dB. The second discards that curve,
  // imports the file again and answers Yes, which turns 6 into -6 dB.
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    script.files = {QString::fromStdString(folder / "vendor.txt")};
    script.questions.clear();
    script.messages.clear();
    // A second import first asks whether to discard the first.
    script.answers = invert ? std::deque<bool>{true, true} : std::deque<bool>{false};
    Action("ImportCalibration1")->trigger();
    ASSERT_FALSE(script.questions.empty());
    const auto& asked = script.questions.back();
    EXPECT_EQ(asked.caption, "Import Calibration File");
    EXPECT_EQ(asked.text, QString::fromStdString(folder / "vendor.txt") + ": " + kInvertQuestion);
    EXPECT_TRUE(asked.text.contains(
        "A vendor file usually holds the microphone's response: the analyzer subtracts it. "
        "Invert only a file that says it holds the correction."));
    EXPECT_EQ(asked.byDefault, DefaultAnswer::No);
    // Messages were cleared before the import, so the one counted here is the summary. For a file
    // without phase the summary is part of the minimum phase question instead, and no message is
    // shown.
    EXPECT_EQ(messagesBefore, 1u) << "the summary comes first";
    EXPECT_TRUE(script.messages[0].contains(": Calibration file read: 3 points"));
    EXPECT_NEAR(levelAtTop, 6, 1e-9) << "asked over the curve as read";
    EXPECT_TRUE(chartRedrawn);
    EXPECT_NEAR(DbFromMagnitude(graph[kLastGridSlot].Magnitude), invert ? -6 : 6, 1e-9);
  }
  // One undo takes the whole import back, inverted or not.
  Action("Undo1")->trigger();
  // The state before the second import is the first one's curve, which was not inverted, so the
  // top slot goes from -6 back to 6 dB.
  EXPECT_NEAR(DbFromMagnitude(graph[kLastGridSlot].Magnitude), 6, 1e-9);
  EXPECT_TRUE(script.errors.empty());
}

// Under Xvfb: the overlay as a dashed trace with its legend, then the
// difference view; TRIMSCRIBE_OVERLAY_SCREENSHOT names a folder for the two
// shots.
TEST_F(CurveMenus, ScreenshotOverlayAndDifference) {
  // The GUI test main selects the offscreen platform unless QT_QPA_PLATFORM is already set, so
  // this test is skipped in a plain run.
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server";
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  script.files.push_back(QString::fromStdString(folder / "cal.txt"));
  // Made after the window is exposed and before the command, so the paints of the first showing
  // are not mistaken for the overlay's.
  testing::PaintLog paints;
  Action("AddOverlay1")->trigger();
  QWidget* chart = window.findChild<QWidget*>("Ausgabe");
  // Each shot once the chart has been painted since the last command.
  const auto shoot = [&](const char* name) {
    EXPECT_TRUE(paints.WaitForPaint(chart));
    // Cleared once the paint has arrived and before the grab, so the next call has to wait for a
    // new paint rather than accept this one.
    paints.Clear();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    if (const char* dir = std::getenv("TRIMSCRIBE_OVERLAY_SCREENSHOT"))
      shot.save(QString(dir) + "/" + name);
    // The shot is in device pixels: at a ratio above 1 the chart's logical
    // rectangle is scaled with it.
    const qreal ratio = chart->devicePixelRatioF();
    const QRect logical(chart->mapTo(&window, QPoint(0, 0)), chart->size());
    // For example, at a ratio of 2 a chart at (10, 50) of 600 by 400 is cut out at (20, 100) with
    // 1200 by 800 pixels.
    return shot.copy(QRectF(logical.topLeft() * ratio, logical.size() * ratio).toRect());
  };
  const QImage overlay = shoot("overlay.png");
  EXPECT_GT(CountInChart(overlay, kOverlayColors[0]), 100);
  // Drops paints that came in after the first shot, so that the wait in the second shot ends on a
  // paint that follows the switch to the difference.
  paints.Clear();
  Action("ShowDifference1")->trigger();
  const QImage difference = shoot("difference.png");
  EXPECT_EQ(CountInChart(difference, kOverlayColors[0]) > 100, false)
      << "the overlay's trace gives way to the difference";
}

// The messages a careful user meets, each through the window: the text the
// command shows, word for word or as its start.
TEST_F(CurveMenus, MessagesSayWhatAndWhere) {
  testing::WriteText(folder / "words.txt", "no numbers here\n");
  const QString words = QString::fromStdString(folder / "words.txt");
  // Each row queues its dialog answer and triggers its command in run. The loop clears the
  // messages first, so a row must produce exactly one.
  struct Row {
    const char* name;
    std::function<void()> run;
    QString message;
  } rows[] = {
      {"derive without a reference measurement",
       [&] {
         // The order is reference measurement, test measurement, reference calibration, smoothing
         // fraction and normalising frequency. The scripted dialog hands over the incomplete
         // choice as it is, so the refusal tested here comes from the command; the dialog's own
         // check is tested separately below.
         script.deriveChoices.push_back({"", folder / "cal.txt", folder / "cal.txt", 0, "1000"});
         Action("Derive1")->trigger();
       },
       "Choose the measurement made with the reference microphone."},
      {"derive without a test measurement",
       [&] {
         script.deriveChoices.push_back({folder / "cal.txt", "", folder / "cal.txt", 0, "1000"});
         Action("Derive1")->trigger();
       },
       "Choose the measurement made with the microphone being calibrated."},
      {"derive without a calibration",
       [&] {
         script.deriveChoices.push_back({folder / "cal.txt", folder / "cal.txt", "", 0, "1000"});
         Action("Derive1")->trigger();
       },
       "Choose the calibration file of the reference microphone."},
      {"calibration import of a file without points",
       [&] {
         script.files.push_back(words);
         Action("ImportCalibration1")->trigger();
       },
       words + ": The file holds no calibration points: no line reads as a frequency and a "
               "level."},
      {"normalise beyond the 44.1k grid",
       [&] {
         script.normaliseTexts.push_back("100000");
         Action("Normalise1")->trigger();
       },
       "100000 Hz is outside the curve's range at this sample rate, 14.8 Hz to 21,705.0 Hz"},
  };
  // The 44.1k grid's range is in the normalise row's message.
  Action("N441kSamples1")->trigger();
  for (const Row& row : rows) {
    script.messages.clear();
    // Taken for each row, because the caption and state of Undo depend on what was done before; a
    // refused command must leave both as they were.
    const bool undoBefore = Action("Undo1")->isEnabled();
    const QString undoText = Action("Undo1")->text();
    row.run();
    ASSERT_TRUE(script.errors.empty()) << row.name << ": " << script.errors.front().toStdString();
    ASSERT_EQ(script.messages.size(), 1u) << row.name;
    EXPECT_EQ(script.messages[0], row.message) << row.name;
    // A refusal leaves nothing new to undo.
    EXPECT_EQ(Action("Undo1")->isEnabled(), undoBefore) << row.name;
    EXPECT_EQ(Action("Undo1")->text(), undoText) << row.name;
  }
}

// The Derive dialog itself: OK with a file left empty says which one and
// stays open with everything as entered.
class MessageRecordingDialogs : public QtDialogs {
 public:
  // Replaces just the message box, which would otherwise block inside the timer callback. The
  // Derive dialog stays the real one.
  void Message(QWidget*, const QString& text) override { messages.push_back(text); }
  std::vector<QString> messages;
};

TEST(DeriveDialog, AsksForAFileLeftEmptyAndStaysOpen) {
  MessageRecordingDialogs dialogs;
  std::vector<std::string> seen;
  bool stayedOpen = true;
  // ChooseDerive blocks until its dialog closes, so the steps are queued beforehand and run from
  // the dialog's event loop, when it is the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    const char* fields[] = {"ReferenceMeasurement", "TestMeasurement", "ReferenceCalibration"};
    // Each round presses OK, notes the message and then fills the field it asked for. The first
    // press names the reference measurement, the second the test measurement, the third the
    // calibration; after that nothing is empty and the last press closes the dialog.
    for (const char* field : fields) {
      ok->click();
      stayedOpen = stayedOpen && dialog->isVisible();
      seen.push_back(dialogs.messages.empty() ? "" : dialogs.messages.back().toStdString());
      dialog->findChild<QLineEdit*>(field)->setText(QString(field) + ".txt");
    }
    ok->click();
  });
  // The files start empty, but 3 and "500" are given here and not touched by the steps, so finding
  // them in the result shows that the dialog carries over what it was opened with.
  const auto choice = dialogs.ChooseDerive(nullptr, DeriveChoice{"", "", "", 3, "500"});
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Choose the measurement made with the reference microphone.",
                      "Choose the measurement made with the microphone being calibrated.",
                      "Choose the calibration file of the reference microphone."}));
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->ReferenceMeasurement, "ReferenceMeasurement.txt");
  EXPECT_EQ(choice->ReferenceCalibration, "ReferenceCalibration.txt");
  EXPECT_EQ(choice->SmoothOctaveFraction, 3);
  EXPECT_EQ(choice->NormaliseAt, "500");
}

// The real save dialog: a name typed without an extension gets that of the
// filter picked, and replaces a file of that name only when the user says so.
class QuestionRecordingDialogs : public QtDialogs {
 public:
  // Answers Yes without a box and records caption and text together, so a test can tell both
  // whether a replacement was asked about and how.
  bool Question(QWidget*, const QString& caption, const QString& text, DefaultAnswer) override {
    questions.push_back(caption + ": " + text);
    return true;
  }
  std::vector<QString> questions;
};

TEST(SaveDialog, ANameWithoutAnExtensionGetsThatOfTheChosenFilter) {
  testing::TempFolder folder;
  testing::WriteText(folder / "old.SVG", "<svg/>");
  // With filter 1, "chart" becomes chart.SVG although the default extension is PNG. A typed
  // extension stays even when it differs from the filter, and the "v2" of report.v2 counts as one.
  // The added extension keeps the filter's capitals, so "old" meets the existing old.SVG and
  // brings up the question.
  struct Row {
    int filter;  // picked in the dialog, from 0
    const char* typed;
    const char* chosen;
    const char* question;
  } rows[] = {
      {0, "chart", "chart.PNG", nullptr},
      {1, "chart", "chart.SVG", nullptr},
      {1, "chart.png", "chart.png", nullptr},
      {0, "report.v2", "report.v2", nullptr},
      {1, "old", "old.SVG",
       "Export Chart Image: old.SVG already exists.\nDo you want to replace it?"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // These object names belong to the widgets of Qt's own file dialog. A native dialog has no
      // such children.
      auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
      ASSERT_NE(types, nullptr);
      types->setCurrentIndex(0);
      // Key presses make the combo box emit activated, as a user's choice does; setCurrentIndex
      // does not emit it. Starting from index 0, one press per step reaches the wanted filter.
      for (int step = 0; step < row.filter; ++step)
        QTest::keyClick(types, Qt::Key_Down);  // as a user picks it
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(row.typed);
      // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
      // file dialog's own version still runs.
      static_cast<QDialog*>(dialog)->accept();  // what OK does
    });
    QuestionRecordingDialogs dialogs;
    const auto chosen = dialogs.ChooseFile(nullptr,
                                           {.Dialog = FileDialog::Save,
                                            .Title = "Export Chart Image",
                                            .Filter = "PNG Image|*.PNG|SVG Image|*.SVG",
                                            .DefaultExtension = "PNG"},
                                           QString::fromStdString(folder / "start"));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toStdString(), folder / row.chosen);
    EXPECT_EQ(dialogs.questions,
              row.question ? std::vector<QString>{row.question} : std::vector<QString>{});
  }
}

TEST_F(CurveMenus, DifferenceReadoutAndTheOverlayQuestion) {
  // The level at 1000 Hz is what the question quotes. Normalised there, the points become 3.3, 0
  // and -4.7 dB.
  testing::WriteText(folder / "spl.txt", "100 88\n1000 84.7\n10000 80\n");
  script.files.push_back(QString::fromStdString(folder / "spl.txt"));
  script.answers = {true};
  Action("AddOverlay1")->trigger();
  ASSERT_EQ(script.questions.size(), 1u);
  EXPECT_EQ(script.questions[0].caption, "Add Overlay");
  EXPECT_EQ(script.questions[0].text,
            "The levels look absolute (84.7 dB at 1 kHz). Show them normalised to 0 dB at 1 kHz?");
  auto* readout = window.findChild<QLabel*>("Panel2");
  const QString own = readout->text();
  Action("ShowDifference1")->trigger();
  // The flat curve minus the overlay, shifted to 0 dB at 1 kHz: at the
  // cursor the overlay's own deviation, upside down.
  EXPECT_TRUE(readout->text().contains(QString::fromUtf8("\u0394 ")))
      << readout->text().toStdString();
  EXPECT_TRUE(readout->text().endsWith("(curve - spl.txt)")) << readout->text().toStdString();
  // The third word of the curve's own readout, less its last two characters, is what the field
  // holds: it keeps the curve's own value while the readout shows the difference.
  EXPECT_EQ(window.field(Field::Edit1)->text(), own.section(' ', 2, 2).chopped(2));
  Action("ShowDifference1")->trigger();
  EXPECT_EQ(readout->text(), own);
}

TEST_F(CurveMenus, ExportNotesTheFileAndFollowsTheVerticalScaling) {
  Action("N20dB1")->trigger();
  const QString path = QString::fromStdString(folder / "chart.svg");
  script.files.push_back(path);
  script.chartImages.push_back({{1600, 900}, ChartStyle::Print, "Mic 1"});
  Action("ExportChartImage1")->trigger();
  ASSERT_TRUE(script.errors.empty() && script.messages.empty());
  // The chart image dialog was asked for SVG, which follows from the .svg name chosen in the file
  // dialog before it.
  EXPECT_EQ(script.chartImageFormats, std::vector<ChartImageFormat>{ChartImageFormat::Svg});
  EXPECT_EQ(window.findChild<QStatusBar*>("StatusBar1")->currentMessage(),
            "Chart image written: " + path);
  std::ifstream in(path.toStdString());
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The angle brackets tie each text to a whole element, so ">20<" is not satisfied by "-20" or
  // "200". The limits of 20 come from the scaling chosen at the start.
  for (const char* text : {">-20<", ">20<", ">-180\u00B0<", ">Level (dB)<", ">Mic 1<",
                           ">Frequency (Hz)<", ">Phase (\u00B0)<", ">1k<"})
    EXPECT_NE(svg.find(text), std::string::npos) << text;
}

// At the chart box's size the screen style is the window's chart, pixel for
// pixel, apart from the cursor line the picture leaves out.
TEST_F(CurveMenus, ScreenStyleAtTheChartSizeIsTheWindowsChart) {
  testing::WriteText(folder / "curve.txt", "20 -3 40\n300 4 -20\n2000 -2 90\n20000 3 -170\n");
  script.files.push_back(QString::fromStdString(folder / "curve.txt"));
  script.answers = {false};
  Action("ImportCalibration1")->trigger();
  script.files.push_back(QString::fromStdString(folder / "cal.txt"));
  Action("AddOverlay1")->trigger();
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().toStdString();
  window.resize(1000, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
  // Both pictures are brought to the same pixel format, so that a difference in how they are
  // stored does not count as a difference in colour.
  const QImage chart = window.backBuffer().convertToFormat(QImage::Format_RGB32);
  ASSERT_GE(chart.width(), 320);
  ASSERT_GE(chart.height(), 200);
  const QString path = QString::fromStdString(folder / "screen.png");
  script.files.push_back(path);
  script.chartImages.push_back({{chart.width(), chart.height()}, ChartStyle::Screen, ""});
  script.messages.clear();  // the import's summary
  Action("ExportChartImage1")->trigger();
  ASSERT_TRUE(script.errors.empty() && script.messages.empty());
  const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), chart.size());
  const QRgb cursor = QtCanvas::ToQColor(kDefaultColors[kCursorColor]).rgb();
  int differing = 0;
  for (int y = 0; y < chart.height(); ++y) {
    for (int x = 0; x < chart.width(); ++x) {
      // A pixel is passed over when the window shows the cursor's colour there, whatever the
      // exported picture has; the rest must match exactly.
      if (image.pixel(x, y) != chart.pixel(x, y) && (chart.pixel(x, y) | 0xFF000000u) != cursor)
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

// An SVG keeps the curve's real positions: enlarged, it has no steps.
TEST_F(CurveMenus, SvgCurvesKeepTheirRealPositions) {
  testing::WriteText(folder / "curve.txt", "20 -3\n300 4\n2000 -2\n20000 3\n");
  script.files.push_back(QString::fromStdString(folder / "curve.txt"));
  // The file has no phase column, so this one answer goes to the minimum phase question. The
  // invert question then finds the queue empty and gets Yes. The checks below read the graph
  // itself, so they hold for an inverted curve too.
  script.answers = {false};
  Action("ImportCalibration1")->trigger();
  ASSERT_TRUE(script.errors.empty());
  const QString path = QString::fromStdString(folder / "curve.svg");
  script.files.push_back(path);
  script.chartImages.push_back({{1600, 900}, ChartStyle::Screen, ""});
  script.messages.clear();  // the import's summary
  Action("ExportChartImage1")->trigger();
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().toStdString();
  ASSERT_TRUE(script.messages.empty()) << script.messages.front().toStdString();

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString svg = QString::fromUtf8(file.readAll());
  // The level curve is the polyline stroked in the level colour.
  const QString level = QtCanvas::ToQColor(kDefaultColors[kMagnitudeColor]).name();
  QList<QPointF> vertices;
  // Takes the content of a group with this stroke colour up to the next closing tag. The dot has
  // to match line ends as well, since a group runs over several lines.
  QRegularExpression group("<g [^>]*stroke=\"" + level + "\"[^>]*>(.*?)</g>",
                           QRegularExpression::DotMatchesEverythingOption);
  QRegularExpression polyline("<polyline[^>]*points=\"([^\"]*)\"");
  for (auto g = group.globalMatch(svg); g.hasNext();) {
    const QString body = g.next().captured(1);
    for (auto p = polyline.globalMatch(body); p.hasNext();) {
      for (const QString& pair : p.next().captured(1).split(' ', Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(',');
        vertices.append({xy[0].toDouble(), xy[1].toDouble()});
      }
    }
  }
  ASSERT_GT(vertices.size(), 300) << svg.left(3000).toStdString();
  const EditorState& state = window.editor().state();
  const CorrectionGraph& graph = *state.Graph;
  // Spreads the 1600 pixels of width over the logarithm of 24000 Hz to the lowest grid frequency,
  // so equal frequency ratios take equal widths.
  const FrequencyAxis axis = FrequencyAxis::FromLowest(
      graph[0].Frequency, 1600 / std::log(static_cast<long double>(24000) / graph[0].Frequency));
  // 0 dB lies at half the height of 900, and the range goes that far up and down. With a range of
  // 20 dB this makes 900 / 40 = 22.5 pixels per dB.
  const LevelAxis levels{450, 900 / (2.0L * state.VerticalRangeDb)};
  int whole = 0;
  // Vertices were collected in document order, and the one at index slot is compared with the grid
  // slot of that number. The tolerance of 0.01 is far below what rounding to whole pixels would
  // shift.
  for (int slot = 0; slot < vertices.size(); ++slot) {
    const QPointF& v = vertices[slot];
    // Strokes run through pixel centres, half a pixel on.
    EXPECT_NEAR(v.x(), static_cast<double>(axis.Column(graph[slot].Frequency)) + 0.5, 0.01) << slot;
    EXPECT_NEAR(v.y(),
                static_cast<double>(levels.Row(20 * std::log10(graph[slot].Magnitude))) + 0.5, 0.01)
        << slot;
    whole += v.x() == std::floor(v.x()) && v.y() == std::floor(v.y());
  }
  EXPECT_LT(whole, vertices.size() / 10) << "the vertices are not whole pixels";
}

// At its smallest the window still shows every group of the panel whole,
// the chart, and the cursor frequency field a five-digit value whole.
TEST_F(CurveMenus, SmallestWindowKeepsEveryPanelAndTheFrequencyWhole) {
  window.show();
  // Qt does not let a shown window go below its minimum size, so asking for 1 by 1 gives the
  // smallest layout.
  window.resize(1, 1);
  QApplication::processEvents();
  auto* panel = window.findChild<QWidget*>("Panel1");
  for (const char* name : {"GroupBox2", "GroupBox3", "GroupBox1", "GroupBox4"}) {
    const QRect group = window.findChild<QWidget*>(name)->geometry();
    EXPECT_LE(group.right(), panel->width()) << name;
  }
  EXPECT_GE(window.findChild<QWidget*>("Ausgabe")->height(), 120);

  QLineEdit* fq = window.field(Field::Fq);
  const int frame = fq->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, fq);
  // The room for text runs from the field's left edge to the spin button that follows it, less the
  // frame and 2 pixels of margin on both sides. With a frame of 2 and 80 pixels between them, 80 -
  // 8 = 72 remain.
  const int shown = window.findChild<QWidget*>("SpinButton1")->x() - fq->x() - 2 * (frame + 2);
  EXPECT_LE(fq->fontMetrics().horizontalAdvance("23,625.0Hz"), shown);
  // Nothing of the group's first row overlaps.
  const QRect spin = window.findChild<QWidget*>("SpinButton1")->geometry();
  const QRect asPoint = window.findChild<QWidget*>("Button6")->geometry();
  EXPECT_FALSE(spin.intersects(asPoint));
  EXPECT_LE(asPoint.right(), window.findChild<QWidget*>("GroupBox2")->width());
}

// The help's menu table names every menu and item the window has.
TEST_F(CurveMenus, HelpListsEveryMenuItem) {
  QFile help(QFileInfo(HelpContentsPath()).dir().filePath("window.html"));
  ASSERT_TRUE(help.open(QIODevice::ReadOnly));
  // Captions hold a plain ampersand where the HTML source has an entity, so the page is converted
  // before searching.
  const QString text = QString::fromUtf8(help.readAll()).replace("&amp;", "&");
  for (QAction* menu : window.menuBar()->actions()) {
    // A menu's cell spans the rows of its items.
    const QRegularExpression cell("<td[^>]*>" +
                                  QRegularExpression::escape(menu->text().remove('&')) + "</td>");
    EXPECT_TRUE(text.contains(cell)) << menu->text().toStdString();
    for (QAction* item : menu->menu()->actions()) {
      if (item->isSeparator())
        continue;
      // Looks for the caption anywhere in the page, without its mnemonic mark. Items inside a
      // submenu are not visited, just the submenu's own entry.
      EXPECT_TRUE(text.contains(item->text().remove('&'))) << item->text().toStdString();
    }
  }
}

// Recent Files shows names, with the full path as the item's tip.
TEST_F(CurveMenus, RecentFilesShowNamesWithThePathAsTip) {
  // TempFolder's slash operator returns a string, so the result is turned into a path before more
  // parts are joined on.
  const std::filesystem::path deep =
      std::filesystem::path(folder / "a-rather-long-folder-name-for-measurements") / "2026" /
      "mic-calibrations";
  std::filesystem::create_directories(deep);
  const QString path = QString::fromStdString((deep / "umm6 & co.MCM").string());
  script.files.push_back(path);
  Action("Save1")->trigger();
  ASSERT_TRUE(script.errors.empty());
  QAction* item = Action("RecentFile1");
  ASSERT_NE(item, nullptr);
  // A single ampersand marks the 1 as the mnemonic. The one in the file name has to be doubled, or
  // the menu would take it for a mnemonic as well and not show it.
  EXPECT_EQ(item->text(), "&1 umm6 && co.MCM");
  EXPECT_EQ(item->toolTip(), path);
  // The long folder name would make the menu far wider if items showed the full path.
  EXPECT_LT(window.findChild<QMenu*>("RecentFiles1")->sizeHint().width(), 300);
}

}  // namespace
}  // namespace trimscribe
