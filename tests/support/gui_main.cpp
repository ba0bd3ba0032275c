// Test main for GUI tests: the offscreen platform unless a display is asked
// for, fixed scaling, then GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/fonts.h"

int main(int argc, char* argv[]) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (const char* name : {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS"}) {
    unsetenv(name);
  }
  // No registry unless a test provides one.
  setenv("WINEPREFIX", "/nonexistent-trimscribe-test-prefix", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  trimscribe::InstallFontSubstitutions();
  return RUN_ALL_TESTS();
}
