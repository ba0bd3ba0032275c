// Points, rectangles and quadrilaterals in image pixels, and the points of a
// curve read off them. In pixels (0, 0) is the centre
// of the top-left pixel, x to the right, y down.
#pragma once

#include <array>

namespace trimscribe {

struct PixelPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// Whole pixels, edges included.
struct PixelRect {
  int Left = 0;
  int Top = 0;
  int Right = -1;
  int Bottom = -1;
  bool Contains(double x, double y) const {
    return x >= Left - 0.5 && x <= Right + 0.5 && y >= Top - 0.5 && y <= Bottom + 0.5;
  }
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Four corners clockwise from the top left, as the page lies (turned,
// keystoned): a rectangle of the printed page seen in the image.
struct Quad {
  std::array<PixelPoint, 4> Corners{};  // top left, top right, bottom right, bottom left
  const PixelPoint& TopLeft() const { return Corners[0]; }
  const PixelPoint& TopRight() const { return Corners[1]; }
  const PixelPoint& BottomRight() const { return Corners[2]; }
  const PixelPoint& BottomLeft() const { return Corners[3]; }
  // Whether the point lies inside (edges included); the quadrilateral is
  // convex and clockwise.
  bool Contains(PixelPoint point) const;
  // The smallest rectangle of whole pixels that holds it.
  PixelRect Bounds() const;
};

// A point of a curve: where it lies in the image and what it reads.
struct TracePoint {
  double X = 0;  // pixels
  double Y = 0;
  double Frequency = 0;  // Hz
  double Level = 0;      // dB
};

}  // namespace trimscribe
