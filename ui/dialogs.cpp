#include "ui/dialogs.h"

#include <QFileDialog>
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

void QtDialogs::Message(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, "Trimscribe", text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtDialogs::Question(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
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
  dialog.setDefaultSuffix(QString::fromStdString(settings.DefaultExtension));
  if (!initialName.isEmpty())
    dialog.selectFile(initialName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().first();
}

}  // namespace trimscribe
