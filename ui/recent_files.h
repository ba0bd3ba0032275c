// The files last opened or saved, newest first, kept in the user's settings
// between runs.
#pragma once

#include <QString>
#include <QStringList>

namespace trimscribe {

class RecentFiles {
 public:
  static constexpr int kMaxFiles = 8;

  // Reads the list kept by an earlier run.
  RecentFiles();

  const QStringList& paths() const { return paths_; }
  // Puts the file first (by its absolute path), dropping an older entry for
  // it and the oldest beyond eight. Another editor's changes since are kept.
  void Add(const QString& path);
  void Remove(const QString& path);

 private:
  void Store() const;

  QStringList paths_;
};

}  // namespace trimscribe
