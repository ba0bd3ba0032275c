// The chart: drawn in the window (rounded to pixels, the positions kept from
// one repaint to the next), and drawn as a picture in the screen or the print
// style for the chart image export.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "chart/area_canvas.h"
#include "chart/chart_grid.h"
#include "chart/legend.h"
#include "chart/print_chart.h"
#include "chart/response_curve.h"
#include "chart/vector_curve.h"
#include "editor/editor.h"
#include "files/file_io.h"
#include "model/curve_tools.h"

namespace trimscribe {

namespace {

std::string SizeText(ImageSize size) {
  return std::to_string(size.Width) + " x " + std::to_string(size.Height);
}

// The legend says by how much an overlay is shown shifted.
std::string OverlayLegendName(const std::string& name, double shift,
                              const NumberSeparators& separators) {
  // The suffix shows the negated shift. A stored shift of -3 formats as 3 and needs the plus sign
  // added here, while a shift of 3 formats as a negative number and brings its own sign.
  if (shift == 0)
    return name;
  return name + " (shifted " + (shift < 0 ? "+" : "") + FormatGrouped(-shift, 15, 1, separators) +
         " dB)";
}

}  // namespace

void Editor::DrawChart(Canvas& canvas, int width, int height, ChartScales& scales) {
  DrawPlot(canvas, width, height, scales, PlotLook{});
}

// Shared by the window and the picture. The grid comes first, with the curves and then the legend
// on top of it. A default PlotLook means the window's own colours, rounded positions and no area
// canvas.
void Editor::DrawPlot(Canvas& canvas, int width, int height, ChartScales& scales,
                      const PlotLook& look) {
  const DisplayColors& colors = look.Colors ? *look.Colors : state_.Colors;
  const auto& overlayColors = look.OverlayColors ? *look.OverlayColors : kOverlayColors;
  const CorrectionGraph& graph = *state_.Graph;
  const double lowest = graph[0].Frequency;
  // PaintChart builds the cursor's axis from the same two end frequencies. Change them together,
  // or the cursor line no longer falls on the curve's point.
  const double highest = ChartHighest();
  if (look.Print) {
    DrawPrintGrid(canvas, width, height, state_.VerticalRangeDb, state_.GridStepDb, lowest, highest,
                  colors, scales);
  } else {
    DrawChartGrid(canvas, width, height, state_.VerticalRangeDb, state_.GridStepDb, lowest, highest,
                  colors, scales);
  }
  // Without a finished graph the grid stands alone, with no curve and no legend.
  if (!state_.GraphReady)
    return;
  std::vector<LegendEntry> legend;
  // The curve and the overlay traces, with the painters chosen once below.
  const auto drawCurves = [&](const auto& drawCurve, const auto& drawTrace) {
    // In difference mode only the first overlay counts. The curve minus that overlay replaces the
    // curve, and the overlay traces are not drawn at all.
    if (showingDifference()) {
      Overlay& first = overlays_.front();
      drawCurve(CurveDifference(graph, OverlayGrid(first), state_.SampleRate));
      const std::string name = "Curve - " + first.Name;
      // The print style names the level and the phase line separately, each in its own colour. The
      // screen style gives the difference a single entry in the level's colour.
      if (look.Print) {
        legend.push_back({std::string(kLevelLegend) + ": " + name, colors[kMagnitudeColor], false});
        legend.push_back({std::string(kPhaseLegend) + ": " + name, colors[kPhaseColor], false});
      } else {
        legend.push_back({name, colors[kMagnitudeColor], false});
      }
      return;
    }
    drawCurve(graph);
    // On the screen the curve itself gets no entry, so without overlays the legend list stays
    // empty.
    if (look.Print) {
      legend.push_back({kLevelLegend, colors[kMagnitudeColor], false});
      legend.push_back({kPhaseLegend, colors[kPhaseColor], false});
    }
    // The index picks both the overlay and its colour, so a palette needs at least as many colours
    // as there can be overlays.
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
      drawTrace(OverlayGrid(overlays_[i]), overlayColors[i]);
      legend.push_back({OverlayLegendName(overlays_[i].Name, overlays_[i].Shift, separators_),
                        overlayColors[i], true});
    }
  };
  // Read only after the grid call above, which is handed the scales to work on.
  const double pixelsPerDb = scales.PixelsPerDb;
  // Only the window's painters get vertexMemo_. Drawing a picture leaves the positions kept for
  // the window's next repaint as they were.
  if (look.RealPositions) {
    drawCurves(
        [&](const CorrectionGraph& shown) {
          DrawResponseCurveAtRealPositions(canvas, shown, width, height, lowest, highest,
                                           pixelsPerDb, colors[kMagnitudeColor],
                                           colors[kPhaseColor]);
        },
        [&](const CorrectionGraph& trace, std::uint32_t color) {
          DrawLevelTraceAtRealPositions(canvas, trace, width, height, lowest, highest, pixelsPerDb,
                                        color);
        });
  } else {
    drawCurves(
        [&](const CorrectionGraph& shown) {
          DrawResponseCurve(canvas, shown, width, height, lowest, highest, pixelsPerDb,
                            colors[kMagnitudeColor], colors[kPhaseColor], vertexMemo_);
        },
        [&](const CorrectionGraph& trace, std::uint32_t color) {
          DrawLevelTrace(canvas, trace, width, height, lowest, highest, pixelsPerDb, color,
                         vertexMemo_);
        });
  }
  // DrawChartPicture switches text off on this canvas to silence the grid's labels. It has to be
  // on again before the legend is drawn.
  if (look.Area)
    look.Area->SetTextShown(true);
  DrawLegend(canvas, width, legend, colors, look.Area ? look.Area->FontScale() : 1.0);
}

// There are three ways through: the screen style without a title fills the whole picture, the
// screen style with a title gives up a band at the top, and the print style puts the plot inside a
// frame.
void Editor::DrawChartPicture(Canvas& canvas, int width, int height,
                              const ChartImageOptions& options) {
  // The picture has its own scales: the window's stay those of its chart.
  ChartScales scales = state_.Scales;
  if (options.Style == ChartStyle::Screen) {
    if (options.Title.empty()) {
      DrawPlot(canvas, width, height, scales, PlotLook{.RealPositions = true});
      return;
    }
    // The title on a band of the chart's background above the chart.
    canvas.SetFont("Arial", 10);
    // The height is that of the font just set, so SetFont has to come first. A character height of
    // 16 gives a band of 24, and the title's top edge then lies at 12 - 8 = 4.
    const int band = canvas.CharacterHeight() * 3 / 2;
    canvas.SetBrushColor(state_.Colors[kBackgroundColor]);
    canvas.FillRect(0, 0, width, height);
    canvas.SetFontColor(state_.Colors[kLabelColor]);
    // A title wider than the picture starts at the left edge instead of at a negative position:
    // with a width of 400 and a text of 500, the centred start of -50 becomes 0.
    canvas.TextOut(std::max(0, (width - canvas.TextWidth(options.Title)) / 2),
                   band / 2 - canvas.CharacterHeight() / 2, options.Title);
    AreaCanvas plot(canvas, 0, band, width, height - band);
    DrawPlot(plot, width, height - band, scales, PlotLook{.RealPositions = true});
    return;
  }
  const PrintLayout layout =
      LayoutPrintChart(canvas, width, height, state_.VerticalRangeDb, !options.Title.empty());
  FillPrintBackground(canvas, width, height, kPrintColors);
  AreaCanvas plot(canvas, layout.Left, layout.Top, layout.Width, layout.Height);
  // The grid's own labels give way to the frame's; the legend is the plot's.
  plot.SetTextShown(false);
  plot.SetFontScale(layout.FontScale);
  plot.SetPenScale(layout.PenScale);
  // Area points back to the plot canvas itself, so that DrawPlot can switch its text on again and
  // read its font scale for the legend.
  DrawPlot(plot, layout.Width, layout.Height, scales,
           PlotLook{.Colors = &kPrintColors,
                    .OverlayColors = &kPrintOverlayColors,
                    .RealPositions = true,
                    .Area = &plot,
                    .Print = true});
  const double lowest = (*state_.Graph)[0].Frequency;
  // The frame goes last because it takes the scales DrawPlot worked with. It is drawn on the outer
  // canvas, where the plot's text switch does not apply.
  DrawPrintFrame(canvas, layout, width, state_.VerticalRangeDb, state_.GridStepDb, lowest, scales,
                 options.Title, kPrintColors);
}

// Every refusal and cancel comes before SaveWholeFile, so none of them leaves a file behind. The
// curve is only read, so no undo step is held.
Outcome Editor::ExportChartImage() {
  if (!ready())
    return Outcome::Cancelled();
  const auto path = host_.ChooseFile({.Dialog = FileDialog::Save,
                                      .Title = "Export Chart Image",
                                      .Filter = "PNG Image|*.PNG|SVG Image|*.SVG",
                                      .DefaultExtension = "PNG"});
  if (!path)
    return Outcome::Cancelled();
  ChartImageFormat format = ChartImageFormat::Png;
  const std::string extension = UpperExtension(*path);
  if (extension == "SVG")
    format = ChartImageFormat::Svg;
  else if (extension != "PNG")
    return Refuse(*path + ": a chart image is written as .png or .svg");
  const auto options = host_.ChooseChartImage(lastImage_, format);
  if (!options)
    return Outcome::Cancelled();
  const ImageSize size = options->Size;
  // Both limits are inclusive: an image of exactly the smallest or the largest size is accepted.
  if (size.Width < kSmallestImage.Width || size.Width > kLargestImage.Width ||
      size.Height < kSmallestImage.Height || size.Height > kLargestImage.Height)
    return Refuse("The image size must be from " + SizeText(kSmallestImage) + " to " +
                  SizeText(kLargestImage) + " pixels");
  // Remembered before the level check, so that an export refused for a missing level offers the
  // same choice next time.
  lastImage_ = *options;
  if (const auto missing = MissingLevel())
    return Refuse(*path + ": " + missing->Message + "; nothing was written.");
  // The image is complete in memory before the file is written. The drawing callback holds size
  // and options by reference, so it must run within this call.
  const auto bytes = host_.RenderChartImage(format, size, options->Title, [&](Canvas& canvas) {
    DrawChartPicture(canvas, size.Width, size.Height, *options);
  });
  SaveWholeFile(*path, bytes);
  const std::string note = "Chart image written: " + *path;
  host_.ShowStatusNote(note);
  return Outcome::Done(note);
}

}  // namespace trimscribe
