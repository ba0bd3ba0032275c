// Finding a chart's axes by itself, on the one scan of the chart: the tick
// labels along any of the frame's four sides, read by a LabelReader from the
// normalised page, and the grid lines and ticks the scan found along each
// side. Every axis has two witnesses (the labels' robust fit and the lines'
// own pattern, see axis_witness.h) and is used only when they agree; the
// frame's corners and the labelled crossings then give reference points for
// AxisCalibration, projective on a photo.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digitize/axis_calibration.h"
#include "digitize/axis_witness.h"
#include "digitize/image.h"
#include "digitize/label_reader.h"
#include "digitize/projective.h"
#include "digitize/scan.h"
#include "digitize/tick_label.h"
#include "model/interpolation.h"

namespace trimscribe {

enum class ChartAxis { Frequency, Level, Phase };

// One label as it was read, for the user to check.
struct FoundLabel {
  ChartAxis Axis = ChartAxis::Frequency;
  FrameSide Side = FrameSide::Bottom;
  std::string Text;             // as read; a raised exponent after "^"
  std::optional<double> Value;  // nothing when the text is no tick label
  // The label's box in image pixels: its four corners (a turned scan turns
  // the box), clockwise from the top left.
  PixelPoint Corners[4];
  // Where its tick meets the side, image pixels (the label's middle when
  // the side has no ticks).
  PixelPoint Tick;
  bool Used = false;  // one of the labels the fit agrees with
  // How far, in image pixels along its side, the axis used puts its value
  // from its tick; for used and outvoted labels alike.
  std::optional<double> Residual;
};

// One axis with its evidence, as plain data for the window's drawing and
// the batch tool's report.
struct FoundAxis {
  ChartAxis Axis = ChartAxis::Frequency;
  FrameSide Side = FrameSide::Bottom;
  AxisVerdict Verdict;
  // Where the lines along the side meet it, image pixels, and whether the
  // matched pattern explains each.
  std::vector<PixelPoint> Lines;
  std::vector<bool> OnPattern;
};

// Degrees read off the phase axis: the value at any pixel of the plot.
struct PhaseScale {
  Homography ToFrame{};  // image pixels to the frame's upright coordinates
  double Slope = 0;      // degrees per upright pixel down the side
  double Offset = 0;
  double DegreesAt(PixelPoint pixel) const;
};

struct FoundAxes {
  // The frame's four corners with their values, for the calibration.
  std::vector<ReferencePoint> Points;
  // The evidence they come from: where the frequency and level lines meet
  // the frame, on both sides, as the scan measured them, with each one's
  // residual in pixels from the projective map they make together.
  std::vector<ReferencePoint> LinePoints;
  std::vector<double> LineResiduals;
  std::vector<FoundLabel> Labels;
  std::vector<FoundAxis> Axes;
  // A second vertical axis in degrees, when there is one and it holds.
  std::optional<PhaseScale> Phase;
  // Why a phase axis seen was not used; empty when none was seen or it was.
  std::string PhaseRefusal;
  double Degrees = 0;  // how far the page is turned, clockwise
};

// One line per axis for the user: which side, which witnesses carried it and
// how closely they agree, how many labels were used and which outvoted.
// "Frequency axis (bottom): labels and the grid's decades agree within
// 0.12 px at the frame's ends; 5 of 5 labels used."
std::vector<std::string> AxesEvidence(const FoundAxes& axes);

// The level trace with each point's phase read off a phase curve of the
// chart through the phase axis: the printed curve unwrapped across its ±180°
// steps (the points on a step's vertical line left out), then taken at the
// level trace's frequencies, straight over ln f, its end values held. Throws
// DigitizeError when the phase curve has fewer than two points left.
std::vector<LevelPoint> WithPhaseOf(std::vector<LevelPoint> levels,
                                    const std::vector<TracePoint>& phaseCurve,
                                    const PhaseScale& phase);

// Throws DigitizeError with the reason when the axes cannot be found or
// trusted: no frame, no readable labels, labels on one axis only, a linear
// frequency axis, witnesses that do not agree (the message names the axis
// and what disagreed), or an axis whose labels go on past the frame's ends
// (the scan took grid lines inside the plot for the frame).
FoundAxes FindAxes(const ChartScan& scan, LabelReader& reader);
// The same after scanning the image.
FoundAxes FindAxes(const RgbaImage& image, LabelReader& reader);

}  // namespace trimscribe
