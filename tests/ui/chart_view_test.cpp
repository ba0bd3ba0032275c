// The chart box: it draws through its callback at its own size, shows what
// Redraw drew without drawing again, and turns a drawing that fails inside a
// paint event into a signal, which the window shows as one error box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/support/scripted_dialogs.h"
#include "ui/chart_view.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

// Checks when a ChartView calls its render callback and where an exception from that callback ends
// up. The fixture's callback counts its calls, notes the buffer size and fills the buffer red, or
// throws if fail is set. The last test works one level up, emitting paintFailed inside a whole
// main window and counting the error boxes.
class ChartBox : public ::testing::Test {
 protected:
  ChartBox() { view.resize(200, 100); }

  int renders = 0;
  QSize drawnSize;
  bool fail = false;
  // Declared after the fields its callback uses, so they are initialised before the view and
  // outlive it.
  ChartView view{[this](QImage& buffer) {
                   ++renders;
                   drawnSize = buffer.size();
                   if (fail)
                     throw std::runtime_error("chart on fire");
                   buffer.fill(Qt::red);
                 },
                 nullptr};
};

TEST_F(ChartBox, DrawsAtItsOwnSizeAndRedrawPaintsWithoutDrawingAgain) {
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // A lower bound only, since showing a window may bring more than one paint event.
  EXPECT_GE(renders, 1);
  EXPECT_EQ(drawnSize, QSize(200, 100));
  EXPECT_EQ(view.backBuffer().pixelColor(199, 99), QColor(Qt::red));

  view.resize(300, 120);
  EXPECT_EQ(view.backBuffer().size(), QSize(300, 120));
  // Taken after the resize, so a drawing caused by the resize is not credited to Redraw.
  const int before = renders;
  view.Redraw();
  EXPECT_EQ(renders, before + 1);
  EXPECT_EQ(drawnSize, QSize(300, 120));
}

TEST_F(ChartBox, FailureInsideAPaintEventIsSignalledAndRedrawPassesItOn) {
  fail = true;
  QSignalSpy failures(&view, &ChartView::paintFailed);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.repaint();
  ASSERT_GE(failures.count(), 1);
  EXPECT_EQ(failures.last().at(0).toString(), "chart on fire");
  const int signalled = failures.count();
  // Called directly, Redraw throws to its caller, and the signal count must stay as it was.
  EXPECT_THROW(view.Redraw(), std::runtime_error);
  EXPECT_EQ(failures.count(), signalled);
}

TEST(ChartPaintFailure, ShowsOneErrorBoxOnceThePaintHasReturned) {
  testing::DialogScript script;
  TMain window(std::make_unique<testing::ScriptedDialogs>(script), kDefaultColors, {});
  auto* chart = window.findChild<ChartView*>("Ausgabe");
  ASSERT_NE(chart, nullptr);
  emit chart->paintFailed("out of memory");
  emit chart->paintFailed("out of memory");
  // The box waits for the event loop, and both signals sent before then end in a single box.
  EXPECT_TRUE(script.errors.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(script.errors, std::vector<QString>{"out of memory"});
  emit chart->paintFailed("again");
  QCoreApplication::processEvents();
  EXPECT_EQ(script.errors, (std::vector<QString>{"out of memory", "again"}));
}

}  // namespace
}  // namespace trimscribe
