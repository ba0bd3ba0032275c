// A large chart picture is drawn and encoded off the GUI thread: the event
// loop runs while it is made (a timer queued before it fires before the file
// is written), and the file is whole afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <memory>

#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

TEST(Background, ALargeChartPictureIsWrittenWhileTheEventLoopRuns) {
  testing::DialogScript script;
  testing::TempFolder folder;
  TMain window(std::make_unique<testing::ScriptedDialogs>(script), kDefaultColors, {});
  const QString path = QString::fromStdString(folder / "large.png");
  script.files.push_back(path);
  script.chartImages.push_back({kLargestImage, ChartStyle::Print, "Mic 1"});
  bool fired = false;
  bool writtenWhenFired = true;
  QTimer::singleShot(0, &window, [&] {
    fired = true;
    writtenWhenFired = QFileInfo::exists(path);
  });
  window.findChild<QAction*>("ExportChartImage1")->trigger();
  ASSERT_TRUE(script.errors.empty() && script.messages.empty());
  EXPECT_TRUE(fired);
  EXPECT_FALSE(writtenWhenFired);
  const QImage written(path);
  EXPECT_EQ(written.size(), QSize(kLargestImage.Width, kLargestImage.Height));
}

}  // namespace
}  // namespace trimscribe
