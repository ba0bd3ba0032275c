// What the window takes from its surroundings at creation: the analyzer's
// colours from Wine's registry file, the help document, and a refused graph
// block.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextBrowser>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/display_colors.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

using testing::DialogScript;
using testing::ScriptedDialogs;

// The colour of a back-buffer pixel as a colour word 0x00BBGGRR.
std::uint32_t Word(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  // Red goes into the lowest byte: red 0x10, green 0x20 and blue 0x30 give 0x302010.
  return static_cast<std::uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
}

struct ColorCase {
  const char* name;
  const char* registry;  // user.reg text, or null for no file
  std::uint32_t background, magnitude, grid;
};

class Colors : public ::testing::TestWithParam<ColorCase> {};

TEST_P(Colors, ComeFromTheRegistryOrTheDefaults) {
  const ColorCase& c = GetParam();
  testing::TempFolder prefix;
  // Without registry text the prefix folder exists but stays empty.
  if (c.registry != nullptr)
    std::ofstream(prefix / "user.reg") << c.registry;
  // The final 1 replaces a prefix that is already set, such as the one from the test main.
  setenv("WINEPREFIX", prefix.path().c_str(), 1);
  DialogScript script;
  // ReadDisplayColors runs while the arguments are evaluated, so the variable can be dropped as
  // soon as the window exists.
  TMain window(std::make_unique<ScriptedDialogs>(script), ReadDisplayColors(), {});
  unsetenv("WINEPREFIX");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.RepaintChart();
  const QImage& chart = window.backBuffer();
  // The positions depend on the chart's size and layout at start-up: (40, 30) must be clear of
  // lines and (300, 108) must lie on the magnitude curve of a new graph. A change to either moves
  // them.
  EXPECT_EQ(Word(chart, 40, 30), c.background);
  EXPECT_EQ(Word(chart, 300, 108), c.magnitude);
  EXPECT_EQ(Word(chart, 186, 30), c.grid);  // the 100 Hz line
}

// Two colour words of four bytes, red first, so 10,20,30,00 is expected as the background 0x302010
// and 40,50,60,00 as the magnitude 0x605040. There are no bytes for a third word, and the grid is
// expected as 0x000000, not as its default 0x808080.
constexpr const char* kEightBytes =
    "WINE REGISTRY Version 2\n"
    "[Software\\\\Quendelware\\\\Kalvoro] 1700000000\n"
    "\"Display Color\"=hex:10,20,30,00,40,50,60,00\n";
// The key and value name match but the type is dword, so all three colours must stay at the
// defaults.
constexpr const char* kWrongType =
    "WINE REGISTRY Version 2\n"
    "[Software\\\\Quendelware\\\\Kalvoro] 1700000000\n"
    "\"Display Color\"=dword:00000010\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Colors,
    ::testing::Values(ColorCase{"NoRegistry", nullptr, 0x000000, 0x00FFFF, 0x808080},
                      ColorCase{"EightBytes", kEightBytes, 0x302010, 0x605040, 0x000000},
                      ColorCase{"WrongType", kWrongType, 0x000000, 0x00FFFF, 0x808080}),
    [](const auto& info) { return std::string(info.param.name); });

// Searches the application's top-level widgets by object name. The result is null if none has that
// name, or if the one found is not a QTextBrowser, so callers assert on it before use.
QTextBrowser* HelpWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "HelpWindow")
      return qobject_cast<QTextBrowser*>(widget);
  }
  return nullptr;
}

TEST(Help, OpensTheContentsPage) {
  DialogScript script;
  TMain window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, {});
  window.findChild<QAction*>("Help2")->trigger();
  QTextBrowser* help = HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->source().toLocalFile().endsWith("index.html"));
  EXPECT_TRUE(help->toPlainText().contains("Trimscribe"));
  EXPECT_TRUE(script.errors.empty());
}

// About shows the build's version and leads on to the contents.
TEST(Help, AboutShowsTheVersionAndLeadsToTheContents) {
  DialogScript script;
  TMain window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, {});
  window.findChild<QAction*>("About1")->trigger();
  QTextBrowser* help = HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  // The version macro must be a string literal, as it is joined to its neighbours at compile time.
  // The newline closes the match, so an expected 1.2 does not accept 1.20.
  EXPECT_TRUE(help->toPlainText().startsWith("Trimscribe " TRIMSCRIBE_VERSION "\n"))
      << help->toPlainText().toStdString();
  EXPECT_TRUE(help->toHtml().contains("index.html"));
  // The pointer from before is used again below, so the contents must replace the About text in
  // the same browser.
  window.findChild<QAction*>("Help2")->trigger();
  EXPECT_TRUE(help->source().toLocalFile().endsWith("index.html"));
  EXPECT_TRUE(script.errors.empty());
}

// Passed to the window in place of its allocator; it leaves the block untouched and reports
// failure with a fixed text.
bool RefuseBlock(std::size_t, MemoryBlock&, std::string& message) {
  message = "Memory Allocation Failure: Cannot allocate memory";
  return false;
}

TEST(Creation, RefusedBlockGivesAWindowThatDoesNothing) {
  DialogScript script;
  TMain window(std::make_unique<ScriptedDialogs>(script), kDefaultColors, {}, &RefuseBlock);
  // An assertion that stops the test, because the next line reads the first element.
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0], "Memory Allocation Failure: Cannot allocate memory");
  for (const char* name : {"New1", "Load1", "Save1", "ExportasMicCorrection1",
                           "ImportConnectionsfromtxt1", "N441kSamples1", "N10dB1"}) {
    // Each name must belong to an existing action, since the result of findChild is used
    // unchecked.
    window.findChild<QAction*>(name)->trigger();
  }
  window.RepaintChart();
  // Still the one message from creation, so neither the actions nor the repaint reported anything
  // further.
  EXPECT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.errors.empty());
  EXPECT_TRUE(script.fileRequests.empty());
  EXPECT_TRUE(window.close());
}

}  // namespace
}  // namespace trimscribe
