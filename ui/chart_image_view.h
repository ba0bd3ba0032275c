// The image pane of the digitizer window: the chart image zoomed (wheel,
// fit) and panned (drag), the reference points and the trace drawn over it,
// and a magnifier at the pointer for placing clicks to the pixel.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "digitize/axis_calibration.h"

namespace trimscribe {

class ChartImageView : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(PixelPoint, Qt::KeyboardModifiers)> Clicked;
    std::function<void(std::size_t, PixelPoint)> Moved;
    std::function<void(std::size_t)> Deleted;
  };

  ChartImageView(const QImage& image, Callbacks callbacks, QWidget* parent = nullptr);

  void SetReferences(std::vector<PixelPoint> references);
  // Tick labels as they were read: a box around each (its four corners) and
  // the text read; the ones the axes were fitted to drawn apart from the rest.
  struct ReadLabel {
    PixelPoint Corners[4];
    QString Text;
    bool Used = false;
  };
  void SetLabels(std::vector<ReadLabel> labels);
  void SetTrace(const std::vector<PixelPoint>* trace);

  // Image pixel (centre at whole numbers) to widget position and back.
  QPointF WidgetPoint(PixelPoint pixel) const;
  PixelPoint ImagePoint(QPointF widget) const;
  double Zoom() const { return zoom_; }
  void FitToWindow();
  // Zooms by `factor` keeping the image point under `anchor` in place.
  void ZoomAt(QPointF anchor, double factor);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The trace point under a widget position, within a few screen pixels.
  std::optional<std::size_t> TracePointAt(QPointF widget) const;
  void DrawMagnifier(QPainter& painter) const;

  const QImage& image_;
  Callbacks callbacks_;
  std::vector<PixelPoint> references_;
  std::vector<ReadLabel> labels_;
  const std::vector<PixelPoint>* trace_ = nullptr;
  double zoom_ = 1;
  QPointF offset_;
  bool fitted_ = false;  // follow the window's size until the user zooms

  std::optional<QPointF> pointer_;
  std::optional<QPointF> pressedAt_;
  QPointF pressedOffset_;
  bool panning_ = false;
  std::optional<std::size_t> dragging_;
  std::optional<std::size_t> selected_;
};

}  // namespace trimscribe
