// The chart canvas over an SVG document: every primitive drawn with QPainter
// on a QSvgGenerator, so an exported chart stays vector. Strokes run through
// pixel centres, so a line covers the same column or row it covers on the
// raster canvas.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "chart/canvas.h"

class QSvgGenerator;

namespace trimscribe {

class SvgCanvas : public Canvas {
 public:
  // Paints on the generator, whose size and view box the caller sets, for as
  // long as the canvas lives.
  explicit SvgCanvas(QSvgGenerator& generator);
  ~SvgCanvas() override;
  SvgCanvas(const SvgCanvas&) = delete;
  SvgCanvas& operator=(const SvgCanvas&) = delete;

  bool active() const { return active_; }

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
  // Keeps the real positions: a vector drawing has no pixels to round to.
  void PolylineF(std::span<const CanvasPointF> points) override;
  void TextOut(int left, int top, std::string_view text) override;

 private:
  QPainter painter_;
  bool active_ = false;
  QPen pen_;
  QColor brush_;
  QColor fontColor_;
  QFont font_;
  QFontMetrics metrics_;
  int characterHeight_ = 0;
};

}  // namespace trimscribe
