// Program start: the application object, its title, the font substitutions,
// the main window and the event loop.
#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "files/file_io.h"
#include "platform/display_colors.h"
#include "platform/locale_separators.h"
#include "ui/fonts.h"
#include "ui/main_window.h"

namespace {

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0')
    return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

trimscribe::NumberSeparators SystemSeparators() {
  const QLocale locale = QLocale::system();
  return {trimscribe::SingleCharacter(locale.decimalPoint().toStdString(), "."),
          trimscribe::SingleCharacter(locale.groupSeparator().toStdString(), ",")};
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!HasDisplay()) {
    std::fputs(
        "trimscribe: no display found. Start it from a desktop session, or under a virtual "
        "display:\n  xvfb-run -s '-screen 0 1280x1024x24' trimscribe\n",
        stderr);
    return 1;
  }
  trimscribe::IgnoreFileSizeSignal();
  QApplication application(argc, argv);
  QApplication::setApplicationName("Trimscribe");
  trimscribe::InstallFontSubstitutions();

  trimscribe::TMain window(std::make_unique<trimscribe::QtDialogs>(),
                           trimscribe::ReadDisplayColors(), SystemSeparators());
  window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                         QGuiApplication::primaryScreen()->availableGeometry()));
  window.show();
  return QApplication::exec();
}
