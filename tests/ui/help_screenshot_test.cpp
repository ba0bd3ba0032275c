// The help's picture of the main window, made by tools/help-screenshots.sh on
// a virtual X server: at scale 1 as window.png, at scale 2 as window@2x.png,
// into the folder TRIMSCRIBE_HELP_SHOTS names. Skipped otherwise.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "tests/support/scripted_dialogs.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

TEST(HelpScreenshot, MainWindow) {
  const char* folder = std::getenv("TRIMSCRIBE_HELP_SHOTS");
  if (folder == nullptr || QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "made by tools/help-screenshots.sh";
  testing::DialogScript script;
  TMain window(std::make_unique<testing::ScriptedDialogs>(script), kDefaultColors,
               NumberSeparators{});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // A microphone's correction as connection points typed in.
  struct Point {
    const char* Frequency;
    const char* Level;
    const char* Phase;
  };
  for (const Point& point :
       {Point{"30", "0.3", "-12"}, Point{"1000", "0", "0"}, Point{"7000", "1.2", "35"},
        Point{"10000", "2.1", "60"}, Point{"15000", "1", "-40"}}) {
    window.field(Field::Edit3)->setText(point.Frequency);
    window.field(Field::Edit4)->setText(point.Level);
    window.field(Field::Edit5)->setText(point.Phase);
    window.findChild<QPushButton*>("button2")->click();
  }
  ASSERT_TRUE(script.messages.empty()) << script.messages[0].toStdString();
  QCoreApplication::processEvents();
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
  const int ratio = static_cast<int>(std::lround(window.devicePixelRatio()));
  const QString name = QString::fromLocal8Bit(folder) + "/window" +
                       (ratio > 1 ? QString("@%1x").arg(ratio) : QString()) + ".png";
  ASSERT_TRUE(shot.save(name)) << name.toStdString();
}

}  // namespace
}  // namespace trimscribe
