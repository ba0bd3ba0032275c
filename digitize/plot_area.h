// The plot area of a chart image and the long straight lines printed on it
// (frame, axis and grid lines), which are never the curve whatever their ink.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "digitize/geometry.h"
#include "digitize/image.h"

namespace trimscribe {

// The pixels that lie on long runs of ink (anything that is not the paper)
// along a row or down a column: a fifth of the image's width or height at
// least. One pass over the image.
class StraightLines {
 public:
  StraightLines(const RgbaImage& image, Rgb paper);

  // Whether the pixel lies on a long horizontal or vertical run.
  bool OnLine(int x, int y) const { return OnRow(x, y) || OnColumn(x, y); }
  bool OnRow(int x, int y) const;
  bool OnColumn(int x, int y) const;

  // A run: at `At` (the row's y or the column's x), from `From` to `To`.
  struct Run {
    int At = 0;
    int From = 0;
    int To = 0;
  };
  const std::vector<Run>& RowRuns() const { return rowRuns_; }
  const std::vector<Run>& ColumnRuns() const { return columnRuns_; }

 private:
  // Per row (per column), the index range of its runs in rowRuns_
  // (columnRuns_).
  std::vector<std::pair<int, int>> rows_;
  std::vector<std::pair<int, int>> columns_;
  std::vector<Run> rowRuns_;
  std::vector<Run> columnRuns_;
};

// The inside of the chart's frame: the largest rectangle whose four sides
// are long straight lines, or the one that holds `around` when given (the
// reference points' span, so that of two panels the one read is chosen).
// Nothing when no frame is printed.
std::optional<PixelRect> FindPlotArea(const StraightLines& lines,
                                      std::optional<PixelRect> around = std::nullopt);
std::optional<PixelRect> FindPlotArea(const RgbaImage& image,
                                      std::optional<PixelRect> around = std::nullopt);

}  // namespace trimscribe
