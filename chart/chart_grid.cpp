// The chart grid painter. Linux does not trap on a division by zero or the
// log of a non-positive number, so the inputs that cannot give a scale are
// tested up front and end the painting where the scale would have faulted.
#include "chart/chart_grid.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "chart/pixel.h"
#include "model/axis.h"

namespace trimscribe {

namespace {

using chart_detail::RoundToPixel;

constexpr LineMark A = LineMark::Absent;
constexpr LineMark N = LineMark::Line;
constexpr LineMark L = LineMark::Labelled;

constexpr std::string_view kDegree = "\xC2\xB0";  // U+00B0 in UTF-8

// Built by appending in place: GCC 12 at -O3 misreads `" " + std::string` as
// an overlapping copy (a false -Wrestrict).
std::string LevelLabel(long long level) {
  std::string label(1, ' ');
  label += std::to_string(level);
  label += ' ';
  return label;
}

std::string PhaseLabel(long double degrees) {
  return std::to_string(std::llrint(degrees)) + std::string(kDegree);
}

// A label whose top edge is half a character above the real row y.
void DrawLevelLabels(Canvas& canvas, int width, long double y, long long level,
                     long double phaseDegrees) {
  const auto top = RoundToPixel(y - canvas.CharacterHeight() / 2.0L);
  if (!top)
    return;
  canvas.TextOut(0, *top, LevelLabel(level));
  const std::string phase = PhaseLabel(phaseDegrees);
  canvas.TextOut(width - canvas.TextWidth(phase), *top, phase);
}

void DrawGridLayer(Canvas& canvas, int width, int height, int verticalRangeDb, int gridStepDb,
                   double lowest, double highest, const DisplayColors& colors,
                   ChartScales& scales) {
  canvas.SetFont("Arial", 8);

  // The horizontal scale has no value for these inputs.
  const std::optional<FrequencyAxis> axis = FrequencyAxis::Spanning(lowest, highest, width);
  if (!axis)
    return;
  const double pixelsPerLnHz = static_cast<double>(axis->PixelsPerLnHz);
  scales.PixelsPerLnHz = pixelsPerLnHz;

  if (verticalRangeDb == 0)
    return;
  const double pixelsPerDb = static_cast<double>(height / (2.0L * verticalRangeDb));
  scales.PixelsPerDb = pixelsPerDb;

  canvas.SetPenColor(colors[kGridColor]);
  canvas.SetFontColor(colors[kLabelColor]);

  const int set = FrequencySetFor(pixelsPerLnHz);
  for (const FrequencyLineEntry& entry : kFrequencyLines) {
    const LineMark mark = entry.Marks[static_cast<std::size_t>(set)];
    if (mark == LineMark::Absent)
      continue;
    DrawFrequencyLine(canvas, height, mark == LineMark::Labelled ? entry.Label : std::string_view(),
                      *axis, entry.Frequency);
  }

  const LevelAxis levels{height / 2.0L, pixelsPerDb};
  // A row beyond the pixel range ends the lines on its side of the centre.
  bool belowEnded = false, aboveEnded = false;
  for (const LevelTick& tick : LevelTicks(verticalRangeDb, gridStepDb)) {
    if (tick.Level == 0) {
      canvas.Line(0, height / 2, width - 1, height / 2);
      const auto centreTop = RoundToPixel(levels.Centre - canvas.CharacterHeight() / 2.0L);
      if (centreTop) {
        canvas.TextOut(0, *centreTop, LevelLabel(0));
        const std::string zero = PhaseLabel(0);
        canvas.TextOut(width - canvas.TextWidth(zero), *centreTop, zero);
      }
      continue;
    }
    bool& ended = tick.Level < 0 ? belowEnded : aboveEnded;
    if (tick.OnEdge || ended)
      continue;
    const long double y = levels.Row(tick.Level);
    const auto row = RoundToPixel(y);
    if (!row) {
      ended = true;
      continue;
    }
    canvas.Line(0, *row, width - 1, *row);
    DrawLevelLabels(canvas, width, y, tick.Level, tick.PhaseDegrees);
  }
}

}  // namespace

// Marks per set: below 70, 70 to below 180, 180 to below 300, 300 and above
// pixels per ln Hz. A absent, N line without label, L labelled line.
const std::array<FrequencyLineEntry, 38> kFrequencyLines = {{
    {10, "10", {L, L, L, L}},
    {20, "20", {L, L, L, L}},
    {30, "30", {N, L, L, L}},
    {40, "40", {N, N, L, L}},
    {50, "50", {L, L, L, L}},
    {60, "60", {A, A, A, L}},
    {70, "70", {A, A, A, L}},
    {80, "80", {A, A, A, L}},
    {90, "90", {A, A, A, L}},
    {100, "100", {L, L, L, L}},
    {200, "200", {N, N, L, L}},
    {300, "300", {N, L, L, L}},
    {400, "400", {N, N, L, L}},
    {500, "500", {L, L, L, L}},
    {1000, "1k", {L, L, L, L}},
    {2000, "2k", {N, N, L, L}},
    {3000, "3k", {N, L, L, L}},
    {4000, "4k", {N, N, L, L}},
    {5000, "5k", {L, L, L, L}},
    {6000, "6k", {N, N, L, L}},
    {7000, "7k", {N, L, L, L}},
    {8000, "8k", {N, N, L, L}},
    {9000, "9k", {N, N, L, L}},
    {10000, "10k", {L, L, L, L}},
    {11000, "11k", {A, A, A, L}},
    {12000, "12k", {A, A, A, L}},
    {13000, "13k", {A, A, A, L}},
    {14000, "14k", {A, A, A, L}},
    {15000, "15k", {L, L, L, L}},
    {16000, "16k", {A, A, A, L}},
    {17000, "17k", {A, A, A, L}},
    {18000, "18k", {A, A, A, L}},
    {19000, "19k", {A, A, A, L}},
    {20000, "20k", {L, L, L, L}},
    // Drawn last; the densest set leaves them unlabelled.
    {600, "600", {N, N, L, N}},
    {700, "700", {N, L, L, N}},
    {800, "800", {N, N, L, N}},
    {900, "900", {N, N, L, N}},
}};

std::vector<LevelTick> LevelTicks(int verticalRangeDb, int gridStepDb) {
  std::vector<LevelTick> ticks;
  if (verticalRangeDb == 0)
    return ticks;
  ticks.push_back({0, 0, false});
  // A step of 0 or below would never reach the range.
  if (gridStepDb <= 0)
    return ticks;
  for (const int sign : {-1, +1}) {
    for (long long k = 1; k * gridStepDb <= verticalRangeDb; ++k) {
      ticks.push_back({sign * k * gridStepDb, sign * 180.0L * k * gridStepDb / verticalRangeDb,
                       k * gridStepDb >= verticalRangeDb});
    }
  }
  return ticks;
}

int FrequencySetFor(double pixelsPerLnHz) {
  if (pixelsPerLnHz < 70)
    return 0;
  if (pixelsPerLnHz < 180)
    return 1;
  if (pixelsPerLnHz < 300)
    return 2;
  return 3;
}

void DrawChartGrid(Canvas& canvas, int width, int height, int verticalRangeDb, int gridStepDb,
                   double lowest, double highest, const DisplayColors& colors,
                   ChartScales& scales) {
  canvas.SetPenWidth(1);
  canvas.SetBrushColor(colors[kBackgroundColor]);
  canvas.FillRect(0, 0, width, height);
  // A fault while drawing ends the grid quietly; what is drawn stays.
  try {
    DrawGridLayer(canvas, width, height, verticalRangeDb, gridStepDb, lowest, highest, colors,
                  scales);
  } catch (const std::exception&) {
  }
}

void DrawFrequencyLine(Canvas& canvas, int height, std::string_view label,
                       const FrequencyAxis& axis, double frequency) {
  if (!(frequency > 0))
    return;
  if (!(std::log(static_cast<long double>(frequency)) > axis.LnLowest))
    return;
  // A column beyond the pixel range lies far right of any canvas.
  const auto x = RoundToPixel(axis.Column(frequency));
  if (!x || *x <= 0)
    return;
  canvas.Line(*x, 0, *x, height - 1);
  if (label.empty())
    return;
  const auto left = RoundToPixel(*x - canvas.TextWidth(label) / 2.0L);
  if (left)
    canvas.TextOut(*left, height - 1 - canvas.CharacterHeight(), label);
}

}  // namespace trimscribe
