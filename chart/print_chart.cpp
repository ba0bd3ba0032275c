#include "chart/print_chart.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_grid.h"
#include "chart/pixel.h"
#include "model/axis.h"

namespace trimscribe {

namespace {

constexpr const char* kFace = "Arial";
constexpr int kWindowPoints = 8;
// Pictures up to this height keep the window's line widths.
constexpr double kPenReferenceHeight = 900;

std::string LevelText(long long level) {
  return std::to_string(level);
}

std::string PhaseText(long double degrees) {
  return std::to_string(std::llrint(degrees)) + "\u00B0";
}

// The levels that get a label: every grid step from the bottom edge to the
// top edge, 0 included, bottom first.
std::vector<long long> LabelledLevels(int verticalRangeDb, int gridStepDb) {
  std::vector<long long> levels;
  if (verticalRangeDb <= 0 || gridStepDb <= 0)
    return levels;
  for (const LevelTick& tick : LevelTicks(verticalRangeDb, gridStepDb))
    levels.push_back(tick.Level);
  std::sort(levels.begin(), levels.end());
  return levels;
}

std::string FrequencyLabel(double frequency) {
  const long long hertz = std::llrint(frequency);
  if (hertz >= 1000 && hertz % 1000 == 0)
    return std::to_string(hertz / 1000) + "k";
  return std::to_string(hertz);
}

// Each multiple 1 to 9 of each decade from below `lowest` up to `highest`.
template <typename Visit>
void ForEachDecadeMultiple(double lowest, double highest, const Visit& visit) {
  if (!(lowest > 0) || !(highest > lowest))
    return;
  for (double decade = std::pow(10.0, std::floor(std::log10(lowest))); decade <= highest;
       decade *= 10) {
    for (int multiple = 1; multiple <= 9; ++multiple) {
      const double frequency = decade * multiple;
      if (frequency >= lowest && frequency <= highest)
        visit(frequency, multiple);
    }
  }
}

int WidestLevelLabel(Canvas& canvas, int verticalRangeDb) {
  return std::max(canvas.TextWidth(LevelText(-verticalRangeDb)),
                  canvas.TextWidth(LevelText(verticalRangeDb)));
}

}  // namespace

std::vector<double> PrintFrequencyLabels(double lowest, double highest) {
  std::vector<double> labels;
  ForEachDecadeMultiple(lowest, highest, [&](double frequency, int multiple) {
    if (multiple == 1 || multiple == 2 || multiple == 5)
      labels.push_back(frequency);
  });
  return labels;
}

void DrawPrintGrid(Canvas& canvas, int width, int height, int verticalRangeDb, int gridStepDb,
                   double lowest, double highest, const DisplayColors& colors,
                   ChartScales& scales) {
  using chart_detail::RoundToPixel;
  canvas.SetPenWidth(1);
  canvas.SetPenDashed(false);
  canvas.SetBrushColor(colors[kBackgroundColor]);
  canvas.FillRect(0, 0, width, height);
  const std::optional<FrequencyAxis> axis = FrequencyAxis::Spanning(lowest, highest, width);
  if (!axis || verticalRangeDb == 0)
    return;
  scales.PixelsPerLnHz = static_cast<double>(axis->PixelsPerLnHz);
  scales.PixelsPerDb = static_cast<double>(height / (2.0L * verticalRangeDb));
  // The light lines first, so that the heavy ones cross over them.
  for (const bool heavy : {false, true}) {
    canvas.SetPenColor(heavy ? colors[kGridColor] : kPrintMinorGridColor);
    canvas.SetPenWidth(heavy ? 2 : 1);
    ForEachDecadeMultiple(lowest, highest, [&](double frequency, int multiple) {
      const auto x = RoundToPixel(axis->Column(frequency));
      if ((multiple == 1) == heavy && x && *x > 0 && *x < width)
        canvas.Line(*x, 0, *x, height);
    });
    const LevelAxis levels{height / 2.0L, scales.PixelsPerDb};
    for (const LevelTick& tick : LevelTicks(verticalRangeDb, gridStepDb)) {
      const auto y = RoundToPixel(levels.Row(tick.Level));
      if ((tick.Level == 0) == heavy && !tick.OnEdge && y)
        canvas.Line(0, *y, width, *y);
    }
  }
  canvas.SetPenWidth(1);
}

int PrintFontPoints(int height) {
  // 1/60 of the height in pixels, at 96 pixels per inch.
  const double points = height / 60.0 * 72.0 / 96.0;
  return std::max(kWindowPoints, static_cast<int>(std::lrint(points)));
}

PrintLayout LayoutPrintChart(Canvas& canvas, int width, int height, int verticalRangeDb,
                             bool titled) {
  PrintLayout layout;
  layout.FontPoints = PrintFontPoints(height);
  layout.TitlePoints = static_cast<int>(std::lrint(layout.FontPoints * 1.3));
  layout.FontScale = static_cast<double>(layout.FontPoints) / kWindowPoints;
  layout.PenScale = std::max(1.0, height / kPenReferenceHeight);

  canvas.SetFont(kFace, layout.TitlePoints);
  const int titleHeight = canvas.CharacterHeight();
  canvas.SetFont(kFace, layout.FontPoints);
  const int text = canvas.CharacterHeight();
  const int pad = std::max(4, text / 2);
  const int phaseWidth = std::max(canvas.TextWidth(PhaseText(-180)), canvas.TextWidth("180\u00B0"));

  layout.Left = pad + WidestLevelLabel(canvas, verticalRangeDb) + pad;
  // The top level label stands half a line above the plot.
  layout.Top = pad + (titled ? titleHeight + pad : 0) + text + pad + text / 2;
  const int right = pad + phaseWidth + pad;
  const int bottom = pad + text + pad + text + pad;
  layout.Width = std::max(1, width - layout.Left - right);
  layout.Height = std::max(1, height - layout.Top - bottom);
  return layout;
}

void FillPrintBackground(Canvas& canvas, int width, int height, const DisplayColors& colors) {
  canvas.SetBrushColor(colors[kBackgroundColor]);
  canvas.FillRect(0, 0, width, height);
}

void DrawPrintFrame(Canvas& canvas, const PrintLayout& layout, int width, int verticalRangeDb,
                    int gridStepDb, double lowest, const ChartScales& scales,
                    const std::string& title, const DisplayColors& colors) {
  using chart_detail::RoundToPixel;
  canvas.SetBrushColor(colors[kBackgroundColor]);
  canvas.SetFontColor(colors[kLabelColor]);
  canvas.SetPenColor(colors[kGridColor]);
  canvas.SetPenDashed(false);
  canvas.SetPenWidth(std::max(1, static_cast<int>(std::lrint(layout.PenScale))));

  const int left = layout.Left;
  const int top = layout.Top;
  const int right = layout.Left + layout.Width;
  const int bottom = layout.Top + layout.Height;
  // The frame: each side leaves out its end pixel, which the next starts on.
  canvas.Line(left - 1, top - 1, right, top - 1);
  canvas.Line(right, top - 1, right, bottom);
  canvas.Line(right, bottom, left - 1, bottom);
  canvas.Line(left - 1, bottom, left - 1, top - 1);

  canvas.SetFont(kFace, layout.FontPoints);
  const int text = canvas.CharacterHeight();
  const int pad = std::max(4, text / 2);

  // Level labels left of the plot, phase labels right of it, each centred
  // on its row; a label that would touch the one before is left out.
  if (verticalRangeDb > 0 && scales.PixelsPerDb > 0) {
    const LevelAxis levels{layout.Height / 2.0L, scales.PixelsPerDb};
    std::optional<int> lastTop;
    for (long long level : LabelledLevels(verticalRangeDb, gridStepDb)) {
      const auto row = RoundToPixel(top + levels.Row(level) - text / 2.0L);
      if (!row || (lastTop && *lastTop - *row < text))
        continue;
      lastTop = row;
      const std::string dB = LevelText(level);
      canvas.TextOut(left - pad - canvas.TextWidth(dB), *row, dB);
    }
    // The phase axis on the right: ±180 degrees over the chart's height,
    // a tick and a label every 45 degrees.
    const int tick = std::max(3, pad / 2);
    std::optional<int> lastPhaseTop;
    for (int degrees = -180; degrees <= 180; degrees += kPrintPhaseStep) {
      const long double y =
          top + levels.Row(static_cast<long double>(degrees) * verticalRangeDb / 180);
      const auto tickRow = RoundToPixel(y);
      const auto row = RoundToPixel(y - text / 2.0L);
      if (!row || !tickRow || (lastPhaseTop && *lastPhaseTop - *row < text))
        continue;
      lastPhaseTop = row;
      canvas.Line(right, *tickRow, right + tick, *tickRow);
      canvas.TextOut(right + pad, *row, PhaseText(degrees));
    }
  }

  // Frequency labels under the plot: the grid's labelled lines for a scale
  // as dense as the labels are large, left to right, none overlapping.
  if (lowest > 0 && scales.PixelsPerLnHz > 0) {
    const FrequencyAxis axis = FrequencyAxis::FromLowest(lowest, scales.PixelsPerLnHz);
    const double highest = static_cast<double>(axis.FrequencyAt(layout.Width));
    int lastRight = 0;
    for (const double frequency : PrintFrequencyLabels(lowest, highest)) {
      const auto column = RoundToPixel(axis.Column(frequency));
      if (!column || *column < 0 || *column >= layout.Width)
        continue;
      const std::string label = FrequencyLabel(frequency);
      const int labelWidth = canvas.TextWidth(label);
      const int labelLeft = left + *column - labelWidth / 2;
      if (labelLeft < lastRight + pad || labelLeft + labelWidth > width)
        continue;
      canvas.TextOut(labelLeft, bottom + pad, label);
      lastRight = labelLeft + labelWidth;
    }
  }

  // Axis titles: frequency centred under its labels, level and phase above
  // their columns of labels.
  canvas.TextOut(left + (layout.Width - canvas.TextWidth(kFrequencyTitle)) / 2,
                 bottom + pad + text + pad, kFrequencyTitle);
  const int titlesTop = top - text / 2 - pad - text;
  canvas.TextOut(pad, titlesTop, kLevelTitle);
  canvas.TextOut(width - pad - canvas.TextWidth(kPhaseTitle), titlesTop, kPhaseTitle);

  if (!title.empty()) {
    canvas.SetFont(kFace, layout.TitlePoints);
    canvas.TextOut(std::max(0, (width - canvas.TextWidth(title)) / 2), pad, title);
  }
  canvas.SetPenWidth(1);
}

}  // namespace trimscribe
