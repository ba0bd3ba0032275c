// The image pane of the digitizer window: the chart image zoomed (Ctrl+wheel,
// +/-/0, fit) and scrolled (scroll bars, wheel, drag), with the reference
// crosses, the traced curve and the other curves found, the fitted grid, the
// tick labels read and the panel drawn over it, and a magnifier beside the
// pointer for placing clicks to the pixel. Markers keep their screen size at
// any zoom.
#pragma once

#include <QImage>
#include <QPolygonF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "digitize/axis_calibration.h"

class QScrollBar;

namespace trimscribe {

class ChartImageView : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    // A click (press and release in place) on the image.
    std::function<void(PixelPoint, Qt::KeyboardModifiers)> Clicked;
    // A trace point dragged or nudged, and taken out (right click, Delete).
    std::function<void(std::size_t, PixelPoint)> Moved;
    std::function<void(std::size_t)> Deleted;
    // The same for a reference cross, and one picked.
    std::function<void(std::size_t, PixelPoint)> ReferenceMoved;
    std::function<void(std::size_t)> ReferenceDeleted;
    std::function<void(std::size_t)> ReferenceSelected;
    // A drag or a nudge is over: the window records it as one step.
    std::function<void()> EditFinished;
    // The image pixel under the pointer, or nothing once it has left.
    std::function<void(std::optional<PixelPoint>)> Pointer;
    // The zoom changed (1 is one image pixel per screen pixel).
    std::function<void(double)> ZoomChanged;
    // A panel rectangle was dragged out, in image pixels.
    std::function<void(QRectF)> PanelDrawn;
  };

  ChartImageView(const QImage& image, Callbacks callbacks, QWidget* parent = nullptr);
  // Calls nothing from now on: the window that owns the callbacks is going
  // (its children still get focus and leave events as it is taken down).
  void Detach() { callbacks_ = {}; }

  // The image the view was made with has been replaced (loaded): fit it.
  void ImageChanged();

  void SetReferences(std::vector<PixelPoint> references);
  void SelectReference(std::optional<std::size_t> index);
  std::optional<std::size_t> selectedReference() const { return selectedReference_; }
  std::optional<std::size_t> selectedTracePoint() const { return selected_; }
  void SelectTracePoint(std::optional<std::size_t> index);
  // Tick labels as they were read: a box around each (its four corners) and
  // the text read beside it; the ones the axes were fitted to drawn apart
  // from the rest.
  struct ReadLabel {
    PixelPoint Corners[4];
    QString Text;
    bool Used = false;
    bool Frequency = true;  // below the plot: its text beneath, else above it
  };
  void SetLabels(std::vector<ReadLabel> labels);
  // Where the grid lines or ticks meet the frame, as the axes finder used
  // them: marked apart where the matched pattern (a log decade's lines, an
  // even spacing) explains the line and where it does not.
  struct AxisMark {
    PixelPoint At;
    bool OnPattern = false;
  };
  void SetAxisMarks(std::vector<AxisMark> marks);
  void SetTrace(const std::vector<PixelPoint>* trace);
  // The trace drawn dashed: made from reference points since changed.
  void SetTraceStale(bool stale);
  // Other curves found on the chart, drawn thin in their colour.
  struct OtherCurve {
    QPolygonF Pixels;
    QColor Color;
  };
  void SetOtherCurves(std::vector<OtherCurve> curves);
  // The frequency and level grid the calibration makes, in image pixels.
  struct GridLine {
    QPointF From;
    QPointF To;
    bool Major = false;
    QString Label;  // written near To
  };
  void SetGrid(std::vector<GridLine> lines);
  // The panel every step is limited to; nothing for the whole image.
  void SetPanel(std::optional<QRectF> panel);
  // While on, a drag over the image draws the panel instead of scrolling.
  void SetPanelMode(bool on);
  bool panelMode() const { return panelMode_; }

  // Image pixel (centre at whole numbers) to widget position and back.
  QPointF WidgetPoint(PixelPoint pixel) const;
  PixelPoint ImagePoint(QPointF widget) const;
  double Zoom() const { return zoom_; }
  void FitToWindow();
  // Zooms by `factor` keeping the image point under `anchor` in place.
  void ZoomAt(QPointF anchor, double factor);
  // The part of the widget the image is shown in (inside the scroll bars).
  QRect Viewport() const;
  QScrollBar* horizontalBar() const { return horizontal_; }
  QScrollBar* verticalBar() const { return vertical_; }
  // Where the magnifier is drawn, or nothing while it is hidden.
  std::optional<QRectF> MagnifierBox() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The trace point or reference cross under a widget position, within a few
  // screen pixels.
  std::optional<std::size_t> TracePointAt(QPointF widget) const;
  std::optional<std::size_t> ReferenceAt(QPointF widget) const;
  void DrawMagnifier(QPainter& painter) const;
  // Keeps the image within reach of the scroll bars and sets them.
  void SetOffset(QPointF offset);
  void UpdateBars();
  void Nudge(double dx, double dy);
  void HidePointer();

  const QImage& image_;
  Callbacks callbacks_;
  std::vector<PixelPoint> references_;
  std::vector<ReadLabel> labels_;
  std::vector<AxisMark> axisMarks_;
  const std::vector<PixelPoint>* trace_ = nullptr;
  bool traceStale_ = false;
  std::vector<OtherCurve> others_;
  std::vector<GridLine> grid_;
  std::optional<QRectF> panel_;
  bool panelMode_ = false;
  double zoom_ = 1;
  QPointF offset_;
  bool fitted_ = true;  // follow the window's size until the user zooms
  QScrollBar* horizontal_ = nullptr;
  QScrollBar* vertical_ = nullptr;
  bool settingBars_ = false;

  std::optional<QPointF> pointer_;
  std::optional<QPointF> pressedAt_;
  QPointF pressedOffset_;
  bool panning_ = false;
  bool drawingPanel_ = false;
  std::optional<std::size_t> dragging_;
  std::optional<std::size_t> draggingReference_;
  std::optional<std::size_t> selected_;
  std::optional<std::size_t> selectedReference_;
};

}  // namespace trimscribe
