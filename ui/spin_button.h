// Two small arrow buttons stacked on each other that repeat while held: the
// first repeat after 400 ms, then one every 100 ms. They never take focus.
#pragma once

#include <QWidget>

class QToolButton;

namespace trimscribe {

class SpinButton : public QWidget {
  Q_OBJECT

 public:
  explicit SpinButton(QWidget* parent = nullptr);

  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 signals:
  void upClick();
  void downClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace trimscribe
