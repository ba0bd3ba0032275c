// Test main for GUI tests: the offscreen platform unless a display is asked
// for, fixed scaling, settings in a scratch folder, then GoogleTest.
// TRIMSCRIBE_TEST_SCALE_FACTOR runs the same tests on a high-density screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include "render/fonts.h"

int main(int argc, char* argv[]) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (const char* name : {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS"}) {
    unsetenv(name);
  }
  if (const char* scale = std::getenv("TRIMSCRIBE_TEST_SCALE_FACTOR"))
    setenv("QT_SCALE_FACTOR", scale, 1);
  // No registry unless a test provides one.
  setenv("WINEPREFIX", "/nonexistent-trimscribe-test-prefix", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  trimscribe::InstallFontSubstitutions();
  // Recent files and other settings stay out of the user's own.
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  return RUN_ALL_TESTS();
}
