// A page as its drawing program drew it: the stroked and filled paths, the
// text items and the placed images, in page points (1/72 inch) with y down
// from the page's top-left corner. Whoever reads the document (the PDF and SVG
// readers in render/, a test that builds a page) fills it; the vector chart
// and table readers take it as plain data.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "digitize/image.h"

namespace trimscribe {

struct VectorPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const VectorPoint&, const VectorPoint&) = default;
};

struct VectorRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;

  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  double CenterX() const { return (Left + Right) / 2; }
  double CenterY() const { return (Top + Bottom) / 2; }
  bool Contains(VectorPoint p, double margin = 0) const {
    return p.X >= Left - margin && p.X <= Right + margin && p.Y >= Top - margin &&
           p.Y <= Bottom + margin;
  }
};

struct VectorPath {
  // Each subpath as a polyline in page points, curves already flattened.
  std::vector<std::vector<VectorPoint>> Subpaths;
  bool Stroked = false;
  bool Filled = false;
  Rgb Stroke;
  Rgb Fill;
  double Width = 0;  // page points; 0 for a hairline
  // On and off lengths in page points; empty for a solid line.
  std::vector<double> Dashes;
};

struct VectorText {
  std::string Text;  // UTF-8
  VectorRect Box;
};

struct VectorImage {
  VectorRect Box;  // where it lies on the page
  int PixelWidth = 0;
  int PixelHeight = 0;
};

struct VectorPage {
  double Width = 0;  // page points
  double Height = 0;
  std::vector<VectorPath> Paths;
  std::vector<VectorText> Texts;
  std::vector<VectorImage> Images;
};

}  // namespace trimscribe
