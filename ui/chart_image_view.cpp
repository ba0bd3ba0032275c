// Painting and mouse handling of the digitizer's image pane.
#include "ui/chart_image_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace trimscribe {

namespace {

// Shows a chart image that can be zoomed and panned, with a trace, read labels and reference marks
// over it, and turns mouse and key input into callbacks. A zoom factor and an offset define the
// mapping between image and widget positions, which both painting and hit testing use. A press
// records where a gesture starts, moves turn it into a point drag or a pan, and the release
// reports a click only if it became neither. The view never edits the trace itself: it reports
// moves and deletions by index and leaves the change to the owner.
constexpr double kMinZoom = 0.02;
constexpr double kMaxZoom = 32;
// A press that moves further than this before release pans instead of
// clicking.
constexpr double kClickSlack = 4;
// In widget pixels, so a point is equally easy to grab at every zoom.
constexpr double kHandleReach = 6;
constexpr int kMagnifierSize = 160;
constexpr double kMagnification = 6;

const QColor kReferenceColor(230, 0, 120);
const QColor kTraceColor(0, 200, 90);

}  // namespace

// The image is kept by reference, so the caller's image must outlive the view. Any of the
// callbacks may be left empty; each is tested before it is called.
ChartImageView::ChartImageView(const QImage& image, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), image_(image), callbacks_(std::move(callbacks)) {
  setObjectName("imageView");
  // Delivers moves with no button held, which the magnifier needs to follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 240);
  setCursor(Qt::CrossCursor);
}

void ChartImageView::SetReferences(std::vector<PixelPoint> references) {
  references_ = std::move(references);
  update();
}

void ChartImageView::SetLabels(std::vector<ReadLabel> labels) {
  labels_ = std::move(labels);
  update();
}

// Keeps only the pointer, so the vector must stay alive until it is replaced; null means no trace.
// Selection and drag are indexes into the old trace and are dropped, so a call from inside Moved
// ends the drag in progress.
void ChartImageView::SetTrace(const std::vector<PixelPoint>* trace) {
  trace_ = trace;
  selected_.reset();
  dragging_.reset();
  update();
}

// The half pixel leads to the pixel's centre: with zoom 4 and no offset, pixel 10 maps to 10.5 * 4
// = 42, and ImagePoint maps 42 back to 10.
QPointF ChartImageView::WidgetPoint(PixelPoint pixel) const {
  return offset_ + QPointF(pixel.X + 0.5, pixel.Y + 0.5) * zoom_;
}

// The result is neither rounded nor limited to the image, so it can be fractional, negative or
// past the far edge.
PixelPoint ChartImageView::ImagePoint(QPointF widget) const {
  const QPointF point = (widget - offset_) / zoom_;
  return {point.x() - 0.5, point.y() - 0.5};
}

void ChartImageView::FitToWindow() {
  if (image_.isNull() || width() <= 0 || height() <= 0)
    return;
  // The tighter side decides: an 800x600 image in a 400x400 pane gets zoom 0.5 and, centred, an
  // offset of (0, 50).
  zoom_ = std::clamp(std::min(static_cast<double>(width()) / image_.width(),
                              static_cast<double>(height()) / image_.height()),
                     kMinZoom, kMaxZoom);
  offset_ =
      QPointF((width() - image_.width() * zoom_) / 2, (height() - image_.height() * zoom_) / 2);
  fitted_ = true;
  update();
}

void ChartImageView::ZoomAt(QPointF anchor, double factor) {
  const double zoom = std::clamp(zoom_ * factor, kMinZoom, kMaxZoom);
  // Must use the old zoom, before it is replaced. With zoom 1, no offset, anchor 100 and factor 2,
  // the image point is 100 and the new offset 100 - 200 = -100, which puts that point back at 100.
  const QPointF under = (anchor - offset_) / zoom_;
  zoom_ = zoom;
  offset_ = anchor - under * zoom_;
  fitted_ = false;
  update();
}

void ChartImageView::resizeEvent(QResizeEvent*) {
  // The zoom starts at 1, so the first resize fits the image although fitted_ is still false.
  if (fitted_ || zoom_ == 1)
    FitToWindow();
}

// Later layers cover earlier ones: image, trace, labels, reference marks, magnifier. Only the
// image is drawn under the scaled painter; the rest is mapped point by point, so lines, handles
// and text keep their size at every zoom.
void ChartImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(90, 90, 90));
  painter.save();
  painter.translate(offset_);
  painter.scale(zoom_, zoom_);
  // Smooths only when shrinking; enlarged pixels keep hard edges so that single ones can be told
  // apart.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1);
  painter.drawImage(QPointF(0, 0), image_);
  painter.restore();

  painter.setRenderHint(QPainter::Antialiasing);
  if (trace_ != nullptr && !trace_->empty()) {
    QPolygonF line;
    for (const PixelPoint& point : *trace_)
      line << WidgetPoint(point);
    painter.setPen(QPen(kTraceColor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    // Hollow handles where they do not crowd each other, so the curve under
    // them stays visible.
    QPointF lastHandle(-1e9, -1e9);
    for (std::size_t i = 0; i < trace_->size(); ++i) {
      const QPointF at = line[static_cast<qsizetype>(i)];
      const bool selected = selected_ && *selected_ == i;
      // Spacing is measured from the last handle drawn, not the previous point: along a line at 0,
      // 5, 11 and 13, only 0 and 13 get one. The selected point is always drawn.
      if (!selected && QLineF(at, lastHandle).length() < 12)
        continue;
      lastHandle = at;
      const double half = selected ? 4.5 : 3;
      painter.setBrush(selected ? QBrush(Qt::yellow) : QBrush(Qt::NoBrush));
      painter.drawRect(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half));
    }
  }
  // The last handle may have left the yellow brush set, which would fill the label boxes.
  painter.setBrush(Qt::NoBrush);
  for (const ReadLabel& label : labels_) {
    // Green where the label agrees with the axes, orange where it was
    // outvoted or is no number.
    const QColor color = label.Used ? QColor(0, 150, 60) : QColor(230, 120, 0);
    QPolygonF box;
    for (const PixelPoint& corner : label.Corners)
      box << WidgetPoint(corner);
    painter.setPen(QPen(color, 1.5));
    painter.drawPolygon(box);
    const QRectF around = box.boundingRect();
    const QString text = label.Text.isEmpty() ? QString("?") : label.Text;
    const QRectF tag = painter.fontMetrics().boundingRect(text).adjusted(-3, -1, 3, 1);
    // The text rectangle is relative to the baseline, so subtracting its bottom puts the tag's
    // lower edge 3 pixels above the box.
    const QPointF at(around.left(), around.top() - 3 - tag.bottom());
    painter.fillRect(tag.translated(at), QColor(255, 255, 255, 220));
    painter.drawText(at, text);
  }
  painter.setPen(QPen(kReferenceColor, 2));
  for (std::size_t i = 0; i < references_.size(); ++i) {
    const QPointF at = WidgetPoint(references_[i]);
    // The four strokes stop 3 pixels short of the centre, leaving the marked pixel visible.
    painter.drawLine(at + QPointF(-9, 0), at + QPointF(-3, 0));
    painter.drawLine(at + QPointF(3, 0), at + QPointF(9, 0));
    painter.drawLine(at + QPointF(0, -9), at + QPointF(0, -3));
    painter.drawLine(at + QPointF(0, 3), at + QPointF(0, 9));
    painter.drawText(at + QPointF(8, -8), QString::number(i + 1));
  }
  if (pointer_ && !panning_)
    DrawMagnifier(painter);
}

// Needs pointer_ to be set; paintEvent checks that first.
void ChartImageView::DrawMagnifier(QPainter& painter) const {
  const PixelPoint centre = ImagePoint(*pointer_);
  // Pixel centres lie on whole numbers, so the image reaches from -0.5 to its width or height
  // minus 0.5.
  if (centre.X < -0.5 || centre.Y < -0.5 || centre.X > image_.width() - 0.5 ||
      centre.Y > image_.height() - 0.5) {
    return;
  }
  // In the corner away from the pointer.
  const bool right = pointer_->x() < width() / 2.0;
  const bool bottom = pointer_->y() < height() / 2.0;
  const QRectF box(right ? width() - kMagnifierSize - 8 : 8,
                   bottom ? height() - kMagnifierSize - 8 : 8, kMagnifierSize, kMagnifierSize);
  // Half the side of the image area shown: 160 / 6 / 2, about 13.3 image pixels each way.
  const double reach = kMagnifierSize / kMagnification / 2;
  // drawImage counts from pixel edges rather than centres, hence the added half.
  const QRectF source(centre.X + 0.5 - reach, centre.Y + 0.5 - reach, 2 * reach, 2 * reach);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Near the border the source area reaches past the image; the white shows there.
  painter.fillRect(box, Qt::white);
  painter.drawImage(box, image_, source);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(box);
  painter.setPen(QPen(kReferenceColor, 1));
  const QPointF middle = box.center();
  painter.drawLine(QPointF(box.left(), middle.y()), QPointF(middle.x() - 4, middle.y()));
  painter.drawLine(QPointF(middle.x() + 4, middle.y()), QPointF(box.right(), middle.y()));
  painter.drawLine(QPointF(middle.x(), box.top()), QPointF(middle.x(), middle.y() - 4));
  painter.drawLine(QPointF(middle.x(), middle.y() + 4), QPointF(middle.x(), box.bottom()));
  painter.restore();
}

void ChartImageView::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch is 120 units; finer devices send fractions, so 60 zooms by 1.25^0.5, about
  // 1.12. Negative values zoom out.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0)
    ZoomAt(event->position(), std::pow(1.25, notches));
  event->accept();
}

// Tests every point, including those whose handle was left out for crowding. A distance of exactly
// 6 still counts, and of equally near points the later one wins.
std::optional<std::size_t> ChartImageView::TracePointAt(QPointF widget) const {
  if (trace_ == nullptr)
    return std::nullopt;
  std::optional<std::size_t> nearest;
  double best = kHandleReach;
  for (std::size_t i = 0; i < trace_->size(); ++i) {
    const double distance = QLineF(WidgetPoint((*trace_)[i]), widget).length();
    if (distance <= best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

void ChartImageView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const QPointF at = event->position();
  if (event->button() == Qt::RightButton) {
    if (const auto index = TracePointAt(at); index && callbacks_.Deleted)
      callbacks_.Deleted(*index);
    return;
  }
  if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)
    return;
  // A pan is always computed from the position and offset at the press, so rounding does not build
  // up over many moves.
  pressedAt_ = at;
  pressedOffset_ = offset_;
  panning_ = event->button() == Qt::MiddleButton;
  dragging_.reset();
  // With Ctrl held no trace point is grabbed, so a Ctrl-click on the trace still reaches Clicked.
  // A plain press away from the trace clears the selection.
  if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier)) {
    dragging_ = TracePointAt(at);
    selected_ = dragging_;
    update();
  }
}

void ChartImageView::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position();
  if (pressedAt_) {
    const QPointF moved = event->position() - *pressedAt_;
    if (dragging_) {
      if (callbacks_.Moved)
        callbacks_.Moved(*dragging_, ImagePoint(event->position()));
    } else if (panning_ || std::hypot(moved.x(), moved.y()) > kClickSlack) {
      // Stays set until the release, so returning to the starting spot does not turn the pan back
      // into a click.
      panning_ = true;
      offset_ = pressedOffset_ + moved;
      fitted_ = false;
    }
  }
  update();
}

void ChartImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressedAt_)
    return;
  // Worked out before the gesture state is cleared below. Pressing a trace point only selects or
  // drags it and is never reported as a click.
  const bool click = !panning_ && !dragging_ && event->button() == Qt::LeftButton;
  pressedAt_.reset();
  panning_ = false;
  dragging_.reset();
  if (click && callbacks_.Clicked)
    callbacks_.Clicked(ImagePoint(event->position()), event->modifiers());
  update();
}

void ChartImageView::leaveEvent(QEvent*) {
  pointer_.reset();
  update();
}

void ChartImageView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && selected_ &&
      callbacks_.Deleted) {
    // Copied and cleared before the callback, because once the point is removed the same index
    // would name its neighbour or lie past the end.
    const std::size_t index = *selected_;
    selected_.reset();
    callbacks_.Deleted(index);
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace trimscribe
