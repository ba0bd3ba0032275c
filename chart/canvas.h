// The drawing surface the chart painters write to: a raster canvas with a
// pen, a brush and a font, as a small interface so the painters stay free of
// any toolkit and tests can record what they draw.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace trimscribe {

// A vertex of a polyline in pixels; row 0 is the top.
struct CanvasPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};

// A vertex at a real position in pixels, for canvases that keep it (a vector
// drawing); column c's centre is at c, as for CanvasPoint.
struct CanvasPointF {
  double X = 0;
  double Y = 0;
};

// Colours are words in the form 0x00BBGGRR. The pen draws in copy mode,
// solid unless set dashed. Everything drawn is clipped to the canvas.
class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual void SetPenColor(std::uint32_t color) = 0;
  virtual void SetPenWidth(int width) = 0;
  // A dashed pen draws the traces that are only there to compare against.
  virtual void SetPenDashed(bool dashed) = 0;
  // Fills rectangles and lies behind every text.
  virtual void SetBrushColor(std::uint32_t color) = 0;
  virtual void SetFont(std::string_view face, int points) = 0;
  virtual void SetFontColor(std::uint32_t color) = 0;

  // Width in pixels of text (UTF-8) in the current font.
  virtual int TextWidth(std::string_view text) = 0;
  // Height in pixels of the current font as derived from its point size
  // (8 points at 96 pixels per inch give 11).
  virtual int CharacterHeight() = 0;

  // Fills with the brush colour; the right and bottom edges are left out.
  virtual void FillRect(int left, int top, int right, int bottom) = 0;
  // Draws from the start point up to, but not including, the end point.
  virtual void Line(int x0, int y0, int x1, int y1) = 0;
  // Joins the vertices in order; the final vertex's pixel is left out. Fewer
  // than two vertices draw nothing.
  virtual void Polyline(std::span<const CanvasPoint> points) = 0;
  // The same at real positions. A raster canvas rounds each to the nearest
  // pixel (halves to even) and draws that; a vector canvas keeps them.
  virtual void PolylineF(std::span<const CanvasPointF> points);
  // Writes text (UTF-8) in the font colour with its top-left corner at
  // (left, top), on a box of the brush colour that hides what lies beneath.
  virtual void TextOut(int left, int top, std::string_view text) = 0;
};

}  // namespace trimscribe
