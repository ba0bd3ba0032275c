#include "ui/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace trimscribe {

namespace {

constexpr const char* kKey = "RecentFiles";

QSettings Settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Trimscribe", "Trimscribe");
}

// Hand-edited settings may hold blanks, repeats or too many entries.
QStringList Stored() {
  QStringList paths;
  for (const QString& path : Settings().value(kKey).toStringList()) {
    if (!path.isEmpty() && !paths.contains(path) && paths.size() < RecentFiles::kMaxFiles)
      paths.append(path);
  }
  return paths;
}

}  // namespace

RecentFiles::RecentFiles() : paths_(Stored()) {}

// Each change starts from the stored list, so that another running editor's
// files are kept.
void RecentFiles::Add(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  paths_ = Stored();
  paths_.removeAll(absolute);
  paths_.prepend(absolute);
  while (paths_.size() > kMaxFiles)
    paths_.removeLast();
  Store();
}

void RecentFiles::Remove(const QString& path) {
  paths_ = Stored();
  paths_.removeAll(path);
  Store();
}

void RecentFiles::Store() const {
  QSettings settings = Settings();
  settings.setValue(kKey, paths_);
}

}  // namespace trimscribe
