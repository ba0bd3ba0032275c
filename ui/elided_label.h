// A label for a text that may be longer than its room, such as a file path in
// the status bar: it shows the text shortened in the middle, never asks for
// more width than it has; text() stays the whole text.
#pragma once

#include <QLabel>

namespace trimscribe {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  // What the label shows of its text.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace trimscribe
