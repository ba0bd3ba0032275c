#include "render/svg_canvas.h"

#include <cmath>

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QSvgGenerator>

#include "render/qt_canvas.h"

namespace trimscribe {

namespace {

// Text as it may go into the document. XML 1.0 has no way to write most
// control characters, even escaped, and a file name may hold any of them: each
// becomes the replacement character, so the document stays well-formed and
// the reader still sees that something was there.
QString FromUtf8(std::string_view text) {
  QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (QChar& c : result) {
    const char16_t code = c.unicode();
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == 0xFFFE ||
        code == 0xFFFF)
      c = QChar(QChar::ReplacementCharacter);
  }
  return result;
}

// The centre of a pixel: a one-pixel stroke there covers that pixel's
// column or row exactly, as on the raster canvas.
QPointF Centre(int x, int y) {
  return {x + 0.5, y + 0.5};
}

}  // namespace

SvgCanvas::SvgCanvas(QSvgGenerator& generator)
    : pen_(Qt::black), brush_(Qt::white), fontColor_(Qt::black), metrics_(QFont()) {
  pen_.setWidth(1);
  pen_.setCapStyle(Qt::FlatCap);
  pen_.setJoinStyle(Qt::RoundJoin);
  SetFont("Arial", 8);
  active_ = painter_.begin(&generator);
  if (!active_)
    return;
  painter_.setPen(pen_);
  painter_.setFont(font_);
}

SvgCanvas::~SvgCanvas() {
  if (active_)
    painter_.end();
}

void SvgCanvas::SetPenColor(std::uint32_t color) {
  pen_.setColor(QtCanvas::ToQColor(color));
  if (active_)
    painter_.setPen(pen_);
}

void SvgCanvas::SetPenWidth(int width) {
  pen_.setWidth(width);
  if (active_)
    painter_.setPen(pen_);
}

void SvgCanvas::SetPenDashed(bool dashed) {
  pen_.setStyle(dashed ? Qt::DashLine : Qt::SolidLine);
  if (active_)
    painter_.setPen(pen_);
}

void SvgCanvas::SetBrushColor(std::uint32_t color) {
  brush_ = QtCanvas::ToQColor(color);
}

void SvgCanvas::SetFont(std::string_view face, int points) {
  font_ = QtCanvas::ChartFont(face, points);
  characterHeight_ = QtCanvas::CharacterHeightFor(points);
  metrics_ = QFontMetrics(font_);
  if (active_)
    painter_.setFont(font_);
}

void SvgCanvas::SetFontColor(std::uint32_t color) {
  fontColor_ = QtCanvas::ToQColor(color);
}

int SvgCanvas::TextWidth(std::string_view text) {
  return metrics_.horizontalAdvance(FromUtf8(text));
}

int SvgCanvas::CharacterHeight() {
  return characterHeight_;
}

void SvgCanvas::FillRect(int left, int top, int right, int bottom) {
  if (active_ && right > left && bottom > top)
    painter_.fillRect(QRectF(left, top, right - left, bottom - top), brush_);
}

void SvgCanvas::Line(int x0, int y0, int x1, int y1) {
  if (active_ && (x0 != x1 || y0 != y1))
    painter_.drawLine(Centre(x0, y0), Centre(x1, y1));
}

void SvgCanvas::Polyline(std::span<const CanvasPoint> points) {
  if (!active_ || points.size() < 2)
    return;
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(points.size()));
  for (const CanvasPoint& p : points)
    polygon << Centre(p.X, p.Y);
  painter_.drawPolyline(polygon);
}

void SvgCanvas::PolylineF(std::span<const CanvasPointF> points) {
  if (!active_)
    return;
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(points.size()));
  for (const CanvasPointF& p : points) {
    if (std::isfinite(p.X) && std::isfinite(p.Y))
      polygon << QPointF(p.X + 0.5, p.Y + 0.5);
  }
  if (polygon.size() >= 2)
    painter_.drawPolyline(polygon);
}

void SvgCanvas::TextOut(int left, int top, std::string_view text) {
  if (!active_ || text.empty())
    return;
  const QString qtext = FromUtf8(text);
  painter_.fillRect(QRectF(left, top, metrics_.horizontalAdvance(qtext), metrics_.height()),
                    brush_);
  painter_.setPen(fontColor_);
  painter_.drawText(QPointF(left, top + metrics_.ascent()), qtext);
  painter_.setPen(pen_);
}

}  // namespace trimscribe
