// The chart's fixed layer: background, logarithmic frequency lines, level
// lines and their labels, and the scales that map frequency and level to
// pixels along the axes of model/axis.h, with
// PixelsPerLnHz = width / ln(highest / lowest),
// PixelsPerDb = height / (2 * VerticalRangeDb) and, for phase,
// height / (2 pi) pixels per radian; the centre height / 2 is a real number.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chart/canvas.h"
#include "model/axis.h"
#include "model/editor_state.h"

namespace trimscribe {

// How a frequency appears in one set of frequency lines.
enum class LineMark : std::uint8_t { Absent, Line, Labelled };

inline constexpr int kFrequencySets = 4;

struct FrequencyLineEntry {
  double Frequency;
  std::string_view Label;
  // Indexed by set, sparsest first (see FrequencySetFor).
  std::array<LineMark, kFrequencySets> Marks;
};

// Every frequency line in drawing order: ascending from 10 Hz to 20 kHz
// except that 600 to 900 Hz come last.
extern const std::array<FrequencyLineEntry, 38> kFrequencyLines;

// One level of the chart's level grid and the phase its row stands for.
struct LevelTick {
  long long Level;  // dB
  long double PhaseDegrees;
  // On the chart's top or bottom edge: labelled in a picture's frame, no
  // line inside the chart.
  bool OnEdge;
};

// The level grid as data, in the window's drawing order: the centre, then
// every grid step below it down to the bottom edge, then above it up to the
// top edge. Only the centre for a step of 0 or below; nothing for a range of
// 0.
std::vector<LevelTick> LevelTicks(int verticalRangeDb, int gridStepDb);

// The set for a horizontal scale: 0 below 70 pixels per ln Hz, 1 from 70,
// 2 from 180, 3 from 300 (each bound belongs to the denser set).
int FrequencySetFor(double pixelsPerLnHz);

// Paints the whole area and stores both scales. Inputs the scales cannot be
// computed from (lowest <= 0, highest == lowest, a non-positive ratio,
// verticalRangeDb 0) leave the background only; a scale not yet computed
// keeps its previous value. Leaves the pen at 1 pixel in slot 2, the brush
// in slot 0 and the font "Arial" 8 points in slot 3.
void DrawChartGrid(Canvas& canvas, int width, int height, int verticalRangeDb, int gridStepDb,
                   double lowest, double highest, const DisplayColors& colors, ChartScales& scales);

// One vertical line at the frequency's column on the axis, with the label (if
// any) centred under it at the bottom edge. Nothing is drawn at or left of
// column 0; nothing is tested against the right edge.
void DrawFrequencyLine(Canvas& canvas, int height, std::string_view label,
                       const FrequencyAxis& axis, double frequency);

}  // namespace trimscribe
