// The one scan of a chart image, made once and handed to every later stage
// (the axes finder, the colour choice, the curve paths, the checks and the
// window's drawing): the paper and light normalised, the page's turn, the
// plot frame as a quadrilateral, the straight lines printed on the page (frame,
// grid, ticks) with their widths, the text and compact marks as boxes, the
// legend, and the chart's palette of inks with every pixel sorted into one.
// No later stage looks for lines, frames or inks of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "digitize/geometry.h"
#include "digitize/image.h"

namespace trimscribe {

// A straight line printed on the page as it lies (turned, keystoned): the
// segment along its middle and its thickness across.
struct PageLine {
  PixelPoint From;
  PixelPoint To;
  double Width = 1;  // pixels across
  Rgb Ink;
  // More along x than along y.
  bool Horizontal() const;
  double Length() const;
};

enum class FrameSide { Top = 0, Right = 1, Bottom = 2, Left = 3 };

// A grid line or tick mark meeting one side of the frame.
struct SideMark {
  // Where it meets the side: 0 at the side's first corner, 1 at its second,
  // corners taken clockwise (the bottom side runs from bottom right to
  // bottom left, the left side from bottom left to top left).
  double At = 0;
  PixelPoint Where;      // the same point in image pixels
  double Width = 1;      // pixels across
  double Length = 0;     // how far it reaches from the side, pixels
  bool Grid = false;     // runs across the plot to the far side (a grid line)
  bool Outward = false;  // a tick drawn outside the frame
};

// The plot frame. A chart with only two axes drawn (left and bottom) has the
// other two sides at the ends of those axes.
struct PlotFrame {
  // The middle of the frame lines, where the axes' end values lie.
  Quad Edge;
  // The inside of the lines: where a curve may be.
  Quad Inside;
  std::array<bool, 4> Drawn{};                 // by FrameSide: a line is printed there
  std::array<double, 4> LineWidth{};           // by FrameSide, pixels; 0 where not drawn
  std::array<std::vector<SideMark>, 4> Marks;  // by FrameSide, in order along the side
};

// A box of text or a compact mark (characters, legend samples, markers):
// ink that is neither a long line nor long enough to be part of a curve.
struct TextBox {
  PixelRect Bounds;
  int InkPixels = 0;
};

// One of the few inks printed on the chart.
struct ChartInk {
  Rgb Color;          // on the normalised page
  double Share = 0;   // of all inked pixels, 0 to 1
  bool Grey = false;  // black or a grey: frames, grids and lettering mostly are
};

// What each pixel of the normalised page is, as bits.
enum PixelLayer : std::uint8_t {
  kOnHorizontalLine = 1,  // on a long straight line across the page
  kOnVerticalLine = 2,    // on a long straight line down the page
  kInTextBox = 4,         // inside a text box or compact mark
  kOutsideFrame = 8,      // outside the plot frame (everything, without one)
};

// An ink index of a pixel that is the paper.
inline constexpr std::int8_t kPaperInk = -1;

struct ChartScan {
  int Width = 0;
  int Height = 0;
  // The page with its paper made white: the background (uneven light,
  // vignetting, shadow, tinted paper) estimated at a large scale and divided
  // out.
  RgbaImage Page;
  Rgb Paper;  // the paper as it was before normalising
  // How far the page is turned, clockwise, from its long lines.
  double TurnDegrees = 0;
  // How far the frame's corners are from right angles, the largest, in
  // degrees: 0 for a scan, a few for a photo of a page on a table.
  double KeystoneDegrees = 0;
  std::optional<PlotFrame> Frame;
  // Every frame found, largest first (Frame is the first): a page of
  // several panels has one each.
  std::vector<PlotFrame> Panels;
  // Every long straight line: frame, grid and axis lines.
  std::vector<PageLine> Lines;
  std::vector<TextBox> Text;
  std::optional<PixelRect> Legend;
  // The printed inks, commonest first (the paper is not one of them).
  std::vector<ChartInk> Palette;
  // Per pixel, row after row: the index into Palette of its nearest ink, or
  // kPaperInk; and its PixelLayer bits.
  std::vector<std::int8_t> Inks;
  std::vector<std::uint8_t> Layers;

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
           static_cast<std::size_t>(x);
  }
  int InkAt(int x, int y) const { return Inks[Index(x, y)]; }
  std::uint8_t LayersAt(int x, int y) const { return Layers[Index(x, y)]; }
  bool OnLine(int x, int y) const {
    return (Layers[Index(x, y)] & (kOnHorizontalLine | kOnVerticalLine)) != 0;
  }
  // The palette entry nearest a colour (a given curve colour, a click's),
  // or -1 when the palette is empty.
  int NearestInk(Rgb color) const;
};

struct ScanSettings {
  // A line is long from this share of the page's width or height.
  double LongLine = 0.2;
  // The page is looked for turned up to this many degrees either way.
  double MostTurnDegrees = 5;
};

// Scans a chart image, which becomes the scan's page (hand it over with
// std::move when it is not needed after: a copy of a large image costs more
// than some stages of the scan). Throws DigitizeError for an image too small
// to hold a chart.
ChartScan ScanChart(RgbaImage image, const ScanSettings& settings = {});

}  // namespace trimscribe
