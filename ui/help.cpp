/*
 * Prefers an existing installed page over a path fixed at compile time.
 */
#include "ui/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace trimscribe {

QString HelpContentsPath() {
  const QString installed =
      QDir(QCoreApplication::applicationDirPath()).filePath("../share/trimscribe/help/index.html");
  if (QFileInfo::exists(installed))
    return QDir::cleanPath(installed);
  // Not checked for existence here; Help2Click does that itself.
  return QStringLiteral(TRIMSCRIBE_SOURCE_HELP_DIR "/index.html");
}

}  // namespace trimscribe
