#include "ui/chart_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "ui/guard.h"

namespace trimscribe {

ChartView::ChartView(Render render, QWidget* parent) : QWidget(parent), render_(std::move(render)) {
  // The back buffer covers every pixel: nothing to erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartView::FitBackBuffer() {
  // On a high-density screen the buffer has the screen's pixels, so the
  // chart is drawn at that resolution rather than enlarged.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  if (BackBuffer.size() == pixels && BackBuffer.devicePixelRatio() == ratio)
    return;
  BackBuffer = QImage(pixels, QImage::Format_RGB32);
  // 96 pixels per inch, so an 8-point label is 11 pixels high.
  BackBuffer.setDotsPerMeterX(3780);
  BackBuffer.setDotsPerMeterY(3780);
  BackBuffer.fill(Qt::black);
  BackBuffer.setDevicePixelRatio(ratio);
}

void ChartView::Draw() {
  FitBackBuffer();
  render_(BackBuffer);
}

void ChartView::Redraw() {
  Draw();
  fresh_ = true;
  repaint();
  fresh_ = false;
}

void ChartView::paintEvent(QPaintEvent*) {
  if (!fresh_) {
    if (const auto error = Guarded([this] { Draw(); }))
      emit paintFailed(*error);
  }
  QPainter painter(this);
  painter.drawImage(0, 0, BackBuffer);
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  emit pressed(static_cast<int>(event->position().x()));
}

void ChartView::resizeEvent(QResizeEvent*) {
  FitBackBuffer();
}

}  // namespace trimscribe
