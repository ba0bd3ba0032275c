// The print style of a chart picture: a light chart inside margins that hold
// the tick labels, the axis titles and an optional title, with texts and
// lines sized for the picture rather than for the window.
//
// The chart itself is drawn by the window's painters on an AreaCanvas for
// the plot rectangle, with their texts hidden; DrawPrintFrame then labels
// the axes around it from the same tables the grid painter walks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/canvas.h"
#include "model/editor_state.h"

namespace trimscribe {

// How an exported picture looks: as the window's chart, or for print.
enum class ChartStyle { Screen, Print };

// Light background, dark grid and labels; curves in dark ink.
inline constexpr DisplayColors kPrintColors = {
    0xFFFFFF,  // background
    0xA84A00,  // level: dark blue
    0x787878,  // grid: dark grey
    0x000000,  // labels
    0x0060D0,  // phase: dark orange
    0x000000,  // cursor (not drawn in pictures)
};

// The overlays' colours on a light background.
inline constexpr std::array<std::uint32_t, 6> kPrintOverlayColors = {
    0x008C00,  // green
    0xA000B4,  // purple
    0x0078E6,  // orange
    0xC08C00,  // teal
    0x003C8C,  // brown
    0x646464,  // grey
};

// The minor grid lines, lighter than the decades' and the 0 dB line.
inline constexpr std::uint32_t kPrintMinorGridColor = 0xD4D4D4;

// The legend's names for the curve's two traces.
inline constexpr const char* kLevelLegend = "Level";
inline constexpr const char* kPhaseLegend = "Phase";

inline constexpr const char* kFrequencyTitle = "Frequency (Hz)";
inline constexpr const char* kLevelTitle = "Level (dB)";
inline constexpr const char* kPhaseTitle = "Phase (\u00B0)";

struct PrintLayout {
  // The plot rectangle within the picture.
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  // Tick labels, axis titles and legend; never below the window's 8 points.
  int FontPoints = 8;
  int TitlePoints = 10;
  // Font and pen sizes relative to the window's chart.
  double FontScale = 1;
  double PenScale = 1;
};

// The labels' size for a picture: a character height of about 1/60 of the
// picture's height, at least the window's.
int PrintFontPoints(int height);

// Places the plot inside the picture, measuring the labels on the canvas.
PrintLayout LayoutPrintChart(Canvas& canvas, int width, int height, int verticalRangeDb,
                             bool titled);

// Everything around the plot: the picture's background, the frame, the
// tick labels of the three axes, their titles and the title (if any). The
// scales are those the grid painter stored for the plot.
void DrawPrintFrame(Canvas& canvas, const PrintLayout& layout, int width, int verticalRangeDb,
                    int gridStepDb, double lowest, const ChartScales& scales,
                    const std::string& title, const DisplayColors& colors);

// The frequencies a print chart labels, 1-2-5 in each decade, and the
// phases its right axis marks, every 45 degrees.
std::vector<double> PrintFrequencyLabels(double lowest, double highest);
inline constexpr int kPrintPhaseStep = 45;

// The plot's grid for print, in place of the window's: a line at each whole
// multiple of a decade (1 to 9 times), the decades heavier, level lines at
// every grid step with the 0 dB line heavier. Stores the scales as the
// window's grid painter does.
void DrawPrintGrid(Canvas& canvas, int width, int height, int verticalRangeDb, int gridStepDb,
                   double lowest, double highest, const DisplayColors& colors, ChartScales& scales);

// Fills the whole picture in the background colour (before the plot).
void FillPrintBackground(Canvas& canvas, int width, int height, const DisplayColors& colors);

}  // namespace trimscribe
