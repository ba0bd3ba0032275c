// The digitizer window driven as a user would: open an image from the File
// menu, click three reference points and type their values, click the
// curve, edit the trace and Apply. Also its screenshot on a real X server.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTest>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/grid.h"
#include "tests/digitize/labelled_chart.h"
#include "tests/support/drawn_chart.h"
#include "tests/support/gui_waits.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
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
    chart.Draw().save(QString::fromStdString(path));
  }

  // File > Digitize Chart Image... on the drawn chart.
  DigitizerWindow* Open() {
    script.files.push_back(QString::fromStdString(path));
    window.findChild<QAction*>("DigitizeChartImage1")->trigger();
    DigitizerWindow* digitizer = window.digitizer();
    if (digitizer != nullptr) {
      digitizer->resize(1100, 720);
      digitizer->view()->FitToWindow();
    }
    return digitizer;
  }
  void Click(DigitizerWindow* digitizer, double frequency, double level,
             Qt::MouseButton button = Qt::LeftButton) {
    ChartImageView* view = digitizer->view();
    QTest::mouseClick(view, button, {}, view->WidgetPoint(chart.Pixel(frequency, level)).toPoint());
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
  digitizer->findChild<QPushButton*>("applyButton")->click();
  ASSERT_EQ(script.questions.size(), 2u);
  EXPECT_EQ(script.questions[0].caption, "Current Work not saved");
  EXPECT_TRUE(script.errors.empty());
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(script.questions[1].caption, "Apply Trace");
  EXPECT_TRUE(script.questions[1].text.startsWith("Trace applied: "))
      << script.questions[1].text.toStdString();
  EXPECT_TRUE(script.questions[1].text.endsWith(
      "\nThe file gives no phase. Use the minimum phase of its levels?"));
  EXPECT_FALSE(digitizer->isVisible());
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
  digitizer->findChild<QPushButton*>("traceButton")->click();
  EXPECT_TRUE(script.messages.empty());
  const auto choices = digitizer->ColorChoices();
  ASSERT_EQ(choices.size(), 2u);
  auto* color = digitizer->findChild<QLineEdit*>("curveColor");
  EXPECT_LT(DistanceSquared(*ParseHexColor(color->text().toStdString()), testing::kCurveInk),
            40 * 40);
  EXPECT_TRUE(choices[1]->text().contains("% of the plot")) << choices[1]->text().toStdString();

  // The other swatch traces the red curve.
  const auto blue = digitizer->tracePixels();
  choices[1]->click();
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
  digitizer->findChild<QPushButton*>("applyButton")->click();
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
  digitizer->findChild<QPushButton*>("applyButton")->click();
  ASSERT_EQ(script.questions.size(), 3u);
  EXPECT_TRUE(script.questions[2].text.startsWith("Trace applied: "))
      << script.questions[2].text.toStdString();
  EXPECT_TRUE(window.editor().state().Dirty);
}

TEST_F(Digitizer, ExplainsWhatIsMissingAndChangesNothing) {
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  digitizer->findChild<QPushButton*>("applyButton")->click();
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
  const auto type = [&](int row, double frequency, double level) {
    table->item(row, 2)->setText(QString::number(frequency));
    table->item(row, 3)->setText(QString::number(level));
  };
  const QString inARow =
      "The reference points lie on one line in the image: choose three that are not in a row.";

  // Three clicks along one level line: flagged at the third, values or not.
  Click(digitizer, 20, 15);
  Click(digitizer, 1000, 15);
  EXPECT_TRUE(digitizer->ReferenceCheck().isEmpty());
  EXPECT_FALSE(check->isVisibleTo(digitizer));
  Click(digitizer, 20000, 15);
  EXPECT_EQ(digitizer->ReferenceCheck(), inARow);
  EXPECT_TRUE(check->isVisibleTo(digitizer));
  for (int row = 0; row < 3; ++row)
    type(row, row == 0 ? 20 : row == 1 ? 1000 : 20000, 15);
  EXPECT_EQ(digitizer->ReferenceCheck(), inARow);

  // Another third point: the values still to type are named.
  table->setCurrentCell(2, 2);
  digitizer->findChild<QPushButton*>("removeReferenceButton")->click();
  EXPECT_TRUE(digitizer->ReferenceCheck().isEmpty());
  Click(digitizer, 1000, -15);
  EXPECT_EQ(digitizer->ReferenceCheck(),
            "Incomplete: Type the frequency (Hz) of reference point 3 in the table.");

  // Values on one line are the calibration's own refusal, before the curve.
  type(2, 1000, 15);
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
  struct Row {
    const char* how;
    std::function<void(DigitizerWindow*)> close;
  };
  const Row rows[] = {
      {"Close", [](DigitizerWindow* d) { d->findChild<QPushButton*>("closeButton")->click(); }},
      {"Esc",
       [](DigitizerWindow* d) {
         d->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(d));
         QTest::keyClick(d, Qt::Key_Escape);
       }},
      {"another image", [this](DigitizerWindow*) { Open(); }},
      {"the editor closed",
       [this](DigitizerWindow*) {
         window.show();
         window.close();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    script = {};
    // Without a trace there is nothing to lose.
    // Another image replaces the window: the old one is gone or hidden.
    const auto closed = [](const QPointer<DigitizerWindow>& old) {
      return old.isNull() || !old->isVisible();
    };
    QPointer<DigitizerWindow> digitizer = Open();
    ASSERT_NE(digitizer, nullptr);
    row.close(digitizer);
    EXPECT_TRUE(script.questions.empty());
    EXPECT_TRUE(closed(digitizer));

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
    EXPECT_EQ(window.digitizer(), digitizer);
    EXPECT_TRUE(digitizer->isVisible());
    EXPECT_FALSE(digitizer->tracePixels().empty());

    script.answers = {true};
    row.close(digitizer);
    EXPECT_EQ(script.questions.size(), 2u);
    EXPECT_TRUE(closed(digitizer));
    EXPECT_FALSE(window.editor().state().Dirty);
  }
}

// Every refusal the window shows names the image, as the batch tool's do.
struct WindowRefusal {
  const char* name;
  // Puts the window where it refuses; then `press` is clicked.
  std::function<void(DigitizerWindow*, QTableWidget*)> setUp;
  const char* press;
  std::string message;  // after "<path>: "
};

void PrintTo(const WindowRefusal& row, std::ostream* os) {
  *os << row.name;
}

class WindowRefusals : public Digitizer, public ::testing::WithParamInterface<WindowRefusal> {};

TEST_P(WindowRefusals, NameTheImage) {
  const WindowRefusal& row = GetParam();
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  row.setUp(digitizer, digitizer->findChild<QTableWidget*>("referenceTable"));
  digitizer->findChild<QPushButton*>(row.press)->click();
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].toStdString(), path + ": " + row.message);
  EXPECT_TRUE(digitizer->tracePixels().empty());
  EXPECT_FALSE(window.editor().CanUndo());
}

// Three reference points by their pixels, with the values given.
void Points(QTableWidget* table, const std::vector<std::array<const char*, 4>>& rows) {
  // Quiet while a row is half filled: the window reads every cell on a change.
  const QSignalBlocker block(table);
  for (const auto& row : rows) {
    const int at = table->rowCount();
    table->insertRow(at);
    for (int column = 0; column < 4; ++column)
      table->setItem(at, column, new QTableWidgetItem(row[static_cast<std::size_t>(column)]));
  }
}

const std::vector<std::array<const char*, 4>> kGoodPoints = {
    {"100", "100", "20", "15"}, {"1100", "100", "20000", "15"}, {"600", "600", "1000", "-15"}};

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
                        Points(table, kGoodPoints);
                        digitizer->findChild<QLineEdit*>("curveColor")->setText("blue");
                      },
                      "traceButton",
                      "Curve colour: type six hexadecimal digits RRGGBB, for example 1E46C8."},
        WindowRefusal{"ColourNowhereInTheImage",
                      [](DigitizerWindow* digitizer, QTableWidget* table) {
                        Points(table, kGoodPoints);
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
  script.files.push_back(QString::fromStdString(bigPath));
  window.findChild<QAction*>("DigitizeChartImage1")->trigger();
  DigitizerWindow* digitizer = window.digitizer();
  ASSERT_NE(digitizer, nullptr);
  digitizer->resize(1100, 720);
  digitizer->view()->FitToWindow();

  digitizer->findChild<QPushButton*>("findAxesButton")->click();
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
  if (const char* out = std::getenv("TRIMSCRIBE_FIND_AXES_SCREENSHOT"))
    digitizer->grab().save(out);

  // Traced with the points found, the curve reads as the chart prints it.
  QTest::mouseClick(digitizer->view(), Qt::LeftButton, {},
                    digitizer->view()->WidgetPoint(big.Pixel(1000, ChartCurve(1000))).toPoint());
  const auto trace = digitizer->Trace();
  ASSERT_TRUE(trace);
  ASSERT_GT(trace->size(), 500u);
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
  script.files.push_back(QString::fromStdString(bare));
  window.findChild<QAction*>("DigitizeChartImage1")->trigger();
  DigitizerWindow* digitizer = window.digitizer();
  ASSERT_NE(digitizer, nullptr);
  digitizer->resize(1100, 720);
  digitizer->view()->FitToWindow();
  QTest::mouseClick(digitizer->view(), Qt::LeftButton, {}, QPoint(200, 200));
  auto* table = digitizer->findChild<QTableWidget*>("referenceTable");
  table->item(0, 2)->setText("20");
  const QString x = table->item(0, 0)->text();
  digitizer->findChild<QPushButton*>("findAxesButton")->click();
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
  script.files.push_back(QString::fromStdString(text));
  window.findChild<QAction*>("DigitizeChartImage1")->trigger();
  EXPECT_EQ(window.digitizer(), nullptr);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].toStdString(),
            text +
                " is not an image in a format this editor reads (PNG, JPEG, BMP, TIFF, WebP, "
                "GIF and others).");
  EXPECT_EQ(script.fileRequests.at(0).settings.Title, "Digitize Chart Image");
}

TEST_F(Digitizer, ScreenshotOnXvfb) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server";
  DigitizerWindow* digitizer = Open();
  ASSERT_NE(digitizer, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(digitizer));
  Calibrate(digitizer);
  Click(digitizer, 1000, ChartCurve(1000));
  // The magnifier follows the pointer.
  testing::PaintLog paints;
  QTest::mouseMove(digitizer->view(),
                   digitizer->view()->WidgetPoint(chart.Pixel(3000, ChartCurve(3000))).toPoint());
  ASSERT_TRUE(paints.WaitForPaint(digitizer->view()));
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(digitizer->winId()).toImage();
  ASSERT_FALSE(shot.isNull());
  if (const char* out = std::getenv("TRIMSCRIBE_DIGITIZER_SCREENSHOT"))
    shot.save(out);
  EXPECT_TRUE(digitizer->Guide().startsWith("Step 4 of 4"));
}

}  // namespace
}  // namespace trimscribe
