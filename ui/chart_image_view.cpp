// Painting, scrolling and mouse and key handling of the digitizer's image
// pane.
#include "ui/chart_image_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace trimscribe {

namespace {

// Zoom is screen pixels per image pixel; fitting, wheel and keys are all held to this range.
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 32;
constexpr double kZoomStep = 1.25;
// A press that moves further than this before release scrolls instead of
// clicking.
constexpr double kClickSlack = 4;
// How near a press must be to pick a trace point or a reference cross, in screen pixels, so the
// reach feels the same at any zoom.
constexpr double kHandleReach = 6;
constexpr double kCrossReach = 9;
constexpr int kMagnifierSize = 160;
constexpr double kMagnification = 6;
// How far the magnifier keeps from the pointer, in screen pixels.
constexpr double kMagnifierGap = 28;

const QColor kReferenceColor(230, 0, 120);
const QColor kTraceColor(0, 200, 90);
const QColor kGridColor(0, 150, 255);

}  // namespace

ChartImageView::ChartImageView(const QImage& image, Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      image_(image),
      callbacks_(std::move(callbacks)),
      horizontal_(new QScrollBar(Qt::Horizontal, this)),
      vertical_(new QScrollBar(Qt::Vertical, this)) {
  setObjectName("imageView");
  horizontal_->setObjectName("imageHorizontalBar");
  vertical_->setObjectName("imageVerticalBar");
  // Without tracking, moves would arrive only while a button is held, and the magnifier and the
  // pointer readout would not follow a free pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(240, 180);
  setCursor(Qt::CrossCursor);
  for (QScrollBar* bar : {horizontal_, vertical_}) {
    bar->setCursor(Qt::ArrowCursor);
    // The bars take no focus, so the arrow and zoom keys keep reaching the pane after a bar is
    // used.
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      // UpdateBars sets this flag while it writes to the bars. Without it those writes would come
      // back here, clear fitted_ and replace the exact offset with a rounded one.
      if (settingBars_)
        return;
      fitted_ = false;
      // A bar's value is the offset with its sign turned: value 150 puts the image's left edge at
      // -150. A disabled bar has nothing to scroll, so its axis keeps the offset it has.
      SetOffset(QPointF(horizontal_->isEnabled() ? -horizontal_->value() : offset_.x(),
                        vertical_->isEnabled() ? -vertical_->value() : offset_.y()));
    });
  }
}

void ChartImageView::ImageChanged() {
  // Set before the call because FitToWindow returns early on a null image; the next resize then
  // still fits whatever image is there.
  fitted_ = true;
  FitToWindow();
}

void ChartImageView::SetReferences(std::vector<PixelPoint> references) {
  references_ = std::move(references);
  // The selection is kept by index, so it stays on the same position in the new list and is
  // dropped only when the list has become too short.
  if (selectedReference_ && *selectedReference_ >= references_.size())
    selectedReference_.reset();
  update();
}

// At most one thing is selected for the keys: picking a cross drops the selected trace point, and
// SelectTracePoint does the reverse. Passing no index clears this selection and leaves the other
// alone.
void ChartImageView::SelectReference(std::optional<std::size_t> index) {
  selectedReference_ = index;
  if (index)
    selected_.reset();
  update();
}

void ChartImageView::SelectTracePoint(std::optional<std::size_t> index) {
  selected_ = index;
  if (index)
    selectedReference_.reset();
  update();
}

void ChartImageView::SetLabels(std::vector<ReadLabel> labels) {
  labels_ = std::move(labels);
  update();
}

void ChartImageView::SetAxisMarks(std::vector<AxisMark> marks) {
  axisMarks_ = std::move(marks);
  update();
}

void ChartImageView::SetTrace(const std::vector<PixelPoint>* trace) {
  // Only the pointer is kept, so the vector must outlive its use here; pass null or another trace
  // before it goes away. Painting and hit tests read it afresh each time.
  trace_ = trace;
  if (selected_ && (trace_ == nullptr || *selected_ >= trace_->size()))
    selected_.reset();
  // A drag holds an index into the old trace, which may name another point in the new one.
  dragging_.reset();
  update();
}

void ChartImageView::SetTraceStale(bool stale) {
  traceStale_ = stale;
  update();
}

void ChartImageView::SetOtherCurves(std::vector<OtherCurve> curves) {
  others_ = std::move(curves);
  update();
}

void ChartImageView::SetGrid(std::vector<GridLine> lines) {
  grid_ = std::move(lines);
  update();
}

void ChartImageView::SetPanel(std::optional<QRectF> panel) {
  panel_ = panel;
  update();
}

void ChartImageView::SetPanelMode(bool on) {
  panelMode_ = on;
  // The mode is read when a button is pressed, so switching it does not change a gesture already
  // under way.
  setCursor(on ? Qt::SizeFDiagCursor : Qt::CrossCursor);
}

// The part of the pane left for the image. Room for both bars is set aside even when they are
// disabled, so the size does not depend on the zoom, and it is at least 1 by 1 in a tiny widget.
QRect ChartImageView::Viewport() const {
  return QRect(0, 0, std::max(1, width() - vertical_->sizeHint().width()),
               std::max(1, height() - horizontal_->sizeHint().height()));
}

// Whole image coordinates name pixel centres, hence the half pixel. With the offset at 10 and zoom
// 2, pixel 3 lands at 10 + 3.5 * 2 = 17, and ImagePoint turns 17 back into 3. The two must change
// together.
QPointF ChartImageView::WidgetPoint(PixelPoint pixel) const {
  return offset_ + QPointF(pixel.X + 0.5, pixel.Y + 0.5) * zoom_;
}

PixelPoint ChartImageView::ImagePoint(QPointF widget) const {
  const QPointF point = (widget - offset_) / zoom_;
  return {point.x() - 0.5, point.y() - 0.5};
}

void ChartImageView::FitToWindow() {
  if (image_.isNull())
    return;
  const QRect port = Viewport();
  // The tighter direction decides. A 1000 by 500 image in a 600 by 400 viewport gives the smaller
  // of 0.6 and 0.8, so 0.6, and SetOffset then centres its 300 rows with 50 above and below.
  zoom_ = std::clamp(std::min(static_cast<double>(port.width()) / image_.width(),
                              static_cast<double>(port.height()) / image_.height()),
                     kMinZoom, kMaxZoom);
  fitted_ = true;
  SetOffset(QPointF(0, 0));
  if (callbacks_.ZoomChanged)
    callbacks_.ZoomChanged(zoom_);
}

// Zooms about the anchor, a point in widget coordinates: the image spot under it is worked out at
// the old zoom and put back under it at the new one. With offset 0, zoom 1, anchor 100 and factor
// 1.25 the offset becomes 100 - 125 = -25. SetOffset may still shift the result to keep the image
// in bounds.
void ChartImageView::ZoomAt(QPointF anchor, double factor) {
  if (image_.isNull())
    return;
  const double zoom = std::clamp(zoom_ * factor, kMinZoom, kMaxZoom);
  const QPointF under = (anchor - offset_) / zoom_;
  zoom_ = zoom;
  fitted_ = false;
  SetOffset(anchor - under * zoom_);
  if (callbacks_.ZoomChanged)
    callbacks_.ZoomChanged(zoom_);
}

// Changes of offset go through here, so that the limits, the bars and the repaint stay in step.
// The zoom must be set first, because the limits depend on the image's size on screen.
void ChartImageView::SetOffset(QPointF offset) {
  // An image smaller than the pane sits in its middle; a larger one cannot
  // be scrolled past its edges.
  const QRect port = Viewport();
  const auto clamp = [](double wanted, double content, double room) {
    if (content <= room)
      return (room - content) / 2;
    // For 1000 pixels of content in 600 of room the offset runs from -400, showing the far edge,
    // to 0, showing the near one.
    return std::clamp(wanted, room - content, 0.0);
  };
  offset_ = QPointF(clamp(offset.x(), image_.width() * zoom_, port.width()),
                    clamp(offset.y(), image_.height() * zoom_, port.height()));
  UpdateBars();
  update();
}

void ChartImageView::UpdateBars() {
  const QRect port = Viewport();
  settingBars_ = true;
  const auto set = [](QScrollBar* bar, double content, int room, double offset) {
    // Rounded up so that the last part of a pixel can be reached: 1000.3 in 600 gives a range of
    // 401, and SetOffset limits that to -400.3.
    const int range = static_cast<int>(std::ceil(content - room));
    bar->setEnabled(range > 0);
    bar->setRange(0, std::max(0, range));
    bar->setPageStep(room);
    bar->setSingleStep(std::max(1, room / 20));
    bar->setValue(static_cast<int>(std::lround(-offset)));
  };
  set(horizontal_, image_.width() * zoom_, port.width(), offset_.x());
  set(vertical_, image_.height() * zoom_, port.height(), offset_.y());
  settingBars_ = false;
}

void ChartImageView::resizeEvent(QResizeEvent*) {
  const int across = vertical_->sizeHint().width();
  const int down = horizontal_->sizeHint().height();
  horizontal_->setGeometry(0, height() - down, std::max(0, width() - across), down);
  vertical_->setGeometry(width() - across, 0, across, std::max(0, height() - down));
  // A fitted image is fitted again to the new size. After a zoom or scroll by the user the zoom
  // stays, and the same offset is passed again to bring it within the new limits and refresh the
  // bars.
  if (fitted_)
    FitToWindow();
  else
    SetOffset(offset_);
}

// Paints back to front: image, grid, other curves, trace, labels, axis marks, panel, crosses and
// last the magnifier. Later marks cover earlier ones, so the order is part of the look.
void ChartImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect port = Viewport();
  painter.setClipRect(port);
  painter.fillRect(port, QColor(90, 90, 90));
  if (image_.isNull())
    return;
  painter.save();
  painter.translate(offset_);
  painter.scale(zoom_, zoom_);
  // Smoothing is for a shrunken image; enlarged pixels stay sharp squares that can be aimed at.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1);
  painter.drawImage(QPointF(0, 0), image_);
  // The scaling ends here. Everything below is placed through WidgetPoint, so lines, handles and
  // text keep their size on screen at any zoom.
  painter.restore();

  painter.setRenderHint(QPainter::Antialiasing);
  if (!grid_.empty()) {
    // Over the image only, labels inside its edge.
    const QRectF shown =
        QRectF(offset_, QSizeF(image_.width(), image_.height()) * zoom_) & QRectF(port);
    painter.save();
    painter.setClipRect(shown);
    QFont small = painter.font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    painter.setFont(small);
    const QFontMetricsF metrics(small);
    for (const GridLine& line : grid_) {
      const QPointF from = WidgetPoint({line.From.x(), line.From.y()});
      const QPointF to = WidgetPoint({line.To.x(), line.To.y()});
      painter.setPen(
          QPen(kGridColor, line.Major ? 1.5 : 1, line.Major ? Qt::SolidLine : Qt::DotLine));
      painter.drawLine(from, to);
      if (line.Label.isEmpty())
        continue;
      // Where the line enters the image from its far end (top, right),
      // away from where charts print their own labels.
      QLineF along(to, from);
      QPointF at = from;
      for (int i = 0; i <= 200; ++i) {
        const QPointF point = along.pointAt(i / 200.0);
        if (shown.adjusted(2, 2, -2, -2).contains(point)) {
          at = point;
          break;
        }
      }
      QRectF tag = metrics.boundingRect(line.Label).adjusted(-2, 0, 2, 0);
      // The tag normally sits above and to the right of that point. It goes below when it would
      // cross the top edge and to the left when it would cross the right one.
      tag.moveTopLeft(at + QPointF(3, -tag.height() - 2));
      if (tag.top() < shown.top())
        tag.moveTop(at.y() + 2);
      if (tag.right() > shown.right())
        tag.moveRight(at.x() - 3);
      painter.fillRect(tag, QColor(255, 255, 255, 210));
      painter.drawText(tag, Qt::AlignCenter, line.Label);
    }
    painter.restore();
  }
  for (const OtherCurve& curve : others_) {
    QPolygonF line;
    for (const QPointF& point : curve.Pixels)
      line << WidgetPoint({point.x(), point.y()});
    painter.setPen(QPen(curve.Color, 1, Qt::DashLine));
    painter.drawPolyline(line);
  }
  if (trace_ != nullptr && !trace_->empty()) {
    QPolygonF line;
    for (const PixelPoint& point : *trace_)
      line << WidgetPoint(point);
    painter.setPen(QPen(traceStale_ ? QColor(150, 150, 150) : kTraceColor, traceStale_ ? 1.5 : 1,
                        traceStale_ ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    // Hollow handles where they do not crowd each other, so the curve under
    // them stays visible.
    painter.setPen(QPen(traceStale_ ? QColor(150, 150, 150) : kTraceColor, 1));
    // Starts far away so that the first point gets a handle. Distance is measured from the last
    // handle drawn, not the previous point: with points 5 pixels apart, handles appear on points
    // 0, 3 and 6. The selected point is drawn regardless.
    QPointF lastHandle(-1e9, -1e9);
    for (std::size_t i = 0; i < trace_->size(); ++i) {
      const QPointF at = line[static_cast<qsizetype>(i)];
      const bool selected = selected_ && *selected_ == i;
      if (!selected && QLineF(at, lastHandle).length() < 12)
        continue;
      lastHandle = at;
      const double half = selected ? 4.5 : 3;
      painter.setBrush(selected ? QBrush(Qt::yellow) : QBrush(Qt::NoBrush));
      painter.drawRect(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half));
    }
  }
  painter.setBrush(Qt::NoBrush);
  for (const ReadLabel& label : labels_) {
    // Green where the label agrees with the axes, orange where it was
    // outvoted or is no number. The text read goes beside the box, off the
    // chart's own print.
    const QColor color = label.Used ? QColor(0, 150, 60) : QColor(230, 120, 0);
    QPolygonF box;
    for (const PixelPoint& corner : label.Corners)
      box << WidgetPoint(corner);
    painter.setPen(QPen(color, 1.5));
    painter.drawPolygon(box);
    const QRectF around = box.boundingRect();
    const QString text = label.Text.isEmpty() ? QString("?") : label.Text;
    // This rectangle is relative to the text's baseline, so its top is negative. Subtracting it
    // below turns a wanted edge into a baseline: with the box ending at 100 and a top of -12, the
    // baseline is 115 and the white patch starts at 103.
    const QRectF size = painter.fontMetrics().boundingRect(text).adjusted(-3, -1, 3, 1);
    // Below a label under the plot, above one beside it: in the gap to the
    // next label, clear of the chart's own print and of the image's edge.
    const QPointF at(
        around.center().x() - size.width() / 2,
        label.Frequency ? around.bottom() + 3 - size.top() : around.top() - 3 - size.bottom());
    painter.fillRect(size.translated(at), QColor(255, 255, 255, 230));
    painter.drawText(at, text);
  }
  for (const AxisMark& mark : axisMarks_) {
    // A small diamond on the frame where each line meets it.
    const QPointF at = WidgetPoint(mark.At);
    const QColor color = mark.OnPattern ? QColor(0, 150, 60) : QColor(230, 120, 0);
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(mark.OnPattern ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawPolygon(QPolygonF(
        {at + QPointF(0, -4), at + QPointF(4, 0), at + QPointF(0, 4), at + QPointF(-4, 0)}));
  }
  painter.setBrush(Qt::NoBrush);
  if (panel_) {
    // The panel is held in edge coordinates, where 0 is the image's left edge and its width the
    // right one. Taking off half a pixel cancels the half that WidgetPoint adds.
    const QRectF shown(WidgetPoint({panel_->left() - 0.5, panel_->top() - 0.5}),
                       WidgetPoint({panel_->right() - 0.5, panel_->bottom() - 0.5}));
    painter.setPen(QPen(QColor(255, 140, 0), 2, Qt::DashLine));
    painter.drawRect(shown.normalized());
  }
  // The rectangle being drawn is still in widget coordinates; it becomes an image area only on
  // release.
  if (drawingPanel_ && pressedAt_ && pointer_) {
    painter.setPen(QPen(QColor(255, 140, 0), 1.5, Qt::DashLine));
    painter.drawRect(QRectF(*pressedAt_, *pointer_).normalized());
  }
  for (std::size_t i = 0; i < references_.size(); ++i) {
    const bool selected = selectedReference_ && *selectedReference_ == i;
    painter.setPen(QPen(selected ? QColor(255, 200, 0) : kReferenceColor, selected ? 3 : 2));
    const QPointF at = WidgetPoint(references_[i]);
    // The four arms stop 3 pixels short of the middle, leaving the pixel being marked visible.
    painter.drawLine(at + QPointF(-9, 0), at + QPointF(-3, 0));
    painter.drawLine(at + QPointF(3, 0), at + QPointF(9, 0));
    painter.drawLine(at + QPointF(0, -9), at + QPointF(0, -3));
    painter.drawLine(at + QPointF(0, 3), at + QPointF(0, 9));
    painter.setPen(QPen(kReferenceColor, 2));
    painter.drawText(at + QPointF(8, -8), QString::number(i + 1));
  }
  if (MagnifierBox())
    DrawMagnifier(painter);
}

// Where the magnifier goes, or nothing when it should not show: no pointer, a pan or panel being
// drawn, no image, or a pointer outside the viewport or image.
std::optional<QRectF> ChartImageView::MagnifierBox() const {
  if (!pointer_ || panning_ || drawingPanel_ || image_.isNull() ||
      !Viewport().contains(pointer_->toPoint()))
    return std::nullopt;
  const PixelPoint centre = ImagePoint(*pointer_);
  // Pixel 0 spans -0.5 to 0.5 in these coordinates, so the limits are the image's outer edges.
  if (centre.X < -0.5 || centre.Y < -0.5 || centre.X > image_.width() - 0.5 ||
      centre.Y > image_.height() - 0.5) {
    return std::nullopt;
  }
  // Beside the pointer, towards the middle of the pane: clear of the
  // pointer's own quarter, and off the corners where reference points go.
  const QRect port = Viewport();
  const bool right = pointer_->x() < port.width() / 2.0;
  const bool below = pointer_->y() < port.height() / 2.0;
  // In a viewport 600 wide, a pointer at 100 puts the box at 128 and a pointer at 500 puts it at
  // 500 - 28 - 160 = 312.
  double left =
      right ? pointer_->x() + kMagnifierGap : pointer_->x() - kMagnifierGap - kMagnifierSize;
  double top =
      below ? pointer_->y() + kMagnifierGap : pointer_->y() - kMagnifierGap - kMagnifierSize;
  // The inner maximum keeps the upper limit from falling below the lower one in a small pane,
  // which std::clamp does not allow.
  left = std::clamp(left, 2.0, std::max(2.0, port.width() - kMagnifierSize - 2.0));
  top = std::clamp(top, 2.0, std::max(2.0, port.height() - kMagnifierSize - 2.0));
  return QRectF(left, top, kMagnifierSize, kMagnifierSize);
}

// Call only when MagnifierBox returns a box, as paintEvent does; the box and the pointer are used
// here without another check.
void ChartImageView::DrawMagnifier(QPainter& painter) const {
  const QRectF box = *MagnifierBox();
  const PixelPoint centre = ImagePoint(*pointer_);
  // Half the width of the image area shown: 160 / 6 / 2 is about 13.3 image pixels. The
  // enlargement is relative to the image, so it does not change with the pane's zoom.
  const double reach = kMagnifierSize / kMagnification / 2;
  const QRectF source(centre.X + 0.5 - reach, centre.Y + 0.5 - reach, 2 * reach, 2 * reach);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // White shows where the area taken runs past the image's edge.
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
  const double notches = event->angleDelta().y() / 120.0;
  if (event->modifiers() & Qt::ControlModifier) {
    // Part notches from a fine wheel add up: two halves multiply to one step of 1.25. A purely
    // sideways turn is left out, as it would only end the fitted state.
    if (notches != 0)
      ZoomAt(event->position(), std::pow(kZoomStep, notches));
  } else {
    // Plain wheel scrolls down, Shift+wheel (and a sideways wheel) across.
    QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ShiftModifier)
      delta = QPoint(delta.y(), 0);
    fitted_ = false;
    // One notch, 120 units, moves the image by 60 screen pixels.
    SetOffset(offset_ + QPointF(delta) / 120.0 * 60);
  }
  event->accept();
}

std::optional<std::size_t> ChartImageView::TracePointAt(QPointF widget) const {
  if (trace_ == nullptr)
    return std::nullopt;
  std::optional<std::size_t> nearest;
  double best = kHandleReach;
  for (std::size_t i = 0; i < trace_->size(); ++i) {
    const double distance = QLineF(WidgetPoint((*trace_)[i]), widget).length();
    // Allowing equality lets a point exactly at the limit count, and among equally near points the
    // later one wins.
    if (distance <= best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

std::optional<std::size_t> ChartImageView::ReferenceAt(QPointF widget) const {
  std::optional<std::size_t> nearest;
  double best = kCrossReach;
  for (std::size_t i = 0; i < references_.size(); ++i) {
    const double distance = QLineF(WidgetPoint(references_[i]), widget).length();
    // On a tie the later cross wins, which is also the one painted on top.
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
    // A right press deletes at once and starts no gesture, so its release finds no pressed
    // position and does nothing.
    if (const auto index = TracePointAt(at); index && callbacks_.Deleted)
      callbacks_.Deleted(*index);
    return;
  }
  if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)
    return;
  pressedAt_ = at;
  pressedOffset_ = offset_;
  panning_ = event->button() == Qt::MiddleButton;
  drawingPanel_ = panelMode_ && event->button() == Qt::LeftButton;
  dragging_.reset();
  draggingReference_.reset();
  // With Ctrl or Shift held nothing is picked up, so the press can end as a click that passes the
  // modifiers on, even over a cross or a trace point.
  if (event->button() == Qt::LeftButton && !drawingPanel_ &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
    // A cross is picked before a trace point under it.
    if (const auto cross = ReferenceAt(at)) {
      draggingReference_ = cross;
      SelectReference(cross);
      if (callbacks_.ReferenceSelected)
        callbacks_.ReferenceSelected(*cross);
    } else {
      dragging_ = TracePointAt(at);
      // A press on neither clears the trace selection but leaves a selected cross as it is.
      SelectTracePoint(dragging_);
    }
    update();
  }
}

void ChartImageView::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position();
  if (callbacks_.Pointer)
    callbacks_.Pointer(ImagePoint(event->position()));
  if (pressedAt_) {
    const QPointF moved = event->position() - *pressedAt_;
    const bool far = std::hypot(moved.x(), moved.y()) > kClickSlack;
    if (drawingPanel_) {
      // Drawn as it goes; handed over on release.
    } else if (draggingReference_) {
      // A cross waits until the pointer has left the click slack, so selecting it does not shift
      // it. A trace point, below, follows from the first move.
      if (far && callbacks_.ReferenceMoved)
        callbacks_.ReferenceMoved(*draggingReference_, ImagePoint(event->position()));
    } else if (dragging_) {
      if (callbacks_.Moved)
        callbacks_.Moved(*dragging_, ImagePoint(event->position()));
    } else if (panning_ || far) {
      // Once set this holds until release, so dragging back to the start does not turn a scroll
      // into a click. The offset is taken from the one at the press, so limits met on the way do
      // not add up.
      panning_ = true;
      fitted_ = false;
      SetOffset(pressedOffset_ + moved);
    }
  }
  update();
}

void ChartImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressedAt_)
    return;
  const QPointF moved = event->position() - *pressedAt_;
  const bool far = std::hypot(moved.x(), moved.y()) > kClickSlack;
  const bool edited = (draggingReference_ && far) || dragging_;
  const bool click = !panning_ && !drawingPanel_ && !dragging_ && !draggingReference_ &&
                     event->button() == Qt::LeftButton;
  const bool panel = drawingPanel_ && far;
  const QPointF from = *pressedAt_;
  // The gesture is cleared before the callbacks run, so one that calls back into this view finds
  // it over. The values they need were copied above.
  pressedAt_.reset();
  panning_ = false;
  drawingPanel_ = false;
  dragging_.reset();
  draggingReference_.reset();
  if (edited && callbacks_.EditFinished)
    callbacks_.EditFinished();
  if (panel && callbacks_.PanelDrawn) {
    const PixelPoint a = ImagePoint(from);
    const PixelPoint b = ImagePoint(event->position());
    // Half a pixel turns centre coordinates into edge coordinates, matching how paintEvent shows
    // the panel. The area is cut to the image, so a rectangle drawn wholly beside it arrives
    // empty.
    const QRectF area = QRectF(QPointF(a.X + 0.5, a.Y + 0.5), QPointF(b.X + 0.5, b.Y + 0.5))
                            .normalized()
                            .intersected(QRectF(0, 0, image_.width(), image_.height()));
    callbacks_.PanelDrawn(area);
  }
  if (click && callbacks_.Clicked)
    callbacks_.Clicked(ImagePoint(event->position()), event->modifiers());
  update();
}

// Dropping the pointer also removes the magnifier; the next mouse move brings both back.
void ChartImageView::HidePointer() {
  pointer_.reset();
  if (callbacks_.Pointer)
    callbacks_.Pointer(std::nullopt);
  update();
}

void ChartImageView::leaveEvent(QEvent*) {
  HidePointer();
}

void ChartImageView::focusOutEvent(QFocusEvent* event) {
  // A dialog opened over the pane takes the pointer without a leave.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
    HidePointer();
  QWidget::focusOutEvent(event);
}

// Moves the selected cross, or else the selected trace point, by image pixels. The view does not
// alter the position itself but reports it as a drag would, and each key press ends as an edit of
// its own.
void ChartImageView::Nudge(double dx, double dy) {
  if (selectedReference_ && *selectedReference_ < references_.size()) {
    const PixelPoint at = references_[*selectedReference_];
    if (callbacks_.ReferenceMoved)
      callbacks_.ReferenceMoved(*selectedReference_, {at.X + dx, at.Y + dy});
  } else if (selected_ && trace_ != nullptr && *selected_ < trace_->size()) {
    const PixelPoint at = (*trace_)[*selected_];
    if (callbacks_.Moved)
      callbacks_.Moved(*selected_, {at.X + dx, at.Y + dy});
  } else {
    return;
  }
  if (callbacks_.EditFinished)
    callbacks_.EditFinished();
  update();
}

void ChartImageView::keyPressEvent(QKeyEvent* event) {
  const double step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
  const QPointF middle = QRectF(Viewport()).center();
  switch (event->key()) {
    case Qt::Key_Left:
      return Nudge(-step, 0);
    case Qt::Key_Right:
      return Nudge(step, 0);
    case Qt::Key_Up:
      return Nudge(0, -step);
    case Qt::Key_Down:
      return Nudge(0, step);
    case Qt::Key_Plus:
    // On many keyboards plus needs Shift, so the unshifted equals key zooms in too.
    case Qt::Key_Equal:
      return ZoomAt(middle, kZoomStep);
    case Qt::Key_Minus:
      return ZoomAt(middle, 1 / kZoomStep);
    case Qt::Key_0:
      return FitToWindow();
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (selectedReference_ && callbacks_.ReferenceDeleted) {
        // The index is copied and the selection cleared first, because the callback may change the
        // list, after which the old index could name a neighbour. A selection the callback makes
        // itself is then kept.
        const std::size_t index = *selectedReference_;
        selectedReference_.reset();
        callbacks_.ReferenceDeleted(index);
        return;
      }
      if (selected_ && callbacks_.Deleted) {
        const std::size_t index = *selected_;
        selected_.reset();
        callbacks_.Deleted(index);
        return;
      }
      break;
    default:
      break;
  }
  // Keys not used here, and Delete with nothing selected, go to the base class, which lets the
  // parent have them.
  QWidget::keyPressEvent(event);
}

}  // namespace trimscribe
