// Test main for Qt tests: a fixed, screen-independent platform and scale
// before the application object exists, so discovery at build time and runs
// under CTest see the same 96-DPI offscreen setup.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/fonts.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_FONT_DPI");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  trimscribe::InstallFontSubstitutions();
  return RUN_ALL_TESTS();
}
