// The inks of a chart image: the paper, the few colours printed on it, which
// pixels belong to the curve's ink, and the search for the curve's colour.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "digitize/axis_calibration.h"
#include "digitize/geometry.h"
#include "digitize/image.h"
#include "digitize/scan.h"

namespace trimscribe {

// Colour distance (Euclidean in RGB, 0 to 441) within which a pixel counts as
// the curve's ink. The default takes in the blends JPEG and anti-aliasing
// leave at a curve's edges, and stays clear of paper, grey grid lines and a
// second curve of another hue.
inline constexpr double kDefaultTolerance = 100;
// The largest tolerance offered: the distance from black to white,
// 255 * sqrt(3) = 441.7, in whole steps.
inline constexpr int kMaxTolerance = 441;

// The paper and the few colours printed on it (grid, lettering, curves), as
// the commonest distinct colours of the image, commonest first.
struct ChartInks {
  Rgb Paper;
  std::vector<Rgb> Printed;
};
ChartInks FindInks(const RgbaImage& image);

// Sorts pixels into the curve's ink and the rest. Anti-aliasing and JPEG
// leave blends of each ink with the paper, so a pixel is judged by the
// nearest of those blend lines rather than the nearest colour: a grey text
// edge lies on the line from paper to black, not near the curve's blue,
// however close the two colours are. A pixel belongs to the curve when it
// lies within the tolerance of the curve's colour, nearer to it than to the
// paper, and nearer the curve's blend line than any other ink's.
class InkClassifier {
 public:
  InkClassifier(Rgb curve, const ChartInks& inks, double tolerance);
  bool IsCurve(Rgba pixel) const {
    const Rgb color = OverPaper(pixel);
    const int toCurve = DistanceSquared(color, curve_.Ink);
    if (toCurve > limit_ || toCurve >= DistanceSquared(color, paper_))
      return false;
    const float own = curve_.Distance(color, paper_);
    for (const BlendLine& other : others_) {
      if (other.Distance(color, paper_) < own)
        return false;
    }
    return true;
  }

 private:
  // The colours between the paper and an ink.
  struct BlendLine {
    Rgb Ink;
    float Dr = 0, Dg = 0, Db = 0, Length2 = 1;
    BlendLine(Rgb ink, Rgb paper);
    // Squared distance of a colour from the line's segment.
    float Distance(Rgb color, Rgb paper) const {
      const float r = static_cast<float>(color.R - paper.R);
      const float g = static_cast<float>(color.G - paper.G);
      const float b = static_cast<float>(color.B - paper.B);
      const float t = std::clamp((r * Dr + g * Dg + b * Db) / Length2, 0.0f, 1.0f);
      const float er = r - t * Dr, eg = g - t * Dg, eb = b - t * Db;
      return er * er + eg * eg + eb * eb;
    }
  };

  BlendLine curve_;
  Rgb paper_;
  std::vector<BlendLine> others_;
  int limit_;
};

// The most common colour of the image (quantised, then averaged): the paper.
Rgb PaperColor(const RgbaImage& image);

// The colour of the ink under a click: of the pixels within a few pixels of
// it, the one that stands out most from the paper, so a click on a curve's
// pale edge still gives its core colour.
Rgb PickColor(const RgbaImage& image, PixelPoint click);

// A colour that draws a curve on the chart, with the share of the plot's
// width over which it does (0 to 1).
struct CurveColorChoice {
  Rgb Color;
  double Share = 0;
};

// The colours that draw like a curve inside the plot area, best first: one
// thin run per column over a long span of the plot, as a function of
// frequency does. Every ink counts, black and grey included; pixels on long
// straight lines (frame, grid, axes) are set aside first, and lettering and
// markers meet too few columns to rank. A pale shade of a better colour (its
// blend with the paper, as JPEG and anti-aliasing leave around a line) is
// not listed apart.
std::vector<CurveColorChoice> RankCurveColors(const ChartScan& scan, const PixelRect& area);

// The ink a curve of the colour the user gave is printed in on this chart.
// JPEG and scanning shift a printed colour: of the colours that draw a curve
// (`choices`, from RankCurveColors), the nearest within kDefaultTolerance.
// Blur thins an ink out into the paper, so on a blurred page nothing printed
// comes within the tolerance (the default at least) of the colour as named;
// black lettering and a black frame turn grey with the curve. There it is
// the strongest of the curve colours that is a shade of the one given, a
// blend of it with the paper holding at least two fifths of it. Otherwise
// the colour as given, for the tracer to say it draws no curve.
Rgb PrintedInk(const ChartScan& scan, const std::vector<CurveColorChoice>& choices, Rgb given,
               double tolerance);

// The best of RankCurveColors inside the frame (the whole image when no
// frame is found); nothing when no colour draws a curve.
std::optional<Rgb> FindCurveColor(const RgbaImage& image);

}  // namespace trimscribe
