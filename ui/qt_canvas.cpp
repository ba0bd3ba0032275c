// The Qt chart canvas. Flat caps make Qt leave out a line's end pixel, and
// fonts are set by pixel size so text metrics do not depend on the screen.
#include "ui/qt_canvas.h"

#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace trimscribe {

namespace {

// 96 pixels per inch in the unit QImage stores.
constexpr int kDotsPerMeter = 3780;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QColor QtCanvas::ToQColor(std::uint32_t color) {
  return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                static_cast<int>((color >> 16) & 0xFFu));
}

QtCanvas::QtCanvas(QImage& image)
    : image_(image), pen_(Qt::black), brush_(Qt::white), fontColor_(Qt::black) {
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
  painter_.setFont(font_);
}

QtCanvas::~QtCanvas() {
  if (active_)
    painter_.end();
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

void QtCanvas::SetBrushColor(std::uint32_t color) {
  brush_ = ToQColor(color);
}

void QtCanvas::SetFont(std::string_view face, int points) {
  font_ = QFont(FromUtf8(face));
  characterHeight_ = static_cast<int>(std::lrint(points * kDotsPerInch / 72.0));
  // The pixel size a Windows canvas would choose for this point size.
  font_.setPixelSize(std::max(1, characterHeight_));
  // fontconfig smooths glyphs unless the font itself asks not to.
  font_.setStyleStrategy(QFont::NoAntialias);
  if (active_)
    painter_.setFont(font_);
}

void QtCanvas::SetFontColor(std::uint32_t color) {
  fontColor_ = ToQColor(color);
}

int QtCanvas::TextWidth(std::string_view text) {
  return Metrics().horizontalAdvance(FromUtf8(text));
}

QFontMetrics QtCanvas::Metrics() const {
  if (image_.isNull())
    return QFontMetrics(font_);
  return QFontMetrics(font_, &image_);
}

int QtCanvas::CharacterHeight() {
  return characterHeight_;
}

void QtCanvas::FillRect(int left, int top, int right, int bottom) {
  if (!active_ || right <= left || bottom <= top)
    return;
  painter_.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), brush_);
}

void QtCanvas::Line(int x0, int y0, int x1, int y1) {
  if (!active_ || (x0 == x1 && y0 == y1))
    return;
  painter_.drawLine(x0, y0, x1, y1);
}

void QtCanvas::Polyline(std::span<const CanvasPoint> points) {
  if (!active_ || points.size() < 2)
    return;
  // Room on the stack for any curve the plotter gathers.
  QVarLengthArray<QPoint, 512> vertices;
  for (const CanvasPoint& p : points)
    vertices.append(QPoint(p.X, p.Y));
  painter_.drawPolyline(vertices.constData(), static_cast<int>(vertices.size()));
}

void QtCanvas::TextOut(int left, int top, std::string_view text) {
  if (!active_ || text.empty())
    return;
  const QString qtext = FromUtf8(text);
  const QFontMetrics metrics = Metrics();
  painter_.fillRect(QRect(left, top, metrics.horizontalAdvance(qtext), metrics.height()), brush_);
  painter_.setPen(fontColor_);
  painter_.drawText(left, top + metrics.ascent(), qtext);
  painter_.setPen(pen_);
}

}  // namespace trimscribe
