// The chart canvas over a QImage: aliased QPainter drawing with the line-end
// and rectangle-edge rules the chart painters expect, at 96 pixels per inch.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <string>

#include "chart/canvas.h"

namespace trimscribe {

struct TextBoxImage;

// Paints into the image for as long as it lives; the image must not be
// painted on elsewhere meanwhile. Sets the image to 96 pixels per inch, so
// 8 points give an 11-pixel character height.
//
// Coordinates are logical pixels. An image whose device pixel ratio is above
// 1 (a chart on a high-density screen) is drawn at its full resolution: a
// logical pixel x covers the image's pixels from round(x * ratio) up to
// round((x + 1) * ratio), so rectangles and lines land exactly where they do
// at ratio 1, curves are stroked at that resolution and texts are rendered
// in a font of the scaled pixel size, not enlarged.
//
// On 32-bit images the shapes the chart is made of are drawn straight into
// the pixels (small rectangles, level and frequency lines, curves two pixels
// wide) and texts are copied from boxes rendered once per text, font and
// colours; QPainter draws the rest.
class QtCanvas : public Canvas {
 public:
  static constexpr int kDotsPerInch = 96;

  explicit QtCanvas(QImage& image);
  ~QtCanvas() override;
  QtCanvas(const QtCanvas&) = delete;
  QtCanvas& operator=(const QtCanvas&) = delete;

  void SetPenColor(std::uint32_t color) override;
  void SetPenWidth(int width) override;
  void SetPenDashed(bool dashed) override;
  void SetBrushColor(std::uint32_t color) override;
  void SetFont(std::string_view face, int points) override;
  void SetFontColor(std::uint32_t color) override;
  int TextWidth(std::string_view text) override;
  int CharacterHeight() override;
  void FillRect(int left, int top, int right, int bottom) override;
  void Line(int x0, int y0, int x1, int y1) override;
  void Polyline(std::span<const CanvasPoint> points) override;
  void TextOut(int left, int top, std::string_view text) override;

  // A colour word 0x00BBGGRR as a QColor.
  static QColor ToQColor(std::uint32_t color);
  // Pixel height of a font of this many points at 96 pixels per inch.
  static int CharacterHeightFor(int points);
  // The font a Windows canvas would choose: sized in pixels, not smoothed.
  static QFont ChartFont(std::string_view face, int points);

 private:
  // The image pixel where logical coordinate v begins.
  int Device(int v) const;
  // The pen and a point of a line drawn by QPainter at a ratio above 1.
  QPen DevicePen() const;
  QPointF DevicePoint(int x, int y) const;
  // Fills the logical rectangle [left, right) x [top, bottom) with a colour.
  void FillLogical(int left, int top, int right, int bottom, const QColor& color);
  // Fills the part of [left, right) x [top, bottom) inside the image, in its
  // own pixels.
  void FillPixels(int left, int top, int right, int bottom, QRgb pixel);
  // Copies the text on its box from the kept rendering, rendering it first
  // when it is new; false when the text has to be painted instead.
  bool CopyTextBox(int left, int top, std::string_view text);
  TextBoxImage RenderTextBox(const QString& text) const;

  QImage& image_;
  // Image pixels per logical pixel; the image carries ratio 1 while painted.
  qreal ratio_ = 1;
  bool integralRatio_ = true;
  QPainter painter_;
  bool active_ = false;
  QPen pen_;
  QColor brush_;
  QColor fontColor_;
  QFont font_;        // logical size: metrics and text widths
  QFont deviceFont_;  // the size texts are rendered at
  QFontMetrics metrics_;
  std::string fontKey_;
  // Font and colours of the text boxes, as part of their cache key; empty
  // until needed after a change.
  std::string styleKey_;
  std::string key_;  // kept to spare an allocation per lookup
  int characterHeight_ = 0;
  // The image's pixels when they can be written directly (32 bits each).
  QRgb* pixels_ = nullptr;
  qsizetype pixelsPerLine_ = 0;
};

}  // namespace trimscribe
