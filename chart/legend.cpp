#include "chart/legend.h"

#include <algorithm>

namespace trimscribe {

namespace {

constexpr int kPadding = 5;
constexpr int kSampleLength = 24;
constexpr int kTop = 6;

}  // namespace

void DrawLegend(Canvas& canvas, int width, std::span<const LegendEntry> entries,
                const DisplayColors& colors) {
  if (entries.empty())
    return;
  canvas.SetFont("Arial", 8);
  canvas.SetFontColor(colors[kLabelColor]);
  canvas.SetBrushColor(colors[kBackgroundColor]);
  const int rowHeight = canvas.CharacterHeight() + 4;
  int textWidth = 0;
  for (const LegendEntry& entry : entries)
    textWidth = std::max(textWidth, canvas.TextWidth(entry.Name));
  const int boxWidth = 3 * kPadding + kSampleLength + textWidth;
  const int boxHeight = 2 * kPadding + rowHeight * static_cast<int>(entries.size()) - 4;
  const int right = width - kLegendRightMargin;
  const int left = right - boxWidth;
  const int bottom = kTop + boxHeight;

  canvas.FillRect(left, kTop, right, bottom);
  canvas.SetPenWidth(1);
  canvas.SetPenDashed(false);
  canvas.SetPenColor(colors[kGridColor]);
  // A closed frame: each side leaves out its end pixel, which the next one
  // starts on.
  canvas.Line(left, kTop, right - 1, kTop);
  canvas.Line(right - 1, kTop, right - 1, bottom - 1);
  canvas.Line(right - 1, bottom - 1, left, bottom - 1);
  canvas.Line(left, bottom - 1, left, kTop);

  int top = kTop + kPadding;
  for (const LegendEntry& entry : entries) {
    const int middle = top + canvas.CharacterHeight() / 2;
    canvas.SetPenColor(entry.Color);
    canvas.SetPenDashed(entry.Dashed);
    canvas.Line(left + kPadding, middle, left + kPadding + kSampleLength, middle);
    canvas.TextOut(left + 2 * kPadding + kSampleLength, top, entry.Name);
    top += rowHeight;
  }
  canvas.SetPenDashed(false);
}

}  // namespace trimscribe
