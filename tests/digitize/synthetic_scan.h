// The scan of a chart the tests drew, made from what the test knows: the
// frame's corners and the grid lines and ticks at their true places, and the
// characters as the connected blobs of dark print outside the frame. It lets
// the axes finder be tested on its own, apart from the scan's line finding.
#pragma once

#include <algorithm>
#include <vector>

#include "digitize/scan.h"
#include "tests/digitize/labelled_chart.h"

namespace trimscribe::testing {

// Boxes of 8-connected print darker than `threshold` whose middles lie
// outside `frame`.
inline std::vector<TextBox> PrintBoxes(const RgbaImage& image, const Quad& frame,
                                       int threshold = 170) {
  const int w = image.Width, h = image.Height;
  std::vector<char> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  const auto dark = [&](int x, int y) {
    const Rgb c = OverPaper(image.At(x, y));
    return (c.R * 299 + c.G * 587 + c.B * 114) / 1000 < threshold &&
           std::max({c.R, c.G, c.B}) - std::min({c.R, c.G, c.B}) < 80;
  };
  std::vector<TextBox> boxes;
  std::vector<std::pair<int, int>> stack;
  for (int y0 = 0; y0 < h; ++y0) {
    for (int x0 = 0; x0 < w; ++x0) {
      const std::size_t i0 = static_cast<std::size_t>(y0) * w + x0;
      if (seen[i0] || !dark(x0, y0))
        continue;
      TextBox box{{x0, y0, x0, y0}, 0};
      stack.assign(1, {x0, y0});
      seen[i0] = 1;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++box.InkPixels;
        box.Bounds.Left = std::min(box.Bounds.Left, x);
        box.Bounds.Right = std::max(box.Bounds.Right, x);
        box.Bounds.Top = std::min(box.Bounds.Top, y);
        box.Bounds.Bottom = std::max(box.Bounds.Bottom, y);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
              continue;
            const std::size_t n = static_cast<std::size_t>(ny) * w + nx;
            if (!seen[n] && dark(nx, ny)) {
              seen[n] = 1;
              stack.emplace_back(nx, ny);
            }
          }
      }
      const PixelPoint middle{(box.Bounds.Left + box.Bounds.Right) / 2.0,
                              (box.Bounds.Top + box.Bounds.Bottom) / 2.0};
      // Long lines are the frame's and the ticks', not print.
      if (!frame.Contains(middle) && box.Bounds.Width() < w / 4 && box.Bounds.Height() < h / 4)
        boxes.push_back(box);
    }
  }
  return boxes;
}

inline SideMark Mark(PixelPoint where, bool grid) {
  SideMark mark;
  mark.Where = where;
  mark.Grid = grid;
  return mark;
}

inline ChartScan ScanOfLabelledChart(const LabelledChart& chart, const RgbaImage& image) {
  ChartScan scan;
  scan.Width = image.Width;
  scan.Height = image.Height;
  scan.Page = image;
  scan.Paper = {255, 255, 255};
  scan.TurnDegrees = chart.Options().Degrees;
  PlotFrame frame;
  const double low = chart.LowHz(), high = chart.HighHz();
  frame.Edge.Corners = {chart.Pixel(low, chart.TopDb()), chart.Pixel(high, chart.TopDb()),
                        chart.Pixel(high, chart.BottomDb()), chart.Pixel(low, chart.BottomDb())};
  frame.Inside = frame.Edge;
  frame.Drawn = {true, true, true, true};
  for (const double f : chart.GridFrequencies()) {
    frame.Marks[static_cast<int>(FrameSide::Bottom)].push_back(
        Mark(chart.Pixel(f, chart.BottomDb()), true));
    frame.Marks[static_cast<int>(FrameSide::Top)].push_back(
        Mark(chart.Pixel(f, chart.TopDb()), true));
  }
  for (const double level : chart.GridLevels()) {
    frame.Marks[static_cast<int>(FrameSide::Left)].push_back(Mark(chart.Pixel(low, level), true));
    frame.Marks[static_cast<int>(FrameSide::Right)].push_back(Mark(chart.Pixel(high, level), true));
  }
  for (const double degrees : chart.PhaseTicks())
    frame.Marks[static_cast<int>(FrameSide::Right)].push_back(
        Mark(chart.PhasePixel(degrees), false));
  scan.Text = PrintBoxes(image, frame.Edge);
  scan.Frame = frame;
  return scan;
}

}  // namespace trimscribe::testing
