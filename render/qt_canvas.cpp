// The Qt chart canvas. Flat caps make Qt leave out a line's end pixel, and
// fonts are set by pixel size so text metrics do not depend on the screen.
//
// A repaint is mostly a background, a few dozen one-pixel level and
// frequency lines, labels that are the same on every repaint and two curves
// two pixels wide. Through QPainter alone each line pays for a span blend per
// pixel, each label for text shaping and a font lookup, and each curve for
// stroking a 300-vertex path. So on 32-bit images the lines are written
// straight into the pixels, label boxes are rendered once and copied, and
// wide curves are rasterised here as the exact union of their segments'
// two-pixel bands and round joins. Lines, rectangles and texts come out as
// QPainter draws them; a wide curve differs from Qt's fixed-point stroker
// only in pixels whose centre lies within a hundredth of a pixel of the
// band's edge. Diagonal one-pixel lines, dashed lines and other images go
// through QPainter.
#include "render/qt_canvas.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace trimscribe {

// A text on its opaque box as runs of pixels, relative to the box's
// top-left corner; ink may reach past the box. Empty runs mark a text that
// has to be painted each time.
struct TextBoxImage {
  struct Run {
    int X = 0;
    int Y = 0;
    int Length = 0;
    qsizetype First = 0;  // index of its first pixel in Pixels
  };
  std::vector<Run> Runs;
  std::vector<QRgb> Pixels;
};

namespace {

// 96 pixels per inch in the unit QImage stores.
constexpr int kDotsPerMeter = 3780;

// From this width on, rectangles are filled by Qt's own vectorised fill.
constexpr int kWideFill = 64;

// Caches stay small: a chart shows some 40 different labels.
constexpr qsizetype kMaxCachedTexts = 1024;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool HasDirectPixels(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return true;
    default:
      return false;
  }
}

// Text widths per font and text, for the life of the process: a font's
// metrics do not change while it runs.
std::unordered_map<std::string, int>& TextWidths() {
  static std::unordered_map<std::string, int> widths;
  return widths;
}

std::unordered_map<std::string, TextBoxImage>& TextBoxes() {
  static std::unordered_map<std::string, TextBoxImage> boxes;
  return boxes;
}

// Coordinates beyond this are left to QPainter, so that the exact integer
// arithmetic below cannot overflow.
constexpr int kLargestDirectCoordinate = 1 << 20;

// Integer division rounding down, for either sign of the dividend; the
// divisor is positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
// floor((start + k * step) / divisor) for k = 0, 1, 2, ... with a positive
// divisor, one k at a time without dividing: Bresenham's stepping.
class FloorSteps {
 public:
  FloorSteps(std::int64_t start, std::int64_t step, std::int64_t divisor)
      : divisor_(divisor),
        quotient_(FloorDiv(start, divisor)),
        remainder_(start - quotient_ * divisor),
        quotientStep_(FloorDiv(step, divisor)),
        remainderStep_(step - quotientStep_ * divisor) {}

  std::int64_t value() const { return quotient_; }
  void Next() {
    quotient_ += quotientStep_;
    remainder_ += remainderStep_;
    if (remainder_ >= divisor_) {
      remainder_ -= divisor_;
      ++quotient_;
    }
  }

 private:
  std::int64_t divisor_;
  std::int64_t quotient_;
  std::int64_t remainder_;
  std::int64_t quotientStep_;
  std::int64_t remainderStep_;
};

// The x with low <= slope * x + offset <= high on successive rows, where the
// offset grows by offsetStep per row: [first, last], empty when first > last.
class RowBounds {
 public:
  RowBounds(std::int64_t slope, std::int64_t offset, std::int64_t offsetStep, std::int64_t low,
            std::int64_t high)
      : first_(0, 0, 1), last_(0, 0, 1) {
    if (slope < 0) {
      slope = -slope;
      offset = -offset;
      offsetStep = -offsetStep;
      std::swap(low, high);
      low = -low;
      high = -high;
    }
    // x >= ceil((low - offset) / slope) = -floor((offset - low) / slope)
    first_ = FloorSteps(offset - low, offsetStep, slope);
    // x <= floor((high - offset) / slope)
    last_ = FloorSteps(high - offset, -offsetStep, slope);
  }

  std::int64_t first() const { return -first_.value(); }
  std::int64_t last() const { return last_.value(); }
  void Next() {
    first_.Next();
    last_.Next();
  }

 private:
  FloorSteps first_;
  FloorSteps last_;
};

// The pixels of a flat-capped band two pixels wide along p0 -> p1: those
// whose centre lies less than 1 from the line through the points, and past
// p0 but not past p1 along it. Exact integer arithmetic on doubled centre
// coordinates (a centre is never exactly 1 from such a line), stepped from
// row to row.
void FillWideSegment(QRgb* pixels, qsizetype pixelsPerLine, int width, int height,
                     const CanvasPoint& p0, const CanvasPoint& p1, QRgb pixel) {
  const std::int64_t dx = p1.X - p0.X;
  const std::int64_t dy = p1.Y - p0.Y;
  const std::int64_t lengthSquared = dx * dx + dy * dy;
  const int top = std::max(0, std::min(p0.Y, p1.Y) - 2);
  const int bottom = std::min(height - 1, std::max(p0.Y, p1.Y) + 1);
  if (top > bottom)
    return;
  // Level stretches of a curve: the rows above and at the line, from the
  // start up to the end, whichever way it runs.
  if (dy == 0) {
    const int from = std::max(std::min(p0.X, p1.X), 0);
    const int to = std::min(std::max(p0.X, p1.X), width);
    for (int y = std::max(p0.Y - 1, 0); y <= std::min(p0.Y, height - 1) && from < to; ++y)
      std::fill(pixels + y * pixelsPerLine + from, pixels + y * pixelsPerLine + to, pixel);
    return;
  }
  // Doubled centre offsets from p0: ux = 2x + 1 - 2 x0, uy = 2y + 1 - 2 y0;
  // cross = ux dy - uy dx and dot = ux dx + uy dy are linear in x on a row.
  const std::int64_t ux0 = 1 - 2 * std::int64_t{p0.X};
  const std::int64_t uyTop = 2 * std::int64_t{top} + 1 - 2 * std::int64_t{p0.Y};
  // |cross| < 2 * length, as the largest integer whose square is below 4 L^2.
  auto band = static_cast<std::int64_t>(std::sqrt(static_cast<double>(4 * lengthSquared)));
  while (band * band >= 4 * lengthSquared)
    --band;
  while ((band + 1) * (band + 1) < 4 * lengthSquared)
    ++band;
  // Most of a curve's segments span a few pixels: testing each pixel of the
  // box around one costs less than setting up the stepping. Along a row
  // cross grows by 2 dy and dot by 2 dx per pixel.
  const int left = std::max(0, std::min(p0.X, p1.X) - 2);
  const int right = std::min(width - 1, std::max(p0.X, p1.X) + 1);
  if (left > right)
    return;
  if ((bottom - top + 1) * (right - left + 1) <= 64) {
    const std::int64_t uxLeft = ux0 + 2 * std::int64_t{left};
    for (int y = top; y <= bottom; ++y) {
      const std::int64_t uy = uyTop + 2 * std::int64_t{y - top};
      std::int64_t cross = uxLeft * dy - uy * dx;
      std::int64_t dot = uxLeft * dx + uy * dy;
      QRgb* row = pixels + static_cast<qsizetype>(y) * pixelsPerLine;
      for (int x = left; x <= right; ++x, cross += 2 * dy, dot += 2 * dx) {
        if (cross >= -band && cross <= band && dot >= 1 && dot <= 2 * lengthSquared)
          row[x] = pixel;
      }
    }
    return;
  }

  RowBounds inBand(2 * dy, ux0 * dy - uyTop * dx, -2 * dx, -band, band);
  // A vertical segment's caps depend on the row only.
  std::int64_t dot = ux0 * dx + uyTop * dy;
  std::optional<RowBounds> inCaps;
  if (dx != 0)
    inCaps.emplace(2 * dx, dot, 2 * dy, 1, 2 * lengthSquared);
  for (int y = top; y <= bottom; ++y) {
    std::int64_t first = std::max<std::int64_t>(inBand.first(), 0);
    std::int64_t last = std::min<std::int64_t>(inBand.last(), width - 1);
    if (inCaps) {
      first = std::max(first, inCaps->first());
      last = std::min(last, inCaps->last());
      inCaps->Next();
    } else if (dot < 1 || dot > 2 * lengthSquared) {
      last = first - 1;
    }
    inBand.Next();
    dot += 2 * dy;
    if (first <= last) {
      QRgb* row = pixels + static_cast<qsizetype>(y) * pixelsPerLine;
      std::fill(row + first, row + last + 1, pixel);
    }
  }
}

}  // namespace

QColor QtCanvas::ToQColor(std::uint32_t color) {
  return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                static_cast<int>((color >> 16) & 0xFFu));
}

int QtCanvas::CharacterHeightFor(int points) {
  return static_cast<int>(std::lrint(points * kDotsPerInch / 72.0));
}

QFont QtCanvas::ChartFont(std::string_view face, int points) {
  QFont font(FromUtf8(face));
  // The pixel size a Windows canvas would choose for this point size.
  font.setPixelSize(std::max(1, CharacterHeightFor(points)));
  // fontconfig smooths glyphs unless the font itself asks not to.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

QtCanvas::QtCanvas(QImage& image)
    : image_(image),
      ratio_(image.devicePixelRatio()),
      integralRatio_(ratio_ >= 1 && ratio_ == std::floor(ratio_)),
      pen_(Qt::black),
      brush_(Qt::white),
      fontColor_(Qt::black),
      metrics_(QFont()) {
  // QPainter would scale to the ratio by itself; the canvas maps logical
  // pixels to the image's own so that every edge lands where it should.
  if (ratio_ != 1)
    image_.setDevicePixelRatio(1);
  image_.setDotsPerMeterX(kDotsPerMeter);
  image_.setDotsPerMeterY(kDotsPerMeter);
  pen_.setWidth(1);
  pen_.setStyle(Qt::SolidLine);
  pen_.setCapStyle(Qt::FlatCap);
  pen_.setJoinStyle(Qt::RoundJoin);
  SetFont("Arial", 8);
  // An empty image cannot be painted on; every drawing call is then a no-op.
  if (image_.isNull())
    return;
  active_ = painter_.begin(&image_);
  if (!active_)
    return;
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setPen(pen_);
  painter_.setFont(deviceFont_);
  // The painter has the image to itself now, so asking for the bits does not
  // detach it from what the painter draws into.
  if (HasDirectPixels(image_)) {
    pixels_ = reinterpret_cast<QRgb*>(image_.bits());
    pixelsPerLine_ = image_.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  }
}

QtCanvas::~QtCanvas() {
  if (active_)
    painter_.end();
  if (ratio_ != 1)
    image_.setDevicePixelRatio(ratio_);
}

int QtCanvas::Device(int v) const {
  if (ratio_ == 1)
    return v;
  // Far beyond any image; keeps the result an int.
  constexpr double kLimit = 1 << 30;
  return static_cast<int>(std::clamp(std::floor(v * ratio_ + 0.5), -kLimit, kLimit));
}

void QtCanvas::SetPenColor(std::uint32_t color) {
  pen_.setColor(ToQColor(color));
  if (active_)
    painter_.setPen(pen_);
}

void QtCanvas::SetPenWidth(int width) {
  pen_.setWidth(width);
  if (active_)
    painter_.setPen(pen_);
}

void QtCanvas::SetPenDashed(bool dashed) {
  pen_.setStyle(dashed ? Qt::DashLine : Qt::SolidLine);
  if (active_)
    painter_.setPen(pen_);
}

void QtCanvas::SetBrushColor(std::uint32_t color) {
  brush_ = ToQColor(color);
  styleKey_.clear();
}

void QtCanvas::SetFont(std::string_view face, int points) {
  font_ = ChartFont(face, points);
  characterHeight_ = CharacterHeightFor(points);
  deviceFont_ = font_;
  if (ratio_ != 1)
    deviceFont_.setPixelSize(std::max(1, static_cast<int>(std::lrint(characterHeight_ * ratio_))));
  metrics_ = image_.isNull() ? QFontMetrics(font_) : QFontMetrics(font_, &image_);
  fontKey_ = font_.key().toStdString();
  styleKey_.clear();
  if (active_)
    painter_.setFont(deviceFont_);
}

void QtCanvas::SetFontColor(std::uint32_t color) {
  fontColor_ = ToQColor(color);
  styleKey_.clear();
}

int QtCanvas::TextWidth(std::string_view text) {
  std::unordered_map<std::string, int>& widths = TextWidths();
  key_.assign(fontKey_).append(1, '\0').append(text);
  if (const auto found = widths.find(key_); found != widths.end())
    return found->second;
  const int width = metrics_.horizontalAdvance(FromUtf8(text));
  if (widths.size() >= kMaxCachedTexts)
    widths.clear();
  widths.emplace(key_, width);
  return width;
}

int QtCanvas::CharacterHeight() {
  return characterHeight_;
}

void QtCanvas::FillPixels(int left, int top, int right, int bottom, QRgb pixel) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image_.width());
  bottom = std::min(bottom, image_.height());
  if (right <= left)
    return;
  if (right - left == 1) {
    // A frequency line: one pixel in each row.
    QRgb* at = pixels_ + top * pixelsPerLine_ + left;
    for (int y = top; y < bottom; ++y, at += pixelsPerLine_)
      *at = pixel;
    return;
  }
  for (int y = top; y < bottom; ++y) {
    QRgb* row = pixels_ + y * pixelsPerLine_;
    std::fill(row + left, row + right, pixel);
  }
}

void QtCanvas::FillLogical(int left, int top, int right, int bottom, const QColor& color) {
  left = Device(left);
  top = Device(top);
  right = Device(right);
  bottom = Device(bottom);
  if (right <= left || bottom <= top)
    return;
  // Qt fills wide areas faster than a loop here; narrow ones are not worth
  // a call through the paint engine.
  if (pixels_ != nullptr && right - left < kWideFill) {
    FillPixels(left, top, right, bottom, color.rgb());
    return;
  }
  painter_.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), color);
}

void QtCanvas::FillRect(int left, int top, int right, int bottom) {
  if (!active_ || right <= left || bottom <= top)
    return;
  FillLogical(left, top, right, bottom, brush_);
}

QPen QtCanvas::DevicePen() const {
  QPen pen = pen_;
  pen.setWidthF(std::max(1, pen_.width()) * ratio_);
  return pen;
}

QPointF QtCanvas::DevicePoint(int x, int y) const {
  // Qt puts an odd-width line's centre on the pixel right of and below the
  // coordinate, an even-width line's on the pixel edge.
  const qreal shift = std::max(1, pen_.width()) % 2 == 1 ? 0.5 : 0.0;
  return {(x + shift) * ratio_, (y + shift) * ratio_};
}

void QtCanvas::Line(int x0, int y0, int x1, int y1) {
  if (!active_ || (x0 == x1 && y0 == y1))
    return;
  // A one-pixel level or frequency line. Qt leaves out the pixel at the
  // higher coordinate whichever way the line runs.
  if ((pixels_ != nullptr || ratio_ != 1) && pen_.width() <= 1 && pen_.style() == Qt::SolidLine &&
      (x0 == x1 || y0 == y1)) {
    if (y0 == y1)
      FillLogical(std::min(x0, x1), y0, std::max(x0, x1), y0 + 1, pen_.color());
    else
      FillLogical(x0, std::min(y0, y1), x0 + 1, std::max(y0, y1), pen_.color());
    return;
  }
  if (ratio_ != 1) {
    painter_.setPen(DevicePen());
    painter_.drawLine(DevicePoint(x0, y0), DevicePoint(x1, y1));
    painter_.setPen(pen_);
    return;
  }
  painter_.drawLine(x0, y0, x1, y1);
}

void QtCanvas::Polyline(std::span<const CanvasPoint> points) {
  if (!active_ || points.size() < 2)
    return;
  const bool inRange = std::all_of(points.begin(), points.end(), [](const CanvasPoint& p) {
    return std::abs(p.X) <= kLargestDirectCoordinate && std::abs(p.Y) <= kLargestDirectCoordinate;
  });
  if (pixels_ != nullptr && pen_.width() == 2 && pen_.style() == Qt::SolidLine && inRange &&
      ratio_ == 1) {
    // Stroking a whole curve as one path is what makes QPainter slow here.
    // The stroke is the union of the segments' two-pixel bands and a round
    // join at each inner vertex, which at this width covers exactly the
    // four pixels around the vertex. Repeated vertices are no segments.
    QVarLengthArray<CanvasPoint, 512> vertices;
    for (const CanvasPoint& p : points) {
      if (!vertices.isEmpty() && vertices.back() == p)
        continue;
      // A vertex that carries on in the same direction adds nothing: its
      // join lies inside the band. Flat stretches become one segment.
      if (vertices.size() >= 2) {
        const CanvasPoint& a = vertices[vertices.size() - 2];
        const CanvasPoint& b = vertices.back();
        const std::int64_t ux = b.X - a.X, uy = b.Y - a.Y, vx = p.X - b.X, vy = p.Y - b.Y;
        if (ux * vy == uy * vx && ux * vx + uy * vy > 0) {
          vertices.back() = p;
          continue;
        }
      }
      vertices.append(p);
    }
    const QRgb pixel = pen_.color().rgb();
    const int width = image_.width();
    const int height = image_.height();
    for (qsizetype i = 1; i < vertices.size(); ++i)
      FillWideSegment(pixels_, pixelsPerLine_, width, height, vertices[i - 1], vertices[i], pixel);
    for (qsizetype i = 1; i + 1 < vertices.size(); ++i) {
      const CanvasPoint& v = vertices[i];
      for (int y = std::max(v.Y - 1, 0); y <= std::min(v.Y, height - 1); ++y) {
        for (int x = std::max(v.X - 1, 0); x <= std::min(v.X, width - 1); ++x)
          pixels_[static_cast<qsizetype>(y) * pixelsPerLine_ + x] = pixel;
      }
    }
    return;
  }
  if (ratio_ != 1) {
    // Stroked at the image's resolution: smooth where a curve climbs.
    QVarLengthArray<QPointF, 512> vertices;
    for (const CanvasPoint& p : points)
      vertices.append(DevicePoint(p.X, p.Y));
    painter_.setPen(DevicePen());
    painter_.drawPolyline(vertices.constData(), static_cast<int>(vertices.size()));
    painter_.setPen(pen_);
    return;
  }
  // Room on the stack for any curve the plotter gathers.
  QVarLengthArray<QPoint, 512> vertices;
  for (const CanvasPoint& p : points)
    vertices.append(QPoint(p.X, p.Y));
  painter_.drawPolyline(vertices.constData(), static_cast<int>(vertices.size()));
}

bool QtCanvas::CopyTextBox(int left, int top, std::string_view text) {
  std::unordered_map<std::string, TextBoxImage>& boxes = TextBoxes();
  if (styleKey_.empty()) {
    styleKey_ = fontKey_ + '\0' + std::to_string(ratio_) + '\0' + std::to_string(brush_.rgb()) +
                '\0' + std::to_string(fontColor_.rgb()) + '\0';
  }
  key_.assign(styleKey_).append(text);
  auto found = boxes.find(key_);
  if (found == boxes.end()) {
    if (boxes.size() >= kMaxCachedTexts)
      boxes.clear();
    found = boxes.emplace(key_, RenderTextBox(FromUtf8(text))).first;
  }
  const TextBoxImage& box = found->second;
  if (box.Runs.empty())
    return false;
  left = Device(left);
  top = Device(top);
  const int width = image_.width();
  const int height = image_.height();
  for (const TextBoxImage::Run& run : box.Runs) {
    const int y = top + run.Y;
    if (y < 0 || y >= height)
      continue;
    const int from = std::max(left + run.X, 0);
    const int to = std::min(left + run.X + run.Length, width);
    if (from >= to)
      continue;
    std::copy_n(box.Pixels.data() + run.First + (from - left - run.X), to - from,
                pixels_ + static_cast<qsizetype>(y) * pixelsPerLine_ + from);
  }
  return true;
}

TextBoxImage QtCanvas::RenderTextBox(const QString& text) const {
  // Only whole ratios come here: the box is then the same at every place.
  const int scale = static_cast<int>(ratio_);
  const int width = metrics_.horizontalAdvance(text) * scale;
  const int height = metrics_.height() * scale;
  // Ink may reach past the box by up to a character's height either way.
  const int margin = std::max(height, 4);
  QImage image(width + 2 * margin, height + 2 * margin, QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(deviceFont_);
    painter.fillRect(QRect(margin, margin, width, height), brush_);
    painter.setPen(fontColor_);
    painter.drawText(margin, margin + metrics_.ascent() * scale, text);
  }
  TextBoxImage box;
  const int lastRow = image.height() - 1;
  const int lastColumn = image.width() - 1;
  for (int y = 0; y <= lastRow; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x <= lastColumn; ++x) {
      const int alpha = qAlpha(row[x]);
      if (alpha == 0)
        continue;
      // Partly covered pixels would need blending, and ink on the border may
      // have been cut off: such a text is painted each time instead.
      if (alpha != 255 || y == 0 || y == lastRow || x == 0 || x == lastColumn)
        return {};
      if (x == 0 || qAlpha(row[x - 1]) == 0)
        box.Runs.push_back({x - margin, y - margin, 0, static_cast<qsizetype>(box.Pixels.size())});
      ++box.Runs.back().Length;
      box.Pixels.push_back(row[x]);
    }
  }
  return box;
}

void QtCanvas::TextOut(int left, int top, std::string_view text) {
  if (!active_ || text.empty())
    return;
  if (pixels_ != nullptr && integralRatio_ && CopyTextBox(left, top, text))
    return;
  const QString qtext = FromUtf8(text);
  FillLogical(left, top, left + metrics_.horizontalAdvance(qtext), top + metrics_.height(), brush_);
  painter_.setPen(fontColor_);
  painter_.drawText(Device(left), Device(top + metrics_.ascent()), qtext);
  painter_.setPen(pen_);
}

}  // namespace trimscribe
