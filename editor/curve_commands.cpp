// The curve tools (derive by comparison, smooth, normalise), the overlays
// drawn over the chart for comparison, and the chart image export. Every
// tool reads and checks all it needs before it changes anything.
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
#include "files/curve_file.h"
#include "files/file_io.h"
#include "model/curve_tools.h"
#include "model/grid.h"
#include "model/interpolation.h"
#include "model/minimum_phase.h"
#include "model/value_range.h"

namespace trimscribe {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The values as points in Hz, dB and degrees, for the range check.
std::vector<LevelPoint> LevelPointsOf(const GridValues& values) {
  std::vector<LevelPoint> points;
  for (std::size_t k = 0; k < values.Frequency.size(); ++k)
    points.push_back({values.Frequency[k], values.Level[k], DegreesFromRadians(values.Phase[k])});
  return points;
}

std::string SizeText(ImageSize size) {
  return std::to_string(size.Width) + " x " + std::to_string(size.Height);
}

std::string SmoothingText(int n) {
  return n == 0 ? "none" : "1/" + std::to_string(n) + " octave";
}

// The legend says by how much an overlay is shown shifted.
std::string OverlayLegendName(const std::string& name, double shift,
                              const NumberSeparators& separators) {
  if (shift == 0)
    return name;
  return name + " (shifted " + (shift < 0 ? "+" : "") + FormatGrouped(-shift, 15, 1, separators) +
         " dB)";
}

}  // namespace

std::string OverlayNormaliseQuestion(const std::string& level) {
  return "The levels look absolute (" + level + " dB at " + NormaliseFrequencyInKhz() +
         "). Show them normalised to 0 dB at " + NormaliseFrequencyInKhz() + "?";
}

std::variant<std::vector<LevelPoint>, Refusal> Editor::ReadCurveInput(const std::string& path) {
  // Text files are the largest kind; a binary one that size is refused by
  // its reader.
  const Bytes bytes = ReadWholeFile(path, kTextFileLimit);
  auto parsed =
      ParseCurveFile(path, bytes, separators_, GridRangeOf(*state_.Graph, state_.SampleRate));
  if (const auto* refusal = std::get_if<Refusal>(&parsed))
    return Refusal(path + ": " + refusal->Message);
  return std::move(std::get<CurveFile>(parsed).Points);
}

std::variant<double, Refusal> Editor::ReadFrequencyText(const std::string& text) const {
  const std::optional<double> frequency = ParseGroupedFloat(text, separators_);
  if (!frequency || !std::isfinite(*frequency) || !(*frequency > 0))
    return Refusal(text + " is not a frequency above 0 Hz");
  return *frequency;
}

std::variant<double, Refusal> Editor::ReadNormaliseFrequency(const std::string& text) const {
  auto frequency = ReadFrequencyText(text);
  if (std::holds_alternative<Refusal>(frequency))
    return frequency;
  const double f = std::get<double>(frequency);
  const CorrectionGraph& graph = *state_.Graph;
  const double lowest = graph[0].Frequency;
  const double highest = graph[std::max(0, EndMarker(graph, state_.SampleRate) - 1)].Frequency;
  if (f < lowest || f > highest) {
    return Refusal(text + " Hz is outside the curve's range at this sample rate, " +
                   FrequencyText(lowest) + " Hz to " + FrequencyText(highest) + " Hz");
  }
  return f;
}

std::optional<Refusal> Editor::MissingLevel() const {
  const CorrectionGraph& graph = *state_.Graph;
  const int end = EndMarker(graph, state_.SampleRate);
  for (int slot = 0; slot < end; ++slot) {
    const GraphPoint& point = graph[slot];
    if (!(point.Magnitude > 0) || !std::isfinite(DbFromMagnitude(point.Magnitude)) ||
        !std::isfinite(point.Phase)) {
      return Refusal("The curve has no level or phase at " + Format(point.Frequency, 5, 1) + " Hz");
    }
  }
  if (const auto outside = OutOfRange(std::span(graph.Slots.data(), static_cast<std::size_t>(end))))
    return Refusal("The curve is out of range " + *outside);
  return std::nullopt;
}

std::optional<std::string> Editor::OutOfRange(std::span<const LevelPoint> curve) const {
  const std::optional<PointFault> fault = FirstFault(curve);
  if (!fault)
    return std::nullopt;
  const LevelPoint& point = curve[fault->Index];
  const std::string where = "at " + FrequencyText(point.Frequency) + " Hz: ";
  switch (fault->Fault) {
    case ValueFault::Frequency:
    case ValueFault::Order:
      return where + "the frequency is out of place";
    case ValueFault::Level:
      if (!std::isfinite(point.Level))
        return where + "the level is beyond any a curve can hold";
      return where + "the level " + Format(point.Level, 5, 1) + " dB is outside " +
             Format(-kLevelLimitDb, 5, 0) + " to " + Format(kLevelLimitDb, 5, 0) + " dB";
    case ValueFault::Phase:
      return where + "the phase " + Format(point.Phase, 5, 0) + " degrees is out of range";
  }
  return where + "the curve is out of range";
}

std::optional<std::string> Editor::OutOfRange(std::span<const GraphPoint> points) const {
  for (const GraphPoint& point : points) {
    const LevelPoint one[] = {{point.Frequency,
                               point.Magnitude > 0 ? DbFromMagnitude(point.Magnitude) : -INFINITY,
                               DegreesFromRadians(point.Phase)}};
    if (auto outside = OutOfRange(one))
      return outside;
  }
  return std::nullopt;
}

void Editor::ReplaceCurve(const std::vector<GraphPoint>& curve,
                          std::span<const GraphPoint> connections) {
  // A fresh grid at the rate in force, then the curve on it.
  NewGraph(state_);
  CorrectionGraph& graph = *state_.Graph;
  for (std::size_t slot = 0; slot < curve.size(); ++slot)
    graph[static_cast<int>(slot)] = curve[slot];
  ConnectionList& list = state_.Connections;
  list.Points.fill({0.0, 1.0, 0.0});
  for (std::size_t i = 0; i < connections.size(); ++i)
    list[static_cast<int>(i) + 1] = connections[i];
  list.Count = static_cast<std::int32_t>(connections.size());
  list.Current = 1;
  CurveChanged();
}

void Editor::ReplaceCurve(const std::vector<GraphPoint>& curve) {
  // The end points carry the curve's values at the grid's ends, so that
  // connection points added later join the curve there.
  const GraphPoint ends[] = {curve.front(), curve.back()};
  ReplaceCurve(curve, ends);
}

void Editor::CurveChanged() {
  state_.Dirty = true;
  host_.RepaintChart();
  Edit3Change();
}

std::optional<DeriveFieldProblem> CheckDeriveFields(const DeriveChoice& choice) {
  const std::pair<const std::string*, const char*> fields[] = {
      {&choice.ReferenceMeasurement, "Choose the measurement made with the reference microphone."},
      {&choice.TestMeasurement,
       "Choose the measurement made with the microphone being calibrated."},
      {&choice.ReferenceCalibration, "Choose the calibration file of the reference microphone."},
  };
  for (int index = 0; index < 3; ++index) {
    const std::string& path = *fields[index].first;
    if (std::all_of(path.begin(), path.end(),
                    [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
      return DeriveFieldProblem{fields[index].second, index};
  }
  return std::nullopt;
}

const GraphPoint& Editor::PointOnCurve(std::span<const GraphPoint> curve, double f) const {
  const double snapped = SnapToGrid(state_, f);
  const auto slot = std::find_if(curve.begin(), curve.end(),
                                 [&](const GraphPoint& p) { return p.Frequency >= snapped; });
  return snapped < 0 || slot == curve.end() ? curve.back() : *slot;
}

void Editor::TakeMinimumPhase() {
  CorrectionGraph& graph = *state_.Graph;
  const std::span curve(graph.Slots.data(),
                        static_cast<std::size_t>(EndMarker(graph, state_.SampleRate)));
  SetMinimumPhase(curve);
  // As after smoothing, a connection point added later joins the curve as it
  // now is.
  ConnectionList& list = state_.Connections;
  for (int index = 1; index <= list.Count; ++index)
    list[index].Phase = PointOnCurve(curve, list[index].Frequency).Phase;
  CurveChanged();
}

bool Editor::ShowSummary(const char* caption, const std::string& summary, bool withoutPhase) {
  if (withoutPhase)
    return host_.Ask(caption, summary + "\n" + kMinimumPhaseQuestion);
  host_.ShowMessage(summary);
  return false;
}

Outcome Editor::Derive() {
  if (!ready())
    return Outcome::Cancelled();
  const auto choice = host_.ChooseDerive(lastDerive_);
  if (!choice)
    return Outcome::Cancelled();
  lastDerive_ = *choice;
  // The dialog checks its fields itself; a host without one is checked here.
  if (const auto problem = CheckDeriveFields(*choice))
    return Refuse(problem->Message);
  if (choice->SmoothOctaveFraction != 0 && !IsSmoothingFraction(choice->SmoothOctaveFraction))
    return Refuse("Smoothing must be none or " + SmoothingFractionList("1/") + " octave");
  std::optional<double> normaliseAt;
  if (choice->NormaliseAt) {
    const auto frequency = ReadNormaliseFrequency(*choice->NormaliseAt);
    if (const auto* refusal = std::get_if<Refusal>(&frequency))
      return Refuse(refusal->Message);
    normaliseAt = std::get<double>(frequency);
  }
  const std::string* paths[] = {&choice->ReferenceMeasurement, &choice->TestMeasurement,
                                &choice->ReferenceCalibration};
  std::vector<std::vector<LevelPoint>> inputs;
  for (const std::string* path : paths) {
    auto points = ReadCurveInput(*path);
    if (const auto* refusal = std::get_if<Refusal>(&points))
      return Refuse(refusal->Message);
    inputs.push_back(std::move(std::get<std::vector<LevelPoint>>(points)));
  }
  // Asked once the choice is made and its files are read, so that a
  // cancelled dialog or a refused file asks nothing.
  if (!ConfirmDiscard())
    return Outcome::Cancelled();

  GridValues result = DeriveByComparison(inputs[0], inputs[1], inputs[2], state_.SampleRate);
  if (choice->SmoothOctaveFraction != 0)
    SmoothValues(result, choice->SmoothOctaveFraction);
  if (normaliseAt)
    NormaliseValues(result, *normaliseAt);
  if (choice->MinimumPhase) {
    const std::vector<double> degrees = trimscribe::MinimumPhase(result.Frequency, result.Level);
    for (std::size_t k = 0; k < degrees.size(); ++k)
      result.Phase[k] = RadiansFromDegrees(degrees[k]);
  }
  if (const auto outside = OutOfRange(LevelPointsOf(result))) {
    return Refuse("The derived curve (" + BaseName(choice->TestMeasurement) + " - " +
                  BaseName(choice->ReferenceMeasurement) + " + " +
                  BaseName(choice->ReferenceCalibration) + ") is out of range " + *outside +
                  "; nothing was changed.");
  }

  UndoStep step(*this);
  ReplaceCurve(GraphPointsOf(result));

  const auto describe = [this](const char* role, const std::string& path,
                               const std::vector<LevelPoint>& points) {
    return std::string(role) + ": " + BaseName(path) + " (" + std::to_string(points.size()) +
           (points.size() == 1 ? " point, " : " points, ") +
           SummaryFrequency(points.front().Frequency, separators_) + " Hz to " +
           SummaryFrequency(points.back().Frequency, separators_) + " Hz)\n";
  };
  std::string summary = "Derived by comparison: test - reference + calibration.\n";
  summary += describe("Reference measurement", choice->ReferenceMeasurement, inputs[0]);
  summary += describe("Test measurement", choice->TestMeasurement, inputs[1]);
  summary += describe("Reference calibration", choice->ReferenceCalibration, inputs[2]);
  summary += "Smoothing: " + SmoothingText(choice->SmoothOctaveFraction) + ".\n";
  summary += normaliseAt
                 ? "Normalised to 0 dB at " + FormatGeneral(*normaliseAt, separators_) + " Hz."
                 : std::string("Not normalised.");
  if (choice->MinimumPhase)
    summary += "\nPhase: the minimum phase of the result's level.";
  host_.ShowMessage(summary);
  return Outcome::Done(summary);
}

Outcome Editor::Smooth() {
  if (!ready())
    return Outcome::Cancelled();
  if (const auto missing = MissingLevel())
    return Refuse(missing->Message);
  const auto n = host_.ChooseSmoothing(lastSmoothing_);
  if (!n)
    return Outcome::Cancelled();
  if (!IsSmoothingFraction(*n))
    return Refuse("Smoothing must be " + SmoothingFractionList("1/") + " octave");
  lastSmoothing_ = *n;
  CorrectionGraph& graph = *state_.Graph;
  const int end = EndMarker(graph, state_.SampleRate);
  GridValues values = GridValuesOf(std::span(graph.Slots.data(), static_cast<std::size_t>(end)));
  SmoothValues(values, *n);
  if (const auto outside = OutOfRange(LevelPointsOf(values))) {
    return Refuse("The curve smoothed over " + SmoothingText(*n) + " is out of range " + *outside +
                  "; nothing was changed.");
  }
  const std::vector<GraphPoint> smoothed = GraphPointsOf(values);

  UndoStep step(*this);
  std::copy(smoothed.begin(), smoothed.end(), graph.Slots.begin());
  // Connection points keep their frequencies and take the smoothed curve's
  // values, so that a point added later joins the curve as it now is.
  ConnectionList& list = state_.Connections;
  for (int index = 1; index <= list.Count; ++index) {
    const GraphPoint& source = PointOnCurve(smoothed, list[index].Frequency);
    list[index].Magnitude = source.Magnitude;
    list[index].Phase = source.Phase;
  }
  CurveChanged();
  return Outcome::Done();
}

Outcome Editor::Normalise() {
  if (!ready())
    return Outcome::Cancelled();
  if (const auto missing = MissingLevel())
    return Refuse(missing->Message);
  const auto text = host_.ChooseNormaliseFrequency(lastNormaliseText_);
  if (!text)
    return Outcome::Cancelled();
  lastNormaliseText_ = *text;
  const auto frequency = ReadNormaliseFrequency(*text);
  if (const auto* refusal = std::get_if<Refusal>(&frequency))
    return Refuse(refusal->Message);
  // Normalised on copies first: a curve pushed out of range is refused whole.
  const double at = std::get<double>(frequency);
  CorrectionGraph graph = *state_.Graph;
  ConnectionList list = state_.Connections;
  NormaliseGrid(graph, list, state_.SampleRate, at);
  const int end = EndMarker(graph, state_.SampleRate);
  auto outside = OutOfRange(std::span(graph.Slots.data(), static_cast<std::size_t>(end)));
  if (!outside) {
    outside = OutOfRange(
        std::span(list.Points.data(), static_cast<std::size_t>(std::max(list.Count, 0))));
  }
  if (outside) {
    return Refuse("Normalising to 0 dB at " + FrequencyText(at) +
                  " Hz puts the curve out of range " + *outside + "; nothing was changed.");
  }
  UndoStep step(*this);
  *state_.Graph = graph;
  state_.Connections = list;
  CurveChanged();
  return Outcome::Done();
}

Outcome Editor::MinimumPhase() {
  if (!ready())
    return Outcome::Cancelled();
  if (const auto missing = MissingLevel())
    return Refuse(missing->Message);
  UndoStep step(*this);
  TakeMinimumPhase();
  return Outcome::Done();
}

const CorrectionGraph& Editor::OverlayGrid(Overlay& overlay) {
  if (overlay.GridRate != state_.SampleRate) {
    const std::vector<GraphPoint> curve =
        GraphPointsOf(GridValuesOnGrid(overlay.Points, state_.SampleRate));
    overlay.Grid.Slots.fill({static_cast<double>(state_.SampleRate), 1.0, 0.0});
    std::copy(curve.begin(), curve.end(), overlay.Grid.Slots.begin());
    overlay.GridRate = state_.SampleRate;
  }
  return overlay.Grid;
}

Outcome Editor::AddOverlay() {
  if (!ready())
    return Outcome::Cancelled();
  if (overlays_.size() >= kOverlayColors.size()) {
    return Refuse("At most " + std::to_string(kOverlayColors.size()) +
                  " overlays can be shown; remove them first");
  }
  const auto path = host_.ChooseFile(
      {.Dialog = FileDialog::Load,
       .Title = "Add Overlay",
       .Filter = "Curve Files|*.TXT *.FRD *.CAL *.MCM *.KMR *.KMC|Calibration or Measurement "
                 "Text|*.TXT *.FRD *.CAL|Miccorrection Metafile|*.MCM|Smooth FFT "
                 "Response|*.KMR|Mic Correction|*.KMC|All Files|*",
       .DefaultExtension = "TXT"});
  if (!path)
    return Outcome::Cancelled();
  auto points = ReadCurveInput(*path);
  if (const auto* refusal = std::get_if<Refusal>(&points))
    return Refuse(refusal->Message);
  std::vector<LevelPoint>& curve = std::get<std::vector<LevelPoint>>(points);
  // The calibration import's rule for levels in dB SPL: an overlay drawn as
  // read would lie far off a chart of deviations.
  double shift = 0;
  const double atKilohertz = LevelAt(curve, kNormaliseFrequency);
  if (std::fabs(atKilohertz) > kAbsoluteLevelDb &&
      host_.Ask(kOverlayCaption, OverlayNormaliseQuestion(Format(atKilohertz, 15, 1))))
    shift = NormalisePoints(curve, kNormaliseFrequency);
  overlays_.push_back({BaseName(*path), std::move(curve), shift, 0, {}});
  host_.RepaintChart();
  return Outcome::Done();
}

void Editor::RemoveOverlays() {
  overlays_.clear();
  if (ready())
    host_.RepaintChart();
}

void Editor::ShowDifference(bool on) {
  showDifference_ = on;
  if (ready())
    host_.RepaintChart();
}

GraphPoint Editor::DifferenceAt(int slot) {
  const GraphPoint& point = (*state_.Graph)[slot];
  const GraphPoint& other = OverlayGrid(overlays_.front())[slot];
  return {point.Frequency,
          static_cast<double>(static_cast<long double>(point.Magnitude) / other.Magnitude),
          WrapPhase(point.Phase - other.Phase, kHalfTurnRadians)};
}

void Editor::DrawChart(Canvas& canvas, int width, int height, ChartScales& scales) {
  DrawPlot(canvas, width, height, scales, PlotLook{});
}

void Editor::DrawPlot(Canvas& canvas, int width, int height, ChartScales& scales,
                      const PlotLook& look) {
  const DisplayColors& colors = look.Colors ? *look.Colors : state_.Colors;
  const auto& overlayColors = look.OverlayColors ? *look.OverlayColors : kOverlayColors;
  const CorrectionGraph& graph = *state_.Graph;
  const double lowest = graph[0].Frequency;
  const double highest = ChartHighest();
  if (look.Print) {
    DrawPrintGrid(canvas, width, height, state_.VerticalRangeDb, state_.GridStepDb, lowest, highest,
                  colors, scales);
  } else {
    DrawChartGrid(canvas, width, height, state_.VerticalRangeDb, state_.GridStepDb, lowest, highest,
                  colors, scales);
  }
  if (!state_.GraphReady)
    return;
  const auto curve = [&](const CorrectionGraph& shown) {
    if (look.RealPositions) {
      DrawResponseCurveF(canvas, shown, width, height, lowest, highest, scales.PixelsPerDb,
                         colors[kMagnitudeColor], colors[kPhaseColor]);
    } else {
      DrawResponseCurve(canvas, shown, width, height, lowest, highest, scales.PixelsPerDb,
                        colors[kMagnitudeColor], colors[kPhaseColor], vertexMemo_);
    }
  };
  std::vector<LegendEntry> legend;
  if (showingDifference()) {
    Overlay& first = overlays_.front();
    curve(CurveDifference(graph, OverlayGrid(first), state_.SampleRate));
    const std::string name = "Curve - " + first.Name;
    if (look.Print) {
      legend.push_back({std::string(kLevelLegend) + ": " + name, colors[kMagnitudeColor], false});
      legend.push_back({std::string(kPhaseLegend) + ": " + name, colors[kPhaseColor], false});
    } else {
      legend.push_back({name, colors[kMagnitudeColor], false});
    }
  } else {
    curve(graph);
    if (look.Print) {
      legend.push_back({kLevelLegend, colors[kMagnitudeColor], false});
      legend.push_back({kPhaseLegend, colors[kPhaseColor], false});
    }
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
      const CorrectionGraph& trace = OverlayGrid(overlays_[i]);
      if (look.RealPositions) {
        DrawLevelTraceF(canvas, trace, width, height, lowest, highest, scales.PixelsPerDb,
                        overlayColors[i]);
      } else {
        DrawLevelTrace(canvas, trace, width, height, lowest, highest, scales.PixelsPerDb,
                       overlayColors[i], vertexMemo_);
      }
      legend.push_back({OverlayLegendName(overlays_[i].Name, overlays_[i].Shift, separators_),
                        overlayColors[i], true});
    }
  }
  if (look.Area)
    look.Area->SetTextShown(true);
  DrawLegend(canvas, width, legend, colors, look.Area ? look.Area->FontScale() : 1.0);
}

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
    const int band = canvas.CharacterHeight() * 3 / 2;
    canvas.SetBrushColor(state_.Colors[kBackgroundColor]);
    canvas.FillRect(0, 0, width, height);
    canvas.SetFontColor(state_.Colors[kLabelColor]);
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
  DrawPlot(plot, layout.Width, layout.Height, scales,
           PlotLook{.Colors = &kPrintColors,
                    .OverlayColors = &kPrintOverlayColors,
                    .RealPositions = true,
                    .Area = &plot,
                    .Print = true});
  const double lowest = (*state_.Graph)[0].Frequency;
  DrawPrintFrame(canvas, layout, width, state_.VerticalRangeDb, state_.GridStepDb, lowest, scales,
                 options.Title, kPrintColors);
}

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
  if (size.Width < kSmallestImage.Width || size.Width > kLargestImage.Width ||
      size.Height < kSmallestImage.Height || size.Height > kLargestImage.Height)
    return Refuse("The image size must be from " + SizeText(kSmallestImage) + " to " +
                  SizeText(kLargestImage) + " pixels");
  lastImage_ = *options;
  if (const auto missing = MissingLevel())
    return Refuse(*path + ": " + missing->Message + "; nothing was written.");
  const auto bytes = host_.RenderChartImage(format, size, options->Title, [&](Canvas& canvas) {
    DrawChartPicture(canvas, size.Width, size.Height, *options);
  });
  SaveWholeFile(*path, bytes);
  const std::string note = "Chart image written: " + *path;
  host_.ShowStatusNote(note);
  return Outcome::Done(note);
}

}  // namespace trimscribe
