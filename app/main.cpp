// Program start: the application object, its title, the font substitutions,
// the main window, the file named on the command line and the event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "files/file_io.h"
#include "platform/display_colors.h"
#include "platform/locale_separators.h"
#include "render/fonts.h"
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
  QCoreApplication::setApplicationName("Trimscribe");
  QCoreApplication::setApplicationVersion(TRIMSCRIBE_VERSION);
  // A file manager passes the file to open; "--" lets a name that starts
  // with "-" through. The command line is read before the display is looked
  // for, so --help and --version also work over ssh and for help2man.
  QCommandLineParser parser;
  parser.setApplicationDescription("Editor for measurement-microphone correction curves.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(
      "FILE",
      "Metafile, smooth response, connection text or calibration file to open, or a chart image "
      "or document to digitize.",
      "[FILE]");
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  if (parser.parse(arguments) && (parser.isSet(help) || parser.isSet(version))) {
    // Prints and ends the process; a core application needs no display.
    QCoreApplication core(argc, argv);
    parser.process(core);
  }
  if (!HasDisplay()) {
    std::fputs(
        "trimscribe: no display found. Start it from a desktop session, or under a virtual "
        "display:\n  xvfb-run -s '-screen 0 1280x1024x24' trimscribe\n",
        stderr);
    return 1;
  }
  trimscribe::IgnoreFileSizeSignal();
  QApplication application(argc, argv);
  // Lets a Wayland compositor find the window's icon and name in the
  // installed desktop entry.
  QGuiApplication::setDesktopFileName("io.github.trimscribe.Trimscribe");
  parser.process(application);
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fputs("trimscribe: give at most one file to open\n", stderr);
    return 2;
  }
  trimscribe::InstallFontSubstitutions();

  trimscribe::TMain window(std::make_unique<trimscribe::QtDialogs>(),
                           trimscribe::ReadDisplayColors(), SystemSeparators());
  window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                         QGuiApplication::primaryScreen()->availableGeometry()));
  window.show();
  // Opened once the window is up, so a question or refusal has it as parent.
  if (!files.isEmpty())
    QTimer::singleShot(0, &window, [&window, file = files[0]] { window.OpenFile(file); });
  return QApplication::exec();
}
