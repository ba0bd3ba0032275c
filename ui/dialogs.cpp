#include "ui/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace trimscribe {

QStringList NameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& pattern = parts[i + 1];
    QString patterns = pattern;
    if (pattern.toLower() != pattern)
      patterns += ' ' + pattern.toLower();
    filters << parts[i] + " (" + patterns + ")";
  }
  return filters;
}

namespace {

// The extension a name typed without one gets under the filter at `index`
// (from 0) of "desc|pattern|desc|pattern": that of its first pattern, or
// `fallback` for a pattern without one ("*").
QString ExtensionOf(const std::string& filter, qsizetype index, const std::string& fallback) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  if (index >= 0 && 2 * index + 1 < parts.size()) {
    const QString first = parts[2 * index + 1].split(' ', Qt::SkipEmptyParts).value(0);
    if (first.startsWith("*.") && first.size() > 2 && first.indexOf('*', 1) < 0)
      return first.mid(2);
  }
  return QString::fromStdString(fallback);
}

}  // namespace

void QtDialogs::Message(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, "Trimscribe", text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtDialogs::Question(QWidget* parent, const QString& caption, const QString& text,
                         DefaultAnswer byDefault) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(byDefault == DefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::Error(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, "Trimscribe", text, QMessageBox::Ok, parent);
  box.exec();
}

std::optional<QString> QtDialogs::ChooseFile(QWidget* parent, const FileDialogSettings& settings,
                                             const QString& initialName) {
  const bool save = settings.Dialog == FileDialog::Save;
  QFileDialog dialog(parent, QString::fromStdString(settings.Title));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Load does not refuse a name that does not exist: the load reports it.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::AnyFile);
  const QStringList filters = NameFilters(settings.Filter);
  dialog.setNameFilters(filters);
  if (settings.FilterIndex >= 1 && settings.FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[settings.FilterIndex - 1]);
  }
  // A name saved without an extension gets that of the filter in view, added
  // below rather than by the dialog, which would add the same one whatever
  // the filter.
  dialog.setDefaultSuffix(save ? QString() : QString::fromStdString(settings.DefaultExtension));
  // A name ending in "/" is a folder to open on, with no name proposed.
  if (initialName.endsWith('/'))
    dialog.setDirectory(initialName);
  else if (!initialName.isEmpty())
    dialog.selectFile(initialName);
  while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    QString chosen = dialog.selectedFiles().first();
    if (!save || QFileInfo(chosen).fileName().contains('.'))
      return chosen;
    const QString extension = ExtensionOf(
        settings.Filter, filters.indexOf(dialog.selectedNameFilter()), settings.DefaultExtension);
    if (extension.isEmpty())
      return chosen;
    chosen += '.' + extension;
    // The dialog asked about the name as typed; the file written is this one.
    if (!QFileInfo::exists(chosen) ||
        Question(parent, dialog.windowTitle(),
                 QFileInfo(chosen).fileName() + " already exists.\nDo you want to replace it?"))
      return chosen;
  }
  return std::nullopt;
}

}  // namespace trimscribe
