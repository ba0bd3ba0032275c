// The digitizer window driven as a user would: open an image from the File
// menu, click three reference points and type their values, click the
// curve, edit the trace and Apply. Also its screenshot on a real X server.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "model/grid.h"
#include "render/document_curves.h"
#include "tests/digitize/labelled_chart.h"
#include "tests/support/drawn_chart.h"
#include "tests/support/gui_waits.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/background_work.h"
#include "ui/chart_image_view.h"
#include "ui/digitizer_window.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

using testing::ChartCurve;
using testing::DialogScript;
using testing::DrawnChart;
using testing::ScriptedDialogs;
using testing::TempFolder;

class Digitizer : public ::testing::Test {
 protected:
  Digitizer()
      : chart({.Width = 1200, .Height = 720, .Degrees = 1}),
        window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, NumberSeparators{}) {
    // The image is written before a test body runs, so Open can load it straight away. A test that
    // needs another picture either overwrites this path or queues its own file.
    chart.Draw().save(QString::fromStdString(path));
  }

  // File > Digitize Chart Image... on the drawn chart, once it is read.
  DigitizerWindow* Open(const std::string& file = {}) {
    script.files.push_back(QString::fromStdString(file.empty() ? path : file));
    window.findChild<QAction*>("DigitizeChartImage1")->trigger();
    DigitizerWindow* digitizer = window.digitizer();
    if (digitizer != nullptr) {
      Settle(digitizer);
      digitizer->resize(1100, 720);
      digitizer->view()->FitToWindow();
    }
    return digitizer;
  }
  // Waits for the step running off the GUI thread.
  static void Settle(DigitizerWindow* digitizer) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !digitizer->Busy(); }, 60000));
  }
  static void Press(DigitizerWindow* digitizer, const char* button) {
    digitizer->findChild<QPushButton*>(button)->click();
    Settle(digitizer);
  }
  void Click(DigitizerWindow* digitizer, double frequency, double level,
             Qt::MouseButton button = Qt::LeftButton) {
    ChartImageView* view = digitizer->view();
    QTest::mouseClick(view, button, {}, view->WidgetPoint(chart.Pixel(frequency, level)).toPoint());
    Settle(digitizer);
  }
  // Clicks the three reference points and types their values.
  void Calibrate(DigitizerWindow* digitizer) {
    auto* table = digitizer->findChild<QTableWidget*>("referenceTable");
    const std::pair<double, double> points[] = {{20, 15}, {20000, 15}, {1000, -15}};
    for (int row = 0; row < 3; ++row) {
      EXPECT_TRUE(digitizer->Guide().startsWith(
          QString("Step 1 of 4: click reference point %1").arg(row + 1)))
          << digitizer->Guide().toStdString();
      Click(digitizer, points[row].first, points[row].second);
      ASSERT_EQ(table->rowCount(), row + 1);
      EXPECT_TRUE(digitizer->Guide().startsWith("Step 2 of 4: type the frequency (Hz)"));
      table->item(row, 2)->setText(QString::number(points[row].first));
      table->item(row, 3)->setText(QString::number(points[row].second));
    }
  }

  TempFolder folder;
  std::string path = folder / "chart.png";
  DrawnChart chart;
  DialogScript script;
  TMain window;
};

TEST_F(Digitizer, ReadsTheCurveFromClicksAndAppliesItAsOneUndoStep) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  EXPECT_TRUE(digitizer->isVisible());
  Calibrate(digitizer);
  EXPECT_TRUE(digitizer->Guide().startsWith("Step 3 of 4: click the curve"));

  Click(digitizer, 1000, ChartCurve(1000));
  const QString color = digitizer->findChild<QLineEdit*>("curveColor")->text();
  const auto picked = ParseHexColor(color.toStdString());
  ASSERT_TRUE(picked) << color.toStdString();
  EXPECT_LT(DistanceSquared(*picked, testing::kCurveInk), 30 * 30) << color.toStdString();
  EXPECT_TRUE(digitizer->Guide().startsWith("Step 4 of 4: check the trace"));
  const std::size_t traced = digitizer->tracePixels().size();
  ASSERT_GT(traced, 500u);

  // A right click on a point of the trace takes it out.
  const PixelPoint some = digitizer->tracePixels()[traced / 2];
  QTest::mouseClick(digitizer->view(), Qt::RightButton, {},
                    digitizer->view()->WidgetPoint(some).toPoint());
  EXPECT_EQ(digitizer->tracePixels().size(), traced - 1);

  // Unsaved work first: Apply asks, and Yes lets it through; the summary
  // ends with the question about the phase a chart does not show, and No
  // keeps 0 degrees.
  window.editor().state().Dirty = true;
  script.answers = {true, false};
  Press(digitizer, "applyButton");
  ASSERT_EQ(script.questions.size(), 2u);
  EXPECT_EQ(script.questions[0].caption, "Current Work not saved");
  EXPECT_TRUE(script.errors.empty());
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(script.questions[1].caption, "Apply Trace");
  EXPECT_TRUE(script.questions[1].text.startsWith("Trace applied: "))
      << script.questions[1].text.toStdString();
  EXPECT_TRUE(script.questions[1].text.endsWith(
      "\nThe file gives no phase. Use the minimum phase of its levels?"));
  // The chart's other curve (the red one) is still listed: the window stays
  // for it.
  EXPECT_TRUE(digitizer->isVisible());
  EXPECT_EQ(digitizer->curveList()->count(), 2);
  EXPECT_TRUE(digitizer->Guide().startsWith("Done: the curve was applied. 1 more found"))
      << digitizer->Guide().toStdString();
  EXPECT_EQ((*window.editor().state().Graph)[150].Phase, 0.0);

  const EditorState& state = window.editor().state();
  const auto trace = digitizer->Trace();
  ASSERT_TRUE(trace);
  for (int slot = 0; slot < kGridPoints; ++slot) {
    const GraphPoint& point = (*state.Graph)[slot];
    if (point.Frequency < trace->front().Frequency || point.Frequency > trace->back().Frequency)
      continue;
    EXPECT_NEAR(DbFromMagnitude(point.Magnitude), ChartCurve(point.Frequency), 0.4)
        << point.Frequency;
  }
  EXPECT_GT(state.Connections.Count, 4);
  EXPECT_LE(state.Connections.Count, kMaxConnections);

  window.findChild<QAction*>("Undo1")->trigger();
  EXPECT_EQ(window.editor().state().Connections.Count, 2);
}

TEST_F(Digitizer, OffersEveryCurveColorAndTracesTheOnePicked) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  Calibrate(digitizer);
  // No colour typed: the search finds the blue curve and the red one.
  Press(digitizer, "traceButton");
  EXPECT_TRUE(script.messages.empty());
  QListWidget* list = digitizer->curveList();
  ASSERT_EQ(list->count(), 2);
  auto* color = digitizer->findChild<QLineEdit*>("curveColor");
  EXPECT_LT(DistanceSquared(*ParseHexColor(color->text().toStdString()), testing::kCurveInk),
            40 * 40);
  EXPECT_TRUE(list->item(0)->text().endsWith("(shown)")) << list->item(0)->text().toStdString();
  // Each entry names the curve's colour, range and support.
  EXPECT_TRUE(list->item(1)->text().contains(" Hz, support "))
      << list->item(1)->text().toStdString();

  // The other entry traces the red curve, and the mark moves to it.
  const auto blue = digitizer->tracePixels();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  Settle(digitizer);
  EXPECT_FALSE(list->item(0)->text().endsWith("(shown)")) << list->item(0)->text().toStdString();
  EXPECT_TRUE(list->item(1)->text().endsWith("(shown)")) << list->item(1)->text().toStdString();
  const Rgb red{qRed(testing::kCrossingRgb), qGreen(testing::kCrossingRgb),
                qBlue(testing::kCrossingRgb)};
  EXPECT_LT(DistanceSquared(*ParseHexColor(color->text().toStdString()), red), 60 * 60);
  const auto trace = digitizer->Trace();
  ASSERT_TRUE(trace && trace->size() > 500u);
  for (const TracePoint& point : *trace)
    ASSERT_NEAR(point.Level, 6 * std::log10(point.Frequency / 600), 0.5) << point.Frequency;
}

TEST_F(Digitizer, AsksBeforeApplyingATraceOverPartOfThePlot) {
  // The curve drawn from 300 to 900 Hz only.
  DrawnChart(
      {.Width = 1200, .Height = 720, .Degrees = 1, .LowFrequency = 300, .HighFrequency = 900})
      .Draw()
      .save(QString::fromStdString(path));
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  Calibrate(digitizer);
  Click(digitizer, 500, ChartCurve(500));
  ASSERT_FALSE(digitizer->tracePixels().empty());

  // No: nothing applied, the window stays for another try.
  script.answers = {false};
  Press(digitizer, "applyButton");
  ASSERT_EQ(script.questions.size(), 1u);
  const std::string question = script.questions[0].text.toStdString();
  EXPECT_NE(question.find("The trace covers only 30"), std::string::npos) << question;
  EXPECT_NE(question.find("Hz of 20\u201320,000 Hz. Apply it anyway?"), std::string::npos)
      << question;
  EXPECT_TRUE(script.messages.empty());
  EXPECT_FALSE(window.editor().state().Dirty);
  EXPECT_TRUE(digitizer->isVisible());

  // Yes: applied (and No to the minimum phase, asked next).
  script.answers = {true, false};
  Press(digitizer, "applyButton");
  ASSERT_EQ(script.questions.size(), 3u);
  EXPECT_TRUE(script.questions[2].text.startsWith("Trace applied: "))
      << script.questions[2].text.toStdString();
  EXPECT_TRUE(window.editor().state().Dirty);
}

TEST_F(Digitizer, ExplainsWhatIsMissingAndChangesNothing) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  Press(digitizer, "applyButton");
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].toStdString(),
            path + ": Click three reference points on the chart and type their values first.");

  // The same level typed for all three points cannot fix the level axis.
  auto* table = digitizer->findChild<QTableWidget*>("referenceTable");
  for (const auto& [frequency, level] : {std::pair{20.0, 15.0}, {20000.0, 15.0}, {1000.0, -15.0}}) {
    Click(digitizer, frequency, level);
    table->item(table->rowCount() - 1, 2)->setText(QString::number(frequency));
    table->item(table->rowCount() - 1, 3)->setText("15");
  }
  Click(digitizer, 1000, ChartCurve(1000));
  ASSERT_EQ(script.messages.size(), 2u);
  EXPECT_TRUE(script.messages[1].startsWith(
      QString::fromStdString(path + ": The reference points' values lie on one line")))
      << script.messages[1].toStdString();
  EXPECT_TRUE(digitizer->tracePixels().empty());
  EXPECT_FALSE(window.editor().state().Dirty);
  EXPECT_FALSE(window.editor().CanUndo());
}

// The reference points are judged as soon as the third is clicked, beside
// their table, before any click on the curve.
TEST_F(Digitizer, FlagsReferencePointsInARowOrIncompleteAsSoonAsTheThirdIsClicked) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  auto* table = digitizer->findChild<QTableWidget*>("referenceTable");
  auto* check = digitizer->findChild<QLabel*>("referenceCheck");
  ASSERT_NE(check, nullptr);
  // The check runs after either cell changes, so between the two lines it sees the new frequency
  // with the old level. Only the state after both is compared.
  const auto type = [&](int row, double frequency, double level) {
    table->item(row, 2)->setText(QString::number(frequency));
    table->item(row, 3)->setText(QString::number(level));
  };
  const QString inARow =
      "The reference points lie on one line in the image: choose three that are not in a row.";

  // Three clicks along one level line: flagged at the third, values or not.
  Click(digitizer, 20, 15);
  Click(digitizer, 1000, 15);
  // Two points lie on a line wherever they are, so nothing is judged before the third.
  EXPECT_TRUE(digitizer->ReferenceCheck().isEmpty());
  // isVisibleTo() asks whether the label would show if the window did, so the answer does not
  // depend on the window being on screen.
  EXPECT_FALSE(check->isVisibleTo(digitizer));
  Click(digitizer, 20000, 15);
  EXPECT_EQ(digitizer->ReferenceCheck(), inARow);
  EXPECT_TRUE(check->isVisibleTo(digitizer));
  // Every level typed is 15, so the values lie on one line as well. The message stays the one
  // about the image, which shows that the pixels are judged before the values.
  for (int row = 0; row < 3; ++row)
    type(row, row == 0 ? 20 : row == 1 ? 1000 : 20000, 15);
  EXPECT_EQ(digitizer->ReferenceCheck(), inARow);

  // Another third point: the values still to type are named.
  table->setCurrentCell(2, 2);
  // Removes the row of the current cell, here the third. Two points are left, so the check falls
  // silent again.
  digitizer->findChild<QPushButton*>("removeReferenceButton")->click();
  EXPECT_TRUE(digitizer->ReferenceCheck().isEmpty());
  // The new point comes in as row 2 with empty values. Both are missing, and the frequency is
  // named first.
  Click(digitizer, 1000, -15);
  EXPECT_EQ(digitizer->ReferenceCheck(),
            "Incomplete: Type the frequency (Hz) of reference point 3 in the table.");

  // Values on one line are the calibration's own refusal, before the curve.
  type(2, 1000, 15);
  // The pixels now form a triangle, but the levels are 15, 15 and 15, so the refusal comes from
  // the values this time.
  EXPECT_TRUE(digitizer->ReferenceCheck().startsWith(
      "The reference points' values lie on one line: give at least two different frequencies"))
      << digitizer->ReferenceCheck().toStdString();
  type(2, 1000, -15);
  EXPECT_TRUE(digitizer->ReferenceCheck().isEmpty());
  EXPECT_FALSE(check->isVisibleTo(digitizer));
  EXPECT_TRUE(digitizer->Guide().startsWith("Step 3 of 4"));
  EXPECT_TRUE(script.messages.empty());

  // The tolerance field takes every value the help gives, 0 to 441.
  auto* tolerance = digitizer->findChild<QDoubleSpinBox*>("tolerance");
  // A spin box clamps a value outside its range, so reading the same number back shows that both
  // ends are allowed.
  for (const double value : {0.0, 441.0}) {
    tolerance->setValue(value);
    EXPECT_EQ(tolerance->value(), value);
  }
}

// Close, Esc, another image or closing the editor: a trace not applied is
// only dropped when the user says so.
TEST_F(Digitizer, AsksBeforeClosingWithATraceNotApplied) {
  const QString question =
      "The trace has not been applied to the curve. Close the window and discard it?";
  // One way of closing the window, with the label that tells a failing row apart.
  struct Row {
    const char* how;
    std::function<void(DigitizerWindow*)> close;
  };
  const Row rows[] = {
      {"Close", [](DigitizerWindow* d) { d->findChild<QPushButton*>("closeButton")->click(); }},
      {"Esc",
       [](DigitizerWindow* d) {
         // The window has to be active before the key is sent. If it never becomes active, the
         // assertion leaves only this function, and the checks after the call report the rest.
         d->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(d));
         QTest::keyClick(d, Qt::Key_Escape);
       }},
      {"another image", [this](DigitizerWindow*) { Open(); }},
      {"the editor closed",
       [this](DigitizerWindow*) {
         // The fixture never shows the main window, and an accepted close hides it again, so it is
         // shown before each attempt.
         window.show();
         window.close();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    // Clears questions, answers and files left by the row before, so that the counts below start
    // from zero.
    script = {};
    // Without a trace there is nothing to lose.
    // Another image replaces the window: the old one is gone or hidden.
    const auto closed = [](const QPointer<DigitizerWindow>& old) {
      return old.isNull() || !old->isVisible();
    };
    // A QPointer turns null when its window is deleted, so it can still be asked about after a
    // close that may destroy the window.
    QPointer<DigitizerWindow> digitizer = Open();
    ASSERT_NE(digitizer, nullptr);
    row.close(digitizer);
    EXPECT_TRUE(script.questions.empty());
    EXPECT_TRUE(closed(digitizer));

    // Second round, with a trace to lose: No must keep everything, then Yes must close the same
    // window.
    digitizer = Open();
    ASSERT_NE(digitizer, nullptr);
    Calibrate(digitizer);
    Click(digitizer, 1000, ChartCurve(1000));
    ASSERT_FALSE(digitizer->tracePixels().empty());
    script.questions.clear();
    script.answers = {false};
    row.close(digitizer);
    ASSERT_EQ(script.questions.size(), 1u);
    EXPECT_EQ(script.questions[0].caption, "Digitize Chart Image");
    EXPECT_EQ(script.questions[0].text, question);
    // The same window must still be the current one. For another image this shows that the
    // replacement was called off, not just delayed.
    EXPECT_EQ(window.digitizer(), digitizer);
    EXPECT_TRUE(digitizer->isVisible());
    EXPECT_FALSE(digitizer->tracePixels().empty());

    script.answers = {true};
    row.close(digitizer);
    // The question comes again on the second attempt: an earlier No is not remembered as an
    // answer.
    EXPECT_EQ(script.questions.size(), 2u);
    EXPECT_TRUE(closed(digitizer));
    EXPECT_FALSE(window.editor().state().Dirty);
  }
}

// Every refusal the window shows names the image, as the batch tool's do.
struct WindowRefusal {
  // Also becomes the end of the test's name, so it has to be unique and made of letters and
  // digits.
  const char* name;
  // Puts the window where it refuses; then `press` is clicked.
  std::function<void(DigitizerWindow*, QTableWidget*)> setUp;
  // The object name of the button, by which the test finds it.
  const char* press;
  std::string message;  // after "<path>: "
};

// GoogleTest calls this to print a parameter; without it the struct would appear as raw bytes.
void PrintTo(const WindowRefusal& row, std::ostream* os) {
  *os << row.name;
}

// Digitizer already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class WindowRefusals : public Digitizer, public ::testing::WithParamInterface<WindowRefusal> {};

TEST_P(WindowRefusals, NameTheImage) {
  const WindowRefusal& row = GetParam();
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  row.setUp(digitizer, digitizer->findChild<QTableWidget*>("referenceTable"));
  Press(digitizer, row.press);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].toStdString(), path + ": " + row.message);
  EXPECT_TRUE(digitizer->tracePixels().empty());
  EXPECT_FALSE(window.editor().CanUndo());
}

// Three reference points by their pixels, with the values given.
void Points(QTableWidget* table, const std::vector<std::array<const char*, 4>>& rows) {
  // Quiet while a row is half filled: the window reads every cell on a change.
  const QSignalBlocker block(table);
  // With signals blocked the window hears nothing of these rows; it meets them when the button
  // makes it read the table.
  for (const auto& row : rows) {
    // The count before the insertion is the index of the new last row.
    const int at = table->rowCount();
    table->insertRow(at);
    // Fills X, Y, frequency and level in column order. The table takes ownership of the items.
    for (int column = 0; column < 4; ++column)
      table->setItem(at, column, new QTableWidgetItem(row[static_cast<std::size_t>(column)]));
  }
}

// These pixels are not taken from the drawn chart. They only have to form a triangle with usable
// values, so that the refusal comes from a later step.
const std::vector<std::array<const char*, 4>> kGoodPoints = {
    {"100", "100", "20", "15"}, {"1100", "100", "20000", "15"}, {"600", "600", "1000", "-15"}};

// The rows go one step further each time: no points, a value that is no number, a colour that
// cannot be parsed, a colour that is not found, and finally no trace to apply.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowRefusals,
    ::testing::Values(
        WindowRefusal{"TraceWithoutReferencePoints", [](DigitizerWindow*, QTableWidget*) {},
                      "traceButton",
                      "Click three reference points on the chart and type their values first."},
        WindowRefusal{"UnreadableReferenceValue",
                      [](DigitizerWindow*, QTableWidget* table) {
                        Points(table, {{"100", "100", "20", "loud"},
                                       {"1100", "100", "20000", "15"},
                                       {"600", "600", "1000", "-15"}});
                      },
                      "traceButton",
                      "Reference points: the level (dB) of reference point 1 is not a number."},
        WindowRefusal{"CurveColourNotHex",
                      [](DigitizerWindow* digitizer, QTableWidget* table) {
                        // Good points first, so that the colour is what gets refused.
                        Points(table, kGoodPoints);
                        digitizer->findChild<QLineEdit*>("curveColor")->setText("blue");
                      },
                      "traceButton",
                      "Curve colour: type six hexadecimal digits RRGGBB, for example 1E46C8."},
        WindowRefusal{"ColourNowhereInTheImage",
                      [](DigitizerWindow* digitizer, QTableWidget* table) {
                        Points(table, kGoodPoints);
                        // This is well-formed, so it passes the check the row above fails and is
                        // refused only once the image is searched. The tolerance in the message is
                        // the field's own, as the row does not set it.
                        digitizer->findChild<QLineEdit*>("curveColor")->setText("00FF00");
                      },
                      "traceButton",
                      "No pixel of the curve's colour #00FF00 (tolerance 100) is in the image."},
        WindowRefusal{"NothingToApply",
                      [](DigitizerWindow*, QTableWidget* table) { Points(table, kGoodPoints); },
                      "applyButton", "There is no trace to apply: click the curve first."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Digitizer, FindAxesFillsTheTableFromTheChartsLabels) {
  // Large enough for its labels to be read.
  const DrawnChart big;
  const std::string bigPath = folder / "big.png";
  big.Draw().save(QString::fromStdString(bigPath));
  DigitizerWindow* digitizer = Open(bigPath);
  ASSERT_NE(digitizer, nullptr);

  Press(digitizer, "findAxesButton");
  EXPECT_TRUE(script.messages.empty()) << script.messages[0].toStdString();
  auto* table = digitizer->findChild<QTableWidget*>("referenceTable");
  ASSERT_GE(table->rowCount(), 3);
  for (int row = 0; row < table->rowCount(); ++row) {
    const double frequency = table->item(row, 2)->text().toDouble();
    const double level = table->item(row, 3)->text().toDouble();
    const PixelPoint truth = big.Pixel(frequency, level);
    EXPECT_NEAR(table->item(row, 0)->text().toDouble(), truth.X, 1.0) << frequency;
    EXPECT_NEAR(table->item(row, 1)->text().toDouble(), truth.Y, 1.0) << level;
  }
  EXPECT_TRUE(digitizer->Guide().startsWith("Step 3 of 4: click the curve"));
  // What the finder went by is shown beside the points it gave.
  auto* evidence = digitizer->findChild<QLabel*>("axesEvidence");
  EXPECT_TRUE(evidence->isVisibleTo(digitizer));
  EXPECT_TRUE(evidence->text().contains("Frequency axis")) << evidence->text().toStdString();
  if (const char* out = std::getenv("TRIMSCRIBE_FIND_AXES_SCREENSHOT"))
    digitizer->grab().save(out);

  // Traced with the points found, the curve reads as the chart prints it
  // (clicked between grid lines: where one crosses the curve the tracer
  // sets the line's pixels aside).
  QTest::mouseClick(digitizer->view(), Qt::LeftButton, {},
                    digitizer->view()->WidgetPoint(big.Pixel(1500, ChartCurve(1500))).toPoint());
  Settle(digitizer);
  EXPECT_TRUE(script.messages.empty()) << script.messages[0].toStdString();
  const auto trace = digitizer->Trace();
  ASSERT_TRUE(trace);
  ASSERT_GT(trace->size(), 500u) << digitizer->Guide().toStdString();
  for (const TracePoint& point : *trace)
    EXPECT_NEAR(point.Level, ChartCurve(point.Frequency), 0.4) << point.Frequency;
}

TEST_F(Digitizer, FindAxesSaysWhyItFailedAndLeavesTheTable) {
  // A chart without tick labels.
  const std::string bare = folder / "bare.png";
  testing::LabelledChart(
      {.Frequencies = testing::FrequencyLabels::None, .Levels = testing::LevelLabels::None})
      .Draw()
      .save(QString::fromStdString(bare));
  DigitizerWindow* digitizer = Open(bare);
  ASSERT_NE(digitizer, nullptr);
  QTest::mouseClick(digitizer->view(), Qt::LeftButton, {}, QPoint(200, 200));
  auto* table = digitizer->findChild<QTableWidget*>("referenceTable");
  table->item(0, 2)->setText("20");
  const QString x = table->item(0, 0)->text();
  Press(digitizer, "findAxesButton");
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].toStdString(),
            bare + ": Cannot find the axes: no readable labels on either axis.");
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 0)->text(), x);
  EXPECT_EQ(table->item(0, 2)->text(), "20");
}

TEST_F(Digitizer, RefusesAFileThatIsNoImage) {
  const std::string text = folder / "notes.txt";
  { std::ofstream(text) << "20 0\n1000 1\n"; }
  // The file is read off the GUI thread; the window goes once it has said
  // why it cannot be.
  DigitizerWindow* digitizer = Open(text);
  ASSERT_NE(digitizer, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !digitizer->isVisible(); }, 10000));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].toStdString(),
            text +
                " is not an image in a format this editor reads (PNG, JPEG, BMP, TIFF, WebP, "
                "GIF and others).");
  EXPECT_EQ(script.fileRequests.at(0).settings.Title, "Digitize Chart Image");
}

// A step that takes long runs off the GUI thread: the window repaints and
// timers fire meanwhile, the status line names the step, and Cancel ends it
// with nothing changed.
TEST_F(Digitizer, ALongStepKeepsTheWindowAliveAndCancelEndsIt) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  auto release = std::make_shared<std::atomic<bool>>(false);
  bool delivered = false;
  digitizer->work().Start<int>(
      "Finding the axes",
      [release] {
        // Until the test lets it go, at most a minute.
        for (int i = 0; i < 6000 && !*release; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 1;
      },
      [&](const std::function<int()>&) { delivered = true; });
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  ASSERT_TRUE(QTest::qWaitFor([&] { return digitizer->work().Showing() && ticks >= 3; }, 10000));
  EXPECT_TRUE(digitizer->Busy());
  EXPECT_EQ(digitizer->Status(), "Finding the axes\u2026");
  auto* cancel = digitizer->findChild<QPushButton*>("cancelButton");
  ASSERT_TRUE(cancel->isVisibleTo(digitizer));
  EXPECT_FALSE(digitizer->findChild<QPushButton*>("traceButton")->isEnabled());

  cancel->click();
  EXPECT_FALSE(digitizer->Busy());
  EXPECT_FALSE(cancel->isVisibleTo(digitizer));
  EXPECT_TRUE(digitizer->findChild<QPushButton*>("traceButton")->isEnabled());
  EXPECT_EQ(digitizer->Status(), "Cancelled: nothing was changed.");
  *release = true;
  // The step's own end, after the cancel, changes nothing.
  QThreadPool::globalInstance()->waitForDone(10000);
  QCoreApplication::processEvents();
  EXPECT_FALSE(delivered);
  EXPECT_TRUE(script.messages.empty());
}

// A click a few screen pixels off the curve finds it; a click on bare paper
// is refused, never traced as the paper's colour.
TEST_F(Digitizer, ANearMissPicksTheCurveAndPaperIsRefused) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  Calibrate(digitizer);
  ChartImageView* view = digitizer->view();
  const auto clickAt = [&](QPointF at) {
    QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
    Settle(digitizer);
  };
  clickAt(view->WidgetPoint(chart.Pixel(25, 13.75)));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].toStdString(),
            path +
                ": No curve near the point clicked: click on the curve's line, or zoom in (+ or "
                "Ctrl+wheel) to place the click.");
  EXPECT_TRUE(digitizer->tracePixels().empty());

  clickAt(view->WidgetPoint(chart.Pixel(3000, ChartCurve(3000))) + QPointF(0, 5));
  EXPECT_EQ(script.messages.size(), 1u);
  const auto picked =
      ParseHexColor(digitizer->findChild<QLineEdit*>("curveColor")->text().toStdString());
  ASSERT_TRUE(picked);
  EXPECT_LT(DistanceSquared(*picked, testing::kCurveInk), 30 * 30);
  EXPECT_GT(digitizer->tracePixels().size(), 500u);
}

// Each reference point is checked against the others as it is typed; the
// trace made before a change is marked and Apply waits for a new one.
TEST_F(Digitizer, AnOutlierIsNamedAndTheTraceMarkedStale) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  Calibrate(digitizer);
  Click(digitizer, 3000, ChartCurve(3000));
  ASSERT_FALSE(digitizer->tracePixels().empty());
  EXPECT_FALSE(digitizer->TraceStale());
  auto* table = digitizer->findChild<QTableWidget*>("referenceTable");

  // A fourth point where 20 kHz is, typed a decade short.
  QTest::mouseClick(digitizer->view(), Qt::LeftButton, Qt::ShiftModifier,
                    digitizer->view()->WidgetPoint(chart.Pixel(20000, -15)).toPoint());
  ASSERT_EQ(table->rowCount(), 4);
  table->item(3, 2)->setText("2000");
  table->item(3, 3)->setText("-15");
  // The others read 20 kHz there, to the click.
  const QString named = digitizer->ReferenceCheck();
  EXPECT_TRUE(named.startsWith("point 4: 2000 Hz sits where the others put 20,"))
      << named.toStdString();
  EXPECT_TRUE(named.endsWith("00 Hz. Check its value and where it was clicked."))
      << named.toStdString();
  EXPECT_TRUE(digitizer->Guide().startsWith("Step 2 of 4: point 4"));
  EXPECT_TRUE(digitizer->TraceStale());
  // Every point's residual against the others is shown.
  EXPECT_GT(table->item(3, 4)->text().toDouble(), 50);

  Press(digitizer, "applyButton");
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].contains("point 4: 2000 Hz")) << script.messages[0].toStdString();
  EXPECT_FALSE(window.editor().state().Dirty);

  // Mended, the map is sound again, but the trace still comes from before.
  table->item(3, 2)->setText("20k");
  EXPECT_TRUE(digitizer->ReferenceCheck().isEmpty()) << digitizer->ReferenceCheck().toStdString();
  EXPECT_LT(table->item(3, 4)->text().toDouble(), 3);
  EXPECT_TRUE(digitizer->TraceStale());
  EXPECT_TRUE(digitizer->Guide().startsWith("The trace was made from the reference points"));
  Press(digitizer, "applyButton");
  ASSERT_EQ(script.messages.size(), 2u);
  EXPECT_TRUE(script.messages[1].contains("trace the curve again"));
  EXPECT_FALSE(window.editor().state().Dirty);

  Press(digitizer, "traceButton");
  EXPECT_FALSE(digitizer->TraceStale());
  EXPECT_TRUE(digitizer->Guide().startsWith("Step 4 of 4"));
}

// With three points a value a decade off cannot be told from the others,
// but the map it makes is sheared far beyond any scan's.
TEST_F(Digitizer, AShearedMapFromThreePointsIsNamed) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  Calibrate(digitizer);
  auto* table = digitizer->findChild<QTableWidget*>("referenceTable");
  table->item(1, 2)->setText("2000");
  EXPECT_TRUE(digitizer->ReferenceCheck().startsWith(
      "The reference points make the frequency and level lines cross at"))
      << digitizer->ReferenceCheck().toStdString();
  Press(digitizer, "traceButton");
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(digitizer->tracePixels().empty());
}

struct FrequencyText {
  const char* text;
  double value;
  NumberSeparators separators;
};

TEST(DigitizerCells, TakeFrequenciesAsTickLabelsPrintThem) {
  const NumberSeparators comma{",", "."};
  const FrequencyText rows[] = {
      {"1000", 1000, {}},    {"20,000", 20000, {}},  {"1k", 1000, {}},    {"2.5k", 2500, {}},
      {"10\u00b2", 100, {}}, {"10\u00b3", 1000, {}}, {"1 kHz", 1000, {}}, {"20 Hz", 20, {}},
      {"2,5k", 2500, comma}, {"12,5", 12.5, comma},
  };
  for (const FrequencyText& row : rows) {
    const auto value = DigitizerWindow::ParseFrequency(QString::fromUtf8(row.text), row.separators);
    ASSERT_TRUE(value) << row.text;
    EXPECT_DOUBLE_EQ(*value, row.value) << row.text;
  }
  for (const char* text : {"", "loud", "1k2k", "k"})
    EXPECT_FALSE(DigitizerWindow::ParseFrequency(text, {})) << text;
  EXPECT_EQ(DigitizerWindow::ParseLevel("\u22125 dB", {}), -5.0);
}

// Crosses are dragged and nudged, trace points nudged and deleted, and
// Ctrl+Z and Ctrl+Shift+Z take each step back and do it again.
TEST_F(Digitizer, NudgingAndUndoInsideTheWindow) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  Calibrate(digitizer);
  auto* table = digitizer->findChild<QTableWidget*>("referenceTable");
  ChartImageView* view = digitizer->view();
  const auto x = [&](int row) { return table->item(row, 0)->text().toDouble(); };
  const auto y = [&](int row) { return table->item(row, 1)->text().toDouble(); };
  const double x0 = x(0), y0 = y(0);

  // A press on a cross picks it; the arrows move it by a pixel, by ten with
  // Shift.
  QTest::mouseClick(view, Qt::LeftButton, {}, view->WidgetPoint({x0, y0}).toPoint());
  ASSERT_EQ(view->selectedReference(), std::optional<std::size_t>(0));
  EXPECT_EQ(table->rowCount(), 3);
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_DOUBLE_EQ(x(0), x0 + 1);
  QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(y(0), y0 + 10);
  EXPECT_TRUE(digitizer->Guide().startsWith("Step 3 of 4"));

  // Dragged, it follows the pointer; the drag is one step.
  const QPointF from = view->WidgetPoint({x(0), y(0)});
  QTest::mousePress(view, Qt::LeftButton, {}, from.toPoint());
  for (int step = 1; step <= 4; ++step)
    QTest::mouseMove(view, (from + QPointF(0, -5 * step)).toPoint());
  QTest::mouseRelease(view, Qt::LeftButton, {}, (from + QPointF(0, -20)).toPoint());
  EXPECT_NEAR(y(0), y0 + 10 - 20 / view->Zoom(), 1 / view->Zoom());

  digitizer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(digitizer));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(y(0), y0 + 10);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(y(0), y0);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(x(0), x0);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(x(0), x0 + 1);
  EXPECT_DOUBLE_EQ(y(0), y0);

  // A trace point: picked, nudged, deleted with Delete; undone in turn.
  Click(digitizer, 3000, ChartCurve(3000));
  const std::size_t traced = digitizer->tracePixels().size();
  ASSERT_GT(traced, 500u);
  const PixelPoint some = digitizer->tracePixels()[traced / 2];
  QTest::mouseClick(view, Qt::LeftButton, {}, view->WidgetPoint(some).toPoint());
  const auto selected = view->selectedTracePoint();
  ASSERT_TRUE(selected);
  const PixelPoint before = digitizer->tracePixels()[*selected];
  QTest::keyClick(view, Qt::Key_Up);
  EXPECT_DOUBLE_EQ(digitizer->tracePixels()[*selected].Y, before.Y - 1);
  EXPECT_FALSE(digitizer->Readout().isEmpty());
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(digitizer->tracePixels().size(), traced - 1);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(digitizer->tracePixels().size(), traced);
  EXPECT_DOUBLE_EQ(digitizer->tracePixels()[*selected].Y, before.Y - 1);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(digitizer->tracePixels()[*selected].Y, before.Y);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(digitizer->tracePixels().empty());
  // The editor's own history is not touched.
  EXPECT_FALSE(window.editor().CanUndo());
}

// Enter in the colour field traces; +, - and 0 zoom with the level shown and
// the scroll bars set; Ctrl+wheel zooms at the pointer; the readout gives
// Hz and dB under the pointer; the fitted grid lies on the chart's own.
TEST_F(Digitizer, KeysZoomReadoutAndFittedGrid) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  EXPECT_EQ(digitizer->windowTitle(), "chart.png \u2014 Digitize Chart Image");
  Calibrate(digitizer);
  auto* color = digitizer->findChild<QLineEdit*>("curveColor");
  color->setText(QString::fromStdString(HexColor(testing::kCurveInk)));
  QTest::keyClick(color, Qt::Key_Return);
  Settle(digitizer);
  EXPECT_GT(digitizer->tracePixels().size(), 500u);

  ChartImageView* view = digitizer->view();
  auto* zoom = digitizer->findChild<QLabel*>("zoomLevel");
  const double fitted = view->Zoom();
  EXPECT_EQ(zoom->text(), QString("Zoom %1 %").arg(std::lround(fitted * 100)));
  EXPECT_FALSE(view->horizontalBar()->isEnabled());
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Plus);
  QTest::keyClick(view, Qt::Key_Plus);
  EXPECT_NEAR(view->Zoom(), fitted * 1.25 * 1.25, 1e-9);
  EXPECT_EQ(zoom->text(), QString("Zoom %1 %").arg(std::lround(view->Zoom() * 100)));
  EXPECT_TRUE(view->horizontalBar()->isEnabled());
  EXPECT_TRUE(view->verticalBar()->isEnabled());
  QTest::keyClick(view, Qt::Key_Minus);
  EXPECT_NEAR(view->Zoom(), fitted * 1.25, 1e-9);
  QTest::keyClick(view, Qt::Key_0);
  EXPECT_NEAR(view->Zoom(), fitted, 1e-9);

  const QPointF anchor = view->WidgetPoint(chart.Pixel(1000, 0));
  QWheelEvent wheel(anchor, view->mapToGlobal(anchor), {}, QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  EXPECT_NEAR(view->Zoom(), fitted * 1.25, 1e-9);
  const PixelPoint still = view->ImagePoint(anchor);
  EXPECT_NEAR(still.X, chart.Pixel(1000, 0).X, 0.01);

  // Hz and dB under the pointer.
  QTest::mouseMove(view, view->WidgetPoint(chart.Pixel(1000, -5)).toPoint());
  const QString readout = digitizer->Readout();
  EXPECT_TRUE(readout.startsWith("1,00")) << readout.toStdString();
  EXPECT_TRUE(readout.contains(" Hz, \u22125")) << readout.toStdString();

  // The fitted grid: its 1 kHz line runs where the chart's own does.
  QTest::keyClick(view, Qt::Key_0);
  digitizer->findChild<QCheckBox*>("gridBox")->setChecked(true);
  const QImage shown = view->grab().toImage();
  const QPointF on = view->WidgetPoint(chart.Pixel(1000, 7.5 + 1.25));
  const QColor drawn = shown.pixelColor((on * shown.devicePixelRatio()).toPoint());
  EXPECT_GT(drawn.blue(), 200) << drawn.name().toStdString();
  EXPECT_LT(drawn.red(), 80) << drawn.name().toStdString();
}

// A chart with two curves in one pass: the first applied as the curve, the
// second added as an overlay, without opening the image again.
TEST_F(Digitizer, TwoCurvesAppliedAndOverlaidInOnePass) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  Calibrate(digitizer);
  Press(digitizer, "traceButton");
  QListWidget* list = digitizer->curveList();
  ASSERT_EQ(list->count(), 2);

  script.answers = {false};  // no minimum phase
  Press(digitizer, "applyButton");
  EXPECT_TRUE(window.editor().state().Dirty);
  ASSERT_TRUE(digitizer->isVisible());
  EXPECT_TRUE(list->item(0)->text().contains("applied")) << list->item(0)->text().toStdString();
  EXPECT_TRUE(digitizer->Guide().startsWith("Done: the curve was applied. 1 more found"))
      << digitizer->Guide().toStdString();

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  Settle(digitizer);
  ASSERT_TRUE(list->item(1)->text().endsWith("(shown)"));
  Press(digitizer, "overlayButton");
  EXPECT_EQ(window.editor().overlayCount(), 1u);
  EXPECT_TRUE(list->item(1)->text().contains("overlaid")) << list->item(1)->text().toStdString();
  EXPECT_TRUE(script.messages.empty());
  // Both done: closing asks nothing.
  const std::size_t asked = script.questions.size();
  digitizer->findChild<QPushButton*>("closeButton")->click();
  EXPECT_EQ(script.questions.size(), asked);
  EXPECT_FALSE(digitizer->isVisible());
}

// A certificate of two pages: the first holds no chart, the second a chart
// drawn as paths, which the window reads from them: its curve with the
// values of its vertices, its frame's corners as the reference points.
TEST_F(Digitizer, ReadsADocumentsPageFromItsPaths) {
  const std::string document = std::string(TRIMSCRIBE_TEST_DATA) + "/documents/mpl_two_pages.pdf";
  DigitizerWindow* digitizer = Open(document);
  ASSERT_NE(digitizer, nullptr);
  auto* pageBox = digitizer->findChild<QSpinBox*>("pageBox");
  ASSERT_NE(pageBox, nullptr);
  EXPECT_TRUE(pageBox->isVisibleTo(digitizer));
  EXPECT_EQ(pageBox->text(), "1 of 2");
  EXPECT_EQ(digitizer->curveList()->count(), 0);

  pageBox->setValue(2);
  Settle(digitizer);
  EXPECT_EQ(digitizer->page(), 1);
  EXPECT_TRUE(digitizer->windowTitle().startsWith("mpl_two_pages.pdf page 2"));
  ASSERT_EQ(digitizer->curveList()->count(), 1);
  EXPECT_EQ(digitizer->findChild<QTableWidget*>("referenceTable")->rowCount(), 3);
  EXPECT_TRUE(digitizer->Status().startsWith("Read from the page's drawing: 1 curve"))
      << digitizer->Status().toStdString();
  const auto trace = digitizer->Trace();
  ASSERT_TRUE(trace);
  const DocumentReading read = ReadDocumentCurves(document, 1);
  const std::vector<TracePoint>& exact = read.Result.Curves.at(0).Trace;
  ASSERT_EQ(trace->size(), exact.size());
  for (std::size_t i = 0; i < exact.size(); ++i) {
    EXPECT_EQ((*trace)[i].Frequency, exact[i].Frequency);
    EXPECT_EQ((*trace)[i].Level, exact[i].Level);
  }

  // Another page would drop the trace: asked, and No keeps the page.
  script.answers = {false};
  const std::size_t asked = script.questions.size();
  pageBox->setValue(1);
  Settle(digitizer);
  ASSERT_EQ(script.questions.size(), asked + 1);
  EXPECT_EQ(digitizer->page(), 1);
  EXPECT_EQ(pageBox->value(), 2);
  EXPECT_EQ(digitizer->curveList()->count(), 1);
  script.answers = {true};
  pageBox->setValue(1);
  Settle(digitizer);
  EXPECT_EQ(digitizer->page(), 0);
  EXPECT_EQ(digitizer->curveList()->count(), 0);
  EXPECT_EQ(digitizer->findChild<QTableWidget*>("referenceTable")->rowCount(), 0);
  EXPECT_TRUE(script.messages.empty());
}

// A chart with its phase on a right-hand axis in degrees: one curve marked as
// the phase, the other applied, and the editor's curve takes both.
TEST_F(Digitizer, AppliesALevelCurveWithThePhaseOfTheCurveMarked) {
  const std::string document = std::string(TRIMSCRIBE_TEST_DATA) + "/documents/gp_phase.pdf";
  DigitizerWindow* digitizer = Open(document);
  ASSERT_NE(digitizer, nullptr);
  QListWidget* list = digitizer->curveList();
  ASSERT_EQ(list->count(), 2);
  auto* phase = digitizer->findChild<QPushButton*>("phaseButton");
  EXPECT_TRUE(phase->isVisibleTo(digitizer));
  const auto show = [&](int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
    Settle(digitizer);
  };
  show(1);
  phase->click();
  EXPECT_TRUE(list->item(1)->text().contains("phase")) << list->item(1)->text().toStdString();
  EXPECT_EQ(phase->text(), "Not the Phase Curve");
  // The phase curve itself is not applied as the level.
  Press(digitizer, "applyButton");
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].contains("is the phase curve"));
  EXPECT_FALSE(window.editor().state().Dirty);

  show(0);
  const std::size_t asked = script.questions.size();
  Press(digitizer, "applyButton");
  // No minimum-phase question: the phase is the chart's.
  EXPECT_EQ(script.questions.size(), asked);
  ASSERT_EQ(script.messages.size(), 2u);
  EXPECT_TRUE(script.messages[1].contains("Phase: read off the chart's phase curve"))
      << script.messages[1].toStdString();
  EXPECT_FALSE(digitizer->isVisible());  // both curves used

  // The phase printed: the data's phase column, straight over ln f between
  // its points as the plotting program drew it.
  std::ifstream in(std::string(TRIMSCRIBE_TEST_DATA) + "/documents/response.txt");
  std::vector<std::pair<double, double>> truth;
  double f = 0, level = 0, level90 = 0, degrees = 0;
  while (in >> f >> level >> level90 >> degrees)
    truth.emplace_back(f, degrees);
  ASSERT_GT(truth.size(), 100u);
  const CorrectionGraph& graph = *window.editor().state().Graph;
  int compared = 0;
  for (int slot = 0; slot < kGridPoints; ++slot) {
    const GraphPoint& point = graph[slot];
    const auto above = std::find_if(truth.begin(), truth.end(),
                                    [&](const auto& row) { return row.first >= point.Frequency; });
    if (above == truth.begin() || above == truth.end() || point.Frequency > 19330)
      continue;
    const auto below = above - 1;
    const double t =
        std::log(point.Frequency / below->first) / std::log(above->first / below->first);
    EXPECT_NEAR(point.Phase * 180 / std::numbers::pi,
                below->second + t * (above->second - below->second), 0.1)
        << "at " << point.Frequency << " Hz";
    ++compared;
  }
  EXPECT_GT(compared, 200);
}

// A chart dropped on the main window opens in the digitizer (the unsaved
// work is asked about only at Apply) and goes into Recent Files, from where
// it opens again.
TEST_F(Digitizer, ADroppedChartOpensTheDigitizer) {
  window.editor().state().Dirty = true;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window.digitizer() != nullptr && window.digitizer()->Loaded(); }, 10000))
      << drop.isAccepted();
  EXPECT_TRUE(window.digitizer()->isVisible());
  EXPECT_EQ(window.digitizer()->path(), path);
  EXPECT_TRUE(script.questions.empty());
  EXPECT_TRUE(script.messages.empty());

  QAction* recent = window.findChild<QAction*>("RecentFile1");
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->toolTip(), QFileInfo(QString::fromStdString(path)).absoluteFilePath());
  window.digitizer()->close();
  recent->trigger();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window.digitizer() != nullptr && window.digitizer()->Loaded(); }, 10000));
  EXPECT_TRUE(window.digitizer()->isVisible());
  EXPECT_TRUE(script.questions.empty());
}

// A rectangle dragged over the image keeps the trace to that panel.
TEST_F(Digitizer, APanelLimitsTheTrace) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  Calibrate(digitizer);
  ChartImageView* view = digitizer->view();
  digitizer->findChild<QPushButton*>("panelButton")->click();
  ASSERT_TRUE(view->panelMode());
  const QPointF a = view->WidgetPoint(chart.Pixel(20, 15));
  const QPointF b = view->WidgetPoint(chart.Pixel(1000, -15));
  QTest::mousePress(view, Qt::LeftButton, {}, a.toPoint());
  QTest::mouseMove(view, ((a + b) / 2).toPoint());
  QTest::mouseMove(view, b.toPoint());
  QTest::mouseRelease(view, Qt::LeftButton, {}, b.toPoint());
  EXPECT_FALSE(view->panelMode());
  EXPECT_TRUE(digitizer->findChild<QPushButton*>("wholeImageButton")->isEnabled());
  auto* color = digitizer->findChild<QLineEdit*>("curveColor");
  color->setText(QString::fromStdString(HexColor(testing::kCurveInk)));
  Press(digitizer, "traceButton");
  ASSERT_GT(digitizer->tracePixels().size(), 100u);
  const double right = chart.Pixel(1000, 0).X;
  for (const PixelPoint& point : digitizer->tracePixels())
    ASSERT_LE(point.X, right + 2);
}

// The magnifier keeps out of the pointer's quarter of the pane and goes when
// the pointer leaves.
TEST_F(Digitizer, MagnifierKeepsClearOfThePointerAndHides) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  ChartImageView* view = digitizer->view();
  const QRect port = view->Viewport();
  for (const QPointF at :
       {view->WidgetPoint(chart.Pixel(25, 14)), view->WidgetPoint(chart.Pixel(15000, -14)),
        view->WidgetPoint(chart.Pixel(15000, 14))}) {
    QTest::mouseMove(view, at.toPoint());
    const auto box = view->MagnifierBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->adjusted(-10, -10, 10, 10).contains(at));
    EXPECT_TRUE(QRectF(port).contains(*box));
  }
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  EXPECT_FALSE(view->MagnifierBox());
  EXPECT_TRUE(digitizer->Readout().isEmpty());
}

// The window on a real X server, at the scale the run asks for: the step
// in progress, the curve list with the fitted grid, and the smallest size.
// Each picture is saved beside the one named by TRIMSCRIBE_DIGITIZER_SCREENSHOT.
TEST_F(Digitizer, ScreenshotOnXvfb) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server";
  const auto save = [](QWidget* shown, const char* suffix) {
    QCoreApplication::processEvents();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(shown->winId()).toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), shown->size() * shown->devicePixelRatio());
    if (const char* out = std::getenv("TRIMSCRIBE_DIGITIZER_SCREENSHOT")) {
      QString name = QString::fromLocal8Bit(out);
      name.insert(name.lastIndexOf('.'), suffix);
      shot.save(name);
    }
  };
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(digitizer));

  // A step that takes a while: its name, the busy pointer and Cancel.
  auto release = std::make_shared<std::atomic<bool>>(false);
  digitizer->work().Start<int>(
      "Finding the axes",
      [release] {
        for (int i = 0; i < 6000 && !*release; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
      },
      [](const std::function<int()>&) {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return digitizer->work().Showing(); }, 10000));
  QTest::mouseMove(digitizer->view(),
                   digitizer->view()->WidgetPoint(chart.Pixel(3000, ChartCurve(3000))).toPoint());
  save(digitizer, "-progress");
  digitizer->CancelClicked();
  *release = true;

  // Both curves found and listed, the blue one shown, the fitted grid over
  // the chart's own.
  Calibrate(digitizer);
  Press(digitizer, "traceButton");
  digitizer->ShowGrid(true);
  QTest::mouseMove(digitizer->view(),
                   digitizer->view()->WidgetPoint(chart.Pixel(3000, ChartCurve(3000))).toPoint());
  EXPECT_EQ(digitizer->curveList()->count(), 2);
  EXPECT_TRUE(digitizer->Guide().startsWith("Step 4 of 4"));
  save(digitizer, "");

  // The smallest size: the guide wraps, the controls scroll, nothing is cut.
  digitizer->ShowGrid(false);
  digitizer->resize(digitizer->minimumSize());
  ASSERT_TRUE(QTest::qWaitFor([&] { return digitizer->size() == digitizer->minimumSize(); }));
  auto* guide = digitizer->findChild<QLabel*>("guide");
  EXPECT_LE(guide->width(), 320);
  EXPECT_GE(guide->height(), guide->heightForWidth(guide->width()));
  save(digitizer, "-minimum");
  QThreadPool::globalInstance()->waitForDone(10000);
}

// The help's picture of the window, made by tools/help-screenshots.sh: at
// scale 1 as digitizer.png, at scale 2 as digitizer@2x.png, into the folder
// TRIMSCRIBE_HELP_SHOTS names.
TEST_F(Digitizer, HelpScreenshot) {
  const char* folder = std::getenv("TRIMSCRIBE_HELP_SHOTS");
  if (folder == nullptr || QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "made by tools/help-screenshots.sh";
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  digitizer->resize(1100, 700);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(digitizer));
  digitizer->view()->FitToWindow();
  Calibrate(digitizer);
  Press(digitizer, "traceButton");
  ASSERT_EQ(digitizer->curveList()->count(), 2);
  QTest::mouseMove(digitizer->view(),
                   digitizer->view()->WidgetPoint(chart.Pixel(3000, ChartCurve(3000))).toPoint());
  QCoreApplication::processEvents();
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(digitizer->winId()).toImage();
  const int ratio = static_cast<int>(std::lround(digitizer->devicePixelRatio()));
  const QString name = QString::fromLocal8Bit(folder) + "/digitizer" +
                       (ratio > 1 ? QString("@%1x").arg(ratio) : QString()) + ".png";
  ASSERT_TRUE(shot.save(name)) << name.toStdString();
}

}  // namespace
}  // namespace trimscribe
