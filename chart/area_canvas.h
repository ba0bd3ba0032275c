// A canvas for one rectangle of another: painters draw on it as on a canvas
// of the rectangle's size with its own origin, and everything they draw is
// clipped to the rectangle, so a chart can sit inside a larger picture with
// margins of its own.
#pragma once

#include "chart/canvas.h"

namespace trimscribe {

class AreaCanvas : public Canvas {
 public:
  // The rectangle [left, left + width) x [top, top + height) of target.
  AreaCanvas(Canvas& target, int left, int top, int width, int height)
      : target_(target), left_(left), top_(top), width_(width), height_(height) {}

  // Texts are dropped while hidden (the picture labels the axes outside the
  // area itself).
  void SetTextShown(bool shown) { textShown_ = shown; }
  // Fonts are set this many times larger and pens this many times wider
  // (at least 1 pixel), for a picture larger than the window's chart.
  void SetFontScale(double scale) { fontScale_ = scale; }
  double FontScale() const { return fontScale_; }
  void SetPenScale(double scale) { penScale_ = scale; }

  void SetPenColor(std::uint32_t color) override { target_.SetPenColor(color); }
  void SetPenWidth(int width) override;
  void SetPenDashed(bool dashed) override { target_.SetPenDashed(dashed); }
  void SetBrushColor(std::uint32_t color) override { target_.SetBrushColor(color); }
  void SetFont(std::string_view face, int points) override;
  void SetFontColor(std::uint32_t color) override { target_.SetFontColor(color); }
  int TextWidth(std::string_view text) override { return target_.TextWidth(text); }
  int CharacterHeight() override { return target_.CharacterHeight(); }
  void FillRect(int left, int top, int right, int bottom) override;
  void Line(int x0, int y0, int x1, int y1) override;
  void Polyline(std::span<const CanvasPoint> points) override;
  void PolylineF(std::span<const CanvasPointF> points) override;
  void TextOut(int left, int top, std::string_view text) override;

 private:
  Canvas& target_;
  int left_, top_, width_, height_;
  bool textShown_ = true;
  double fontScale_ = 1;
  double penScale_ = 1;
};

}  // namespace trimscribe
