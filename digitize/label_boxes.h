// Tick labels put together from the boxes of their characters, in the
// frame's own upright coordinates (x along the bottom side, y down the left
// side, pixels): characters close beside each other on one line make a
// label, and a label's trailing characters that sit raised and small are its
// exponent (10 with a raised 3) or a degree sign, told apart by geometry
// alone. Pure, so it is tested without images.
#pragma once

#include <cstddef>
#include <vector>

namespace trimscribe {

struct GlyphBox {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
};

struct LabelBox {
  GlyphBox Bounds;
  // The characters on the baseline, and the raised ones after them (empty
  // for most labels).
  GlyphBox Base;
  std::vector<std::size_t> BaseGlyphs;
  std::vector<std::size_t> RaisedGlyphs;
  GlyphBox Raised;
  // The base characters' own boxes, left to right.
  std::vector<GlyphBox> BaseBoxes;
  // The height of a digit: the base characters' tallest.
  double DigitHeight = 0;
  // Set where a raised part was found touching the base (Raised holds it).
  bool TouchingRaised = false;
  bool HasRaised() const { return !RaisedGlyphs.empty() || TouchingRaised; }
};

// Labels from character boxes, left to right within a line, lines top to
// bottom. Pieces of one character (cut apart where a line was taken out)
// are joined first, so the indices below are of the joined boxes. Two characters belong to one
// label when they overlap in height and the gap between them is below `gapShare` of the taller
// one's height (a space inside "1 kHz" is less, the gap between two labels more).
std::vector<LabelBox> GroupLabels(const std::vector<GlyphBox>& glyphs, double gapShare = 0.8);

// The label strip beside one side of the frame: the first line (bottom, top)
// or column (left, right) of labels beyond `edge`, leaving out print further
// out such as the axis title; one within four digits of the side comes
// before any further out. `outward` is +1 when the strip lies at larger
// coordinates than the edge (below the bottom side, right of the right
// side), -1 otherwise; `horizontal` is true for the bottom and top sides.
std::vector<LabelBox> LabelStrip(const std::vector<LabelBox>& labels, double edge, int outward,
                                 bool horizontal);

}  // namespace trimscribe
