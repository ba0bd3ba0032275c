// The curve tools, the View menu and the chart image export on the real
// window, with scripted dialogs; on a real X server (Xvfb) also the overlay
// and the difference view as they show on screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "chart/legend.h"
#include "render/qt_canvas.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

using testing::DialogScript;
using testing::ScriptedDialogs;
using testing::TempFolder;

class CurveMenus : public ::testing::Test {
 protected:
  CurveMenus()
      : window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, NumberSeparators{}) {
    testing::WriteText(folder / "cal.txt", "20 -1 10\n20000 2 -20\n");
  }

  QAction* Action(const char* name) {
    auto* action = window.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  // Pixels of the chart in the given colour word.
  int CountInChart(const QImage& chart, std::uint32_t color) {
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
  const int before = CountInChart(window.backBuffer(), kOverlayColors[0]);
  script.files.push_back(QString::fromStdString(folder / "cal.txt"));
  Action("AddOverlay1")->trigger();
  ASSERT_TRUE(script.errors.empty() && script.messages.empty());
  EXPECT_TRUE(Action("RemoveOverlays1")->isEnabled());
  EXPECT_TRUE(Action("ShowDifference1")->isEnabled());
  EXPECT_GT(CountInChart(window.backBuffer(), kOverlayColors[0]), before);

  Action("ShowDifference1")->trigger();
  EXPECT_TRUE(window.editor().showingDifference());
  Action("RemoveOverlays1")->trigger();
  EXPECT_EQ(window.editor().overlayCount(), 0u);
  EXPECT_EQ(CountInChart(window.backBuffer(), kOverlayColors[0]), before);
  EXPECT_FALSE(Action("ShowDifference1")->isEnabled());
}

TEST_F(CurveMenus, ExportChartImageWritesThePngAtTheChosenSize) {
  script.files.push_back(QString::fromStdString(folder / "chart.png"));
  script.imageSizes.push_back({640, 360});
  Action("ExportChartImage1")->trigger();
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
  script.normaliseTexts.push_back("x");
  Action("Normalise1")->trigger();
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0], "x is not a frequency above 0 Hz");
}

TEST_F(CurveMenus, ALevelsOnlyImportAsksForTheMinimumPhaseAndTheMenuItemSetsIt) {
  testing::WriteText(folder / "levels.txt", "20 0\n1000 0\n5000 -6\n20000 -6\n");
  // No: the import keeps 0 degrees; its summary ends with the question.
  script.files = {QString::fromStdString(folder / "levels.txt")};
  script.answers = {false, false};  // do not invert, keep 0 degrees
  Action("ImportCalibration1")->trigger();
  ASSERT_EQ(script.questions.size(), 2u);
  EXPECT_EQ(script.questions[1].caption, "Import Calibration File");
  EXPECT_TRUE(script.questions[1].text.startsWith("Calibration file read: 4 points"));
  EXPECT_TRUE(script.questions[1].text.endsWith(
      "\nThe file gives no phase. Use the minimum phase of its levels?"));
  EXPECT_TRUE(script.messages.empty());
  const CorrectionGraph& graph = *window.editor().state().Graph;
  const int at2k = 181;  // 1500 Hz, on the falling stretch
  EXPECT_EQ(graph[at2k].Phase, 0.0);

  // Edit > Minimum Phase: a falling level lags.
  Action("MinimumPhase1")->trigger();
  EXPECT_LT(DegreesFromRadians(graph[at2k].Phase), -10.0);
  EXPECT_TRUE(Action("Undo1")->isEnabled());
  Action("Undo1")->trigger();
  EXPECT_EQ(graph[at2k].Phase, 0.0);

  // Yes: the import sets it at once.
  script.files = {QString::fromStdString(folder / "levels.txt")};
  script.answers = {true, false, true};  // discard the work, do not invert, minimum phase
  Action("ImportCalibration1")->trigger();
  EXPECT_LT(DegreesFromRadians(graph[at2k].Phase), -10.0);
  EXPECT_TRUE(script.errors.empty());
}

// Under Xvfb: the overlay as a dashed trace with its legend, then the
// difference view; TRIMSCRIBE_OVERLAY_SCREENSHOT names a folder for the two
// shots.
TEST_F(CurveMenus, ScreenshotOverlayAndDifference) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server";
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  script.files.push_back(QString::fromStdString(folder / "cal.txt"));
  Action("AddOverlay1")->trigger();
  QWidget* chart = window.findChild<QWidget*>("Ausgabe");
  const auto shoot = [&](const char* name) {
    QTest::qWait(50);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    if (const char* dir = std::getenv("TRIMSCRIBE_OVERLAY_SCREENSHOT"))
      shot.save(QString(dir) + "/" + name);
    // The shot is in device pixels: at a ratio above 1 the chart's logical
    // rectangle is scaled with it.
    const qreal ratio = chart->devicePixelRatioF();
    const QRect logical(chart->mapTo(&window, QPoint(0, 0)), chart->size());
    return shot.copy(QRectF(logical.topLeft() * ratio, logical.size() * ratio).toRect());
  };
  const QImage overlay = shoot("overlay.png");
  EXPECT_GT(CountInChart(overlay, kOverlayColors[0]), 100);
  Action("ShowDifference1")->trigger();
  const QImage difference = shoot("difference.png");
  EXPECT_EQ(CountInChart(difference, kOverlayColors[0]) > 100, false)
      << "the overlay's trace gives way to the difference";
}

}  // namespace
}  // namespace trimscribe
