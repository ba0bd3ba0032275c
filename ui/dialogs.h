// Message boxes, questions and file dialogs, behind an interface so tests can
// answer them.
#pragma once

#include <QString>
#include <optional>

#include "editor/editor_host.h"

class QWidget;

namespace trimscribe {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Caption "Trimscribe", no icon, OK.
  virtual void Message(QWidget* parent, const QString& text) = 0;
  // Question icon, Yes and No; true for Yes. Enter answers Yes unless told
  // otherwise.
  bool Question(QWidget* parent, const QString& caption, const QString& text) {
    return Question(parent, caption, text, DefaultAnswer::Yes);
  }
  virtual bool Question(QWidget* parent, const QString& caption, const QString& text,
                        DefaultAnswer byDefault) = 0;
  // Caption "Trimscribe", critical icon, OK: failures that end a command.
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // The chosen path, or nothing when cancelled. `initialName` is the name the
  // dialog offers (empty for none), or the folder it opens on when it ends in
  // "/".
  virtual std::optional<QString> ChooseFile(QWidget* parent, const FileDialogSettings& settings,
                                            const QString& initialName) = 0;
  // The curve tools' dialogs, each offering the values given; nothing when
  // cancelled.
  virtual std::optional<DeriveChoice> ChooseDerive(QWidget* parent,
                                                   const DeriveChoice& suggested) = 0;
  virtual std::optional<int> ChooseSmoothing(QWidget* parent, int suggested) = 0;
  virtual std::optional<QString> ChooseNormaliseFrequency(QWidget* parent,
                                                          const QString& suggested) = 0;
  // The chart picture's size (a PNG's only), style and title.
  virtual std::optional<ChartImageOptions> ChooseChartImage(QWidget* parent,
                                                            const ChartImageOptions& suggested,
                                                            ChartImageFormat format) = 0;
};

// The real boxes and dialogs.
class QtDialogs : public Dialogs {
 public:
  using Dialogs::Question;
  void Message(QWidget* parent, const QString& text) override;
  bool Question(QWidget* parent, const QString& caption, const QString& text,
                DefaultAnswer byDefault) override;
  void Error(QWidget* parent, const QString& text) override;
  std::optional<QString> ChooseFile(QWidget* parent, const FileDialogSettings& settings,
                                    const QString& initialName) override;
  std::optional<DeriveChoice> ChooseDerive(QWidget* parent, const DeriveChoice& suggested) override;
  std::optional<int> ChooseSmoothing(QWidget* parent, int suggested) override;
  std::optional<QString> ChooseNormaliseFrequency(QWidget* parent,
                                                  const QString& suggested) override;
  std::optional<ChartImageOptions> ChooseChartImage(QWidget* parent,
                                                    const ChartImageOptions& suggested,
                                                    ChartImageFormat format) override;
};

// "desc|pattern|desc|pattern" as Qt name filters ("desc (*.MCM *.mcm)"), so
// patterns match in either letter case.
QStringList NameFilters(const std::string& filter);

}  // namespace trimscribe
