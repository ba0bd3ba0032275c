// The overlays: curve files drawn over the chart for comparison, and the
// difference between the curve and the first of them. Each overlay is laid on
// the grid of the rate in force when it is drawn.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "chart/legend.h"
#include "editor/editor.h"
#include "files/file_io.h"
#include "model/curve_tools.h"
#include "model/interpolation.h"

namespace trimscribe {

std::string OverlayNormaliseQuestion(const std::string& level) {
  return "The levels look absolute (" + level + " dB at " + NormaliseFrequencyInKhz() +
         "). Show them normalised to 0 dB at " + NormaliseFrequencyInKhz() + "?";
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
  overlays_.push_back({FileNameOf(*path), std::move(curve), shift, 0, {}});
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

}  // namespace trimscribe
