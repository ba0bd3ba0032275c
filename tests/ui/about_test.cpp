// About names the version, the licence situation and every library of the
// build with its version.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QTextBrowser>
#include <memory>

#include "tests/support/scripted_dialogs.h"
#include "ui/main_window.h"

namespace trimscribe {
namespace {

TEST(About, NamesTheVersionLicenceAndLibrariesAsBuilt) {
  testing::DialogScript script;
  TMain window(std::make_unique<testing::ScriptedDialogs>(script), kDefaultColors, {});
  window.findChild<QAction*>("About1")->trigger();
  QTextBrowser* about = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "HelpWindow")
      about = qobject_cast<QTextBrowser*>(widget);
  }
  ASSERT_NE(about, nullptr);
  const QString text = about->toPlainText();
  EXPECT_TRUE(text.startsWith("Trimscribe " TRIMSCRIBE_VERSION "\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("have not published a licence")) << text.toStdString();
  // Each library with a version, none of them missing from this build but
  // the PDF reader, which a build may leave out.
  for (const char* library : {"Qt", "Tesseract", "OpenCV"}) {
    EXPECT_TRUE(text.contains(QRegularExpression(QString("\n%1\n\\d+\\.\\d+\\.\\d+").arg(library))))
        << library << "\n"
        << text.toStdString();
  }
  EXPECT_TRUE(text.contains(QString("\nQt\n") + QT_VERSION_STR)) << text.toStdString();
  EXPECT_TRUE(text.contains("\nPoppler\n")) << text.toStdString();
  EXPECT_TRUE(about->toHtml().contains("index.html"));
}

}  // namespace
}  // namespace trimscribe
