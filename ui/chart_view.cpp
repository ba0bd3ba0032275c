#include "ui/chart_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/main_window.h"

namespace trimscribe {

ChartView::ChartView(TMain& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  // The back buffer covers every pixel: nothing to erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  owner_.AusgabePaint(painter);
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  // Any button, any modifier: only the column counts.
  owner_.AusgabeMouseDown(static_cast<int>(event->position().x()));
}

void ChartView::resizeEvent(QResizeEvent*) {
  owner_.FormResize();
}

}  // namespace trimscribe
