// The chart's paint box. It owns the chart's back buffer, keeps it at its own
// size and has it drawn by a render callback; presses and a drawing that
// failed inside a paint event go out as signals.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace trimscribe {

class ChartView : public QWidget {
  Q_OBJECT

 public:
  // Draws the whole chart into the back buffer it is given.
  using Render = std::function<void(QImage& buffer)>;

  ChartView(Render render, QWidget* parent);

  const QImage& backBuffer() const { return BackBuffer; }
  // Gives the back buffer the box's size in device pixels; a new buffer is
  // black until drawn.
  void FitBackBuffer();
  // Draws the chart now and shows it. A failure of the render callback goes
  // to the caller, and the box keeps showing what it showed.
  void Redraw();

 signals:
  // A press of any button with any modifier: only the column counts.
  void pressed(int x);
  // A paint event found the buffer stale and drawing it failed.
  void paintFailed(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Draw();

  Render render_;
  QImage BackBuffer;
  bool fresh_ = false;  // Redraw has just drawn: its paint only shows the buffer
};

}  // namespace trimscribe
