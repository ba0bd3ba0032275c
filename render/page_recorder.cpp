// The recording paint engine behind PageRecorder.
#include "render/page_recorder.h"

#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QTransform>

#include <cmath>
#include <utility>

namespace trimscribe {

namespace {

// The alpha is dropped here, so a half-transparent colour is kept as its full one. Record looks at
// the alpha beforehand to decide whether the pen or brush paints at all.
Rgb ToRgb(const QColor& color) {
  const QColor rgb = color.toRgb();
  return {static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
          static_cast<std::uint8_t>(rgb.blue())};
}

VectorPoint Mapped(const QTransform& transform, QPointF point) {
  const QPointF mapped = transform.map(point);
  return {mapped.x(), mapped.y()};
}

// How far the control points stand off the chord: below the flatness the
// chord is as good as the curve.
double Flatness(VectorPoint a, VectorPoint b, VectorPoint c, VectorPoint d) {
  const double dx = d.X - a.X;
  const double dy = d.Y - a.Y;
  const double length = std::hypot(dx, dy);
  // Distance of a control point from the line through a and d, as a cross product over the chord's
  // length: for a (0,0), d (10,0) and p (3,4) it is 40 / 10 = 4. When both ends coincide there is
  // no line to divide by, and the distance from a serves instead.
  const auto off = [&](VectorPoint p) {
    if (length < 1e-12)
      return std::hypot(p.X - a.X, p.Y - a.Y);
    return std::fabs((p.X - a.X) * dy - (p.Y - a.Y) * dx) / length;
  };
  return std::max(off(b), off(c));
}

// The deepest a curve is split: 2^16 pieces are finer than any flatness a
// page can need, and keep a hostile curve from running away.
constexpr int kMaxSplits = 16;

}  // namespace

// QPainter sends state changes through updateState and shapes through the draw methods. The shape
// overloads build a QPainterPath and end in Record, which combines it with the transform, pen and
// brush last seen. Once stopped_ is set, later calls add nothing to the page.
class RecordingEngine : public QPaintEngine {
 public:
  // Claiming all features tells QPainter it need not emulate any, so shapes arrive in their own
  // coordinates and this engine applies the transform.
  explicit RecordingEngine(std::chrono::steady_clock::time_point deadline)
      : QPaintEngine(QPaintEngine::AllFeatures), deadline_(deadline) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& state) override {
    const QPaintEngine::DirtyFlags flags = state.state();
    // Only what is marked as changed is copied; the other members keep their value from earlier
    // calls.
    if (flags & QPaintEngine::DirtyTransform)
      transform_ = state.transform();
    if (flags & QPaintEngine::DirtyPen)
      pen_ = state.pen();
    if (flags & QPaintEngine::DirtyBrush)
      brush_ = state.brush();
  }

  void drawPath(const QPainterPath& path) override { Record(path); }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    // Must come before points[0] is read. The integer overload relies on it too when its polygon
    // is empty.
    if (count <= 0)
      return;
    QPainterPath path(points[0]);
    for (int i = 1; i < count; ++i)
      path.lineTo(points[i]);
    if (mode != QPaintEngine::PolylineMode)
      path.closeSubpath();
    // A polyline stays open and is recorded as unfilled even while a brush is set.
    Record(path, mode != QPaintEngine::PolylineMode);
  }
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
    QPolygonF polygon;
    for (int i = 0; i < count; ++i)
      polygon << QPointF(points[i]);
    drawPolygon(polygon.constData(), static_cast<int>(polygon.size()), mode);
  }

  void drawLines(const QLineF* lines, int count) override {
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
      path.moveTo(lines[i].p1());
      path.lineTo(lines[i].p2());
    }
    Record(path, false);
  }
  void drawLines(const QLine* lines, int count) override {
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
      path.moveTo(lines[i].p1());
      path.lineTo(lines[i].p2());
    }
    Record(path, false);
  }

  void drawRects(const QRectF* rects, int count) override {
    QPainterPath path;
    for (int i = 0; i < count; ++i)
      path.addRect(rects[i]);
    // All rectangles of one call become one recorded path, so they count once toward the path
    // limit, though each corner still counts as a point.
    Record(path);
  }
  void drawRects(const QRect* rects, int count) override {
    QPainterPath path;
    for (int i = 0; i < count; ++i)
      path.addRect(QRectF(rects[i]));
    Record(path);
  }

  void drawEllipse(const QRectF& rect) override {
    QPainterPath path;
    path.addEllipse(rect);
    Record(path);
  }
  void drawEllipse(const QRect& rect) override { drawEllipse(QRectF(rect)); }

  // Left empty on purpose of effect: the base class would otherwise turn points into other draw
  // calls, which would be recorded as shapes.
  void drawPoints(const QPointF*, int) override {}
  void drawPoints(const QPoint*, int) override {}

  void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF&) override {
    // The size kept is that of the whole pixmap, even when the source rectangle picks out a part
    // of it.
    RecordImage(rect, pixmap.width(), pixmap.height());
  }
  void drawImage(const QRectF& rect, const QImage& image, const QRectF&,
                 Qt::ImageConversionFlags) override {
    RecordImage(rect, image.width(), image.height());
  }
  void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF&) override {
    RecordImage(rect, pixmap.width(), pixmap.height());
  }

  void drawTextItem(const QPointF& origin, const QTextItem& item) override {
    if (!Going())
      return;
    if (page_.Texts.size() >= kMaxRecordedTexts) {
      Stop("the drawing holds more than " + std::to_string(kMaxRecordedTexts) + " text items");
      return;
    }
    const QString text = item.text();
    if (text.trimmed().isEmpty())
      return;
    // The origin lies on the baseline: with y 100, ascent 8 and descent 2 the box runs from 92 to
    // 102.
    const QRectF box(origin.x(), origin.y() - item.ascent(), item.width(),
                     item.ascent() + item.descent());
    // The result is upright whatever the transform: text 40 wide and 10 high, turned by 90
    // degrees, gives a box 10 wide and 40 high.
    const QRectF mapped = transform_.mapRect(box);
    page_.Texts.push_back(
        {text.toStdString(), {mapped.left(), mapped.top(), mapped.right(), mapped.bottom()}});
  }

  VectorPage page_;
  std::optional<std::string> stopped_;

 private:
  // Asked once per recorded call, so the clock is read at calls 256, 512 and so on. Within a
  // single path the point count is what ends the work, as Flatten and the loop in Record look at
  // stopped_ alone.
  bool Going() {
    if (stopped_)
      return false;
    // The clock is asked every so often rather than at every call.
    if ((++calls_ & 255) == 0 && std::chrono::steady_clock::now() > deadline_)
      Stop("the drawing took too long to read");
    return !stopped_;
  }
  // The first reason is the one reported; later ones do not replace it.
  void Stop(std::string why) {
    if (!stopped_)
      stopped_ = std::move(why);
  }

  bool Counted(std::size_t more) {
    points_ += more;
    if (points_ > kMaxRecordedPoints) {
      Stop("the drawing holds more than " + std::to_string(kMaxRecordedPoints) + " path segments");
      return false;
    }
    return true;
  }

  // Halves the curve until each piece is flat enough, first half first so the points stay in
  // order. Only end points are appended: the caller must already have put a into out.
  void Flatten(std::vector<VectorPoint>& out, VectorPoint a, VectorPoint b, VectorPoint c,
               VectorPoint d, int depth) {
    if (stopped_)
      return;
    if (depth >= kMaxSplits || Flatness(a, b, c, d) <= kFlatness) {
      if (Counted(1))
        out.push_back(d);
      return;
    }
    const auto mid = [](VectorPoint p, VectorPoint q) {
      return VectorPoint{(p.X + q.X) / 2, (p.Y + q.Y) / 2};
    };
    const VectorPoint ab = mid(a, b);
    const VectorPoint bc = mid(b, c);
    const VectorPoint cd = mid(c, d);
    const VectorPoint abc = mid(ab, bc);
    const VectorPoint bcd = mid(bc, cd);
    // The point of the curve at its halfway parameter, shared by both halves. For (0,0), (0,4),
    // (4,4), (4,0) it is (2,3).
    const VectorPoint middle = mid(abc, bcd);
    Flatten(out, a, ab, abc, middle, depth + 1);
    Flatten(out, middle, bcd, cd, d, depth + 1);
  }

  void Record(const QPainterPath& path, bool fillable = true) {
    if (!Going() || path.isEmpty())
      return;
    const bool stroked = pen_.style() != Qt::NoPen && pen_.color().alpha() > 0;
    const bool filled = fillable && brush_.style() != Qt::NoBrush && brush_.color().alpha() > 0;
    if (!stroked && !filled)
      return;
    if (page_.Paths.size() >= kMaxRecordedPaths) {
      Stop("the drawing holds more than " + std::to_string(kMaxRecordedPaths) + " paths");
      return;
    }
    VectorPath recorded;
    recorded.Stroked = stroked;
    recorded.Filled = filled;
    recorded.Stroke = ToRgb(pen_.color());
    recorded.Fill = ToRgb(brush_.color());
    // A cosmetic pen is as wide on the page as it says; any other is scaled
    // with the drawing.
    const double scale = std::sqrt(std::fabs(transform_.determinant()));
    const double width = pen_.widthF();
    // The root of the determinant averages unequal scales: 2 across and 8 down give 4, so a pen of
    // 0.5 becomes 2. The absolute value is needed because a mirrored axis makes the determinant
    // negative.
    recorded.Width = pen_.isCosmetic() ? width : width * scale;
    if (stroked && pen_.style() != Qt::SolidLine) {
      // Qt gives dash lengths in pen widths: pattern 4, 2 at width 2 becomes 8, 4. The floor keeps
      // a zero-width pen from reducing its dashes to nothing.
      const double unit = std::max(recorded.Width, 1e-3);
      for (const qreal length : pen_.dashPattern())
        recorded.Dashes.push_back(length * unit);
      if (recorded.Dashes.empty())
        recorded.Dashes = {unit, unit};
    }

    std::vector<VectorPoint>* current = nullptr;
    VectorPoint last;
    for (int i = 0; i < path.elementCount() && !stopped_; ++i) {
      const QPainterPath::Element element = path.elementAt(i);
      // Mapping comes before flattening, so kFlatness is measured on the page and not in the
      // drawing's own units.
      const VectorPoint point = Mapped(transform_, QPointF(element.x, element.y));
      if (element.isMoveTo() || current == nullptr) {
        if (!Counted(1))
          break;
        recorded.Subpaths.emplace_back();
        // Taken anew after each emplace_back, which may move the subpaths and leave the old
        // pointer dangling.
        current = &recorded.Subpaths.back();
        current->push_back(point);
      } else if (element.isLineTo()) {
        if (!Counted(1))
          break;
        current->push_back(point);
      } else if (element.isCurveTo() && i + 2 < path.elementCount()) {
        // QPainterPath stores a cubic as three elements: this one is the first control point, the
        // next two are the second control point and the end. The loop therefore skips two, and
        // last is set to the end here.
        const VectorPoint c2 = Mapped(transform_, path.elementAt(i + 1));
        const VectorPoint end = Mapped(transform_, path.elementAt(i + 2));
        Flatten(*current, last, point, c2, end, 0);
        i += 2;
        last = end;
        continue;
      }
      last = point;
    }
    // A path cut short by a limit is dropped whole rather than kept in part.
    if (!stopped_)
      page_.Paths.push_back(std::move(recorded));
  }

  void RecordImage(const QRectF& rect, int width, int height) {
    if (!Going())
      return;
    const QRectF mapped = transform_.mapRect(rect);
    page_.Images.push_back(
        {{mapped.left(), mapped.top(), mapped.right(), mapped.bottom()}, width, height});
  }

  std::chrono::steady_clock::time_point deadline_;
  QTransform transform_;
  QPen pen_;
  QBrush brush_;
  std::size_t points_ = 0;
  unsigned calls_ = 0;
};

PageRecorder::PageRecorder(double width, double height,
                           std::chrono::steady_clock::time_point deadline)
    : engine_(std::make_unique<RecordingEngine>(deadline)), width_(width), height_(height) {
  engine_->page_.Width = width;
  engine_->page_.Height = height;
}

// Defined here, where RecordingEngine is complete, because unique_ptr needs the full type to
// delete it.
PageRecorder::~PageRecorder() = default;

// The recorder keeps ownership; the painter merely borrows the engine.
QPaintEngine* PageRecorder::paintEngine() const {
  return engine_.get();
}

VectorPage& PageRecorder::Page() {
  return engine_->page_;
}

const std::optional<std::string>& PageRecorder::Stopped() const {
  return engine_->stopped_;
}

int PageRecorder::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth:
      // Rounded up so that a fractional page still fits, 595.2 becoming 596; the exact size stays
      // in the page itself.
      return static_cast<int>(std::ceil(width_));
    case PdmHeight:
      return static_cast<int>(std::ceil(height_));
    case PdmWidthMM:
      return static_cast<int>(std::ceil(width_ * 25.4 / 72));
    case PdmHeightMM:
      return static_cast<int>(std::ceil(height_ * 25.4 / 72));
    case PdmNumColors:
      return 0x7fffffff;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      // At 72 dots per inch one device unit is one point, which keeps recorded coordinates in page
      // points.
      return 72;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return static_cast<int>(devicePixelRatioFScale());
  }
  return 0;
}

}  // namespace trimscribe
