// The chart's paint box: it shows the back buffer and passes presses and size
// changes to the window.
#pragma once

#include <QWidget>

namespace trimscribe {

class TMain;

class ChartView : public QWidget {
  Q_OBJECT

 public:
  ChartView(TMain& owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TMain& owner_;
};

}  // namespace trimscribe
