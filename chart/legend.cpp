/*
 * Measures the names first, sizes a box from them, then paints back to front: background, frame,
 * and one row per entry. The font has to be set before measuring, because row height and text
 * width both come from the canvas's current font.
 */
#include "chart/legend.h"

#include <algorithm>
#include <cmath>

namespace trimscribe {

namespace {

constexpr int kPaddingPixels = 5;
constexpr int kSampleLengthPixels = 24;
constexpr int kTopPixels = 6;
constexpr int kRowGapPixels = 4;

}  // namespace

void DrawLegend(Canvas& canvas, int width, std::span<const LegendEntry> entries,
                const DisplayColors& colors, double scale) {
  if (entries.empty())
    return;
  // A scale below 1 leaves the length unchanged; 5 at scale 2.5 gives 12, since lrint takes 12.5
  // to the even neighbour.
  const auto scaled = [&](int length) {
    return std::max(length, static_cast<int>(std::lrint(length * scale)));
  };
  const int padding = scaled(kPaddingPixels);
  const int sampleLength = scaled(kSampleLengthPixels);
  const int boxTop = scaled(kTopPixels);
  const int gap = scaled(kRowGapPixels);
  canvas.SetFont("Arial", 8);
  canvas.SetFontColor(colors[kLabelColor]);
  canvas.SetBrushColor(colors[kBackgroundColor]);
  const int rowHeight = canvas.CharacterHeight() + gap;
  int textWidth = 0;
  for (const LegendEntry& entry : entries)
    textWidth = std::max(textWidth, canvas.TextWidth(entry.Name));
  // One padding each before the sample, between sample and name, and after the widest name.
  const int boxWidth = 3 * padding + sampleLength + textWidth;
  // The last row has no gap below it: two entries at scale 1 with 11-pixel characters give 10 + 2
  // * 15 - 4 = 36.
  const int boxHeight = 2 * padding + rowHeight * static_cast<int>(entries.size()) - gap;
  const int right = width - kLegendRightMargin;
  const int left = right - boxWidth;
  const int bottom = boxTop + boxHeight;

  canvas.FillRect(left, boxTop, right, bottom);
  canvas.SetPenWidth(1);
  canvas.SetPenDashed(false);
  canvas.SetPenColor(colors[kGridColor]);
  // A closed frame: each side leaves out its end pixel, which the next one
  // starts on.
  canvas.Line(left, boxTop, right - 1, boxTop);
  canvas.Line(right - 1, boxTop, right - 1, bottom - 1);
  canvas.Line(right - 1, bottom - 1, left, bottom - 1);
  canvas.Line(left, bottom - 1, left, boxTop);

  int top = boxTop + padding;
  for (const LegendEntry& entry : entries) {
    const int middle = top + canvas.CharacterHeight() / 2;
    canvas.SetPenColor(entry.Color);
    canvas.SetPenDashed(entry.Dashed);
    canvas.Line(left + padding, middle, left + padding + sampleLength, middle);
    canvas.TextOut(left + 2 * padding + sampleLength, top, entry.Name);
    top += rowHeight;
  }
  canvas.SetPenDashed(false);
}

}  // namespace trimscribe
