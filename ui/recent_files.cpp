#include "ui/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace trimscribe {

namespace {

constexpr const char* kKey = "RecentFiles";

QSettings Settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Trimscribe", "Trimscribe");
}

}  // namespace

RecentFiles::RecentFiles() {
  // Hand-edited settings may hold blanks, repeats or too many entries.
  for (const QString& path : Settings().value(kKey).toStringList()) {
    if (!path.isEmpty() && !paths_.contains(path) && paths_.size() < kMaxFiles)
      paths_.append(path);
  }
}

void RecentFiles::Add(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  paths_.removeAll(absolute);
  paths_.prepend(absolute);
  while (paths_.size() > kMaxFiles)
    paths_.removeLast();
  Store();
}

void RecentFiles::Remove(const QString& path) {
  if (paths_.removeAll(path) > 0)
    Store();
}

void RecentFiles::Store() const {
  QSettings settings = Settings();
  settings.setValue(kKey, paths_);
}

}  // namespace trimscribe
