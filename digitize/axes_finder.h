// Finding a chart's axes by itself: the frame, the grid lines or ticks along
// its bottom and left sides, and the tick labels beside them, read by a
// LabelReader. A robust fit of log10 f and level against the position of
// each labelled tick outvotes misread labels and stray numbers, and the fit
// gives reference points at labelled grid crossings for AxisCalibration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digitize/axis_calibration.h"
#include "digitize/axis_witness.h"
#include "digitize/image.h"
#include "digitize/label_reader.h"
#include "digitize/tick_label.h"

namespace trimscribe {

enum class ChartAxis { Frequency, Level };

// One label as it was read, for the user to check.
struct FoundLabel {
  ChartAxis Axis = ChartAxis::Frequency;
  std::string Text;             // as read; a power of ten as "10^3"
  std::optional<double> Value;  // nothing when the text is no number
  // The label's box in image pixels: its four corners (a turned scan turns
  // the box), clockwise from the top left.
  PixelPoint Corners[4];
  bool Used = false;  // one of the labels the fit agrees with
};

struct FoundAxes {
  std::vector<ReferencePoint> Points;  // at labelled grid crossings
  std::vector<FoundLabel> Labels;
  double Degrees = 0;  // how far the page is turned, clockwise
};

// Throws DigitizeError with the reason when the axes cannot be found or
// trusted: no frame, no readable labels, labels on one axis only, a linear
// frequency axis, or labels that do not agree.
FoundAxes FindAxes(const RgbaImage& image, LabelReader& reader);

}  // namespace trimscribe
