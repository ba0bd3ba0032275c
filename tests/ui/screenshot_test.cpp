// The started editor on a real X server (Xvfb): its chart on screen shows the
// grid where the 746-pixel chart puts it, at any scale factor: on a
// high-density screen each grid column covers its doubled screen columns.
// Skipped on the offscreen platform.
#include <gtest/gtest.h>

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "tests/support/scripted_dialogs.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

// Notes the first paint event a widget receives.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
  bool painted() const { return painted_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    painted_ = painted_ || event->type() == QEvent::Paint;
    return false;
  }

 private:
  bool painted_ = false;
};

TEST(Screenshot, ChartGridOnScreen) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server";
  testing::DialogScript script;
  TMain window(std::make_unique<testing::ScriptedDialogs>(script), kDefaultColors,
               NumberSeparators{});
  QWidget* chart = window.findChild<QWidget*>("Ausgabe");
  ASSERT_NE(chart, nullptr);
  const PaintWatch watch(chart);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The chart is on screen once its first paint has been delivered and the
  // backing store flushed with the events that follow it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return watch.painted(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(chart->size(), QSize(746, 215));

  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
  if (const char* path = std::getenv("TRIMSCRIBE_SCREENSHOT"))
    shot.save(path);
  const QPoint origin = chart->mapTo(&window, QPoint(0, 0));
  // Whole ratios only: each logical pixel is then a square of screen pixels.
  const int ratio = static_cast<int>(window.devicePixelRatio());
  ASSERT_EQ(shot.size(), window.size() * ratio);
  // Drawn at the screen's resolution, not enlarged from the logical size.
  EXPECT_EQ(window.backBuffer().size(), chart->size() * ratio);
  const auto at = [&](int x, int y, int dx = 0, int dy = 0) {
    return shot.pixelColor((origin + QPoint(x, y)) * ratio + QPoint(dx, dy)).rgb() & 0xFFFFFF;
  };
  const QRgb grid = 0x808080;
  for (int d = 0; d < ratio; ++d) {
    for (int column : {22, 63, 93, 116, 186, 422, 657, 698, 727}) {
      EXPECT_EQ(at(column, 30, d, d), grid) << column;
    }
    EXPECT_EQ(at(40, 30, d), 0x000000u);  // background between lines
    EXPECT_EQ(at(300, 129, d, d), grid);  // the -1 dB line
  }
  EXPECT_NE(at(21, 30, ratio - 1), grid);
  EXPECT_NE(at(23, 30), grid);
}

}  // namespace
}  // namespace trimscribe
