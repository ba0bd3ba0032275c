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
#include "digitize/image.h"
#include "digitize/label_reader.h"
#include "digitize/scan.h"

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

// The value a tick label stands for: a number with an optional sign (a
// hyphen, or the minus sign U+2212), decimal point, "k" for thousands and the
// unit "Hz" or "dB"; a power of ten written "10^N". Nothing for any other
// text.
std::optional<double> ParseTickLabel(std::string_view text);

// A straight line value = Slope·position + Offset through the pairs that
// agree with it within the tolerance in position, chosen so the most pairs
// agree. Nothing when fewer than two agree, or when two different lines are
// agreed with by equally many (the labels cannot tell which is right).
struct ScaleFit {
  double Slope = 0;
  double Offset = 0;
  std::vector<std::size_t> Agreeing;  // indices into the pairs
};
struct ScalePair {
  double Position = 0;
  double Value = 0;
};
std::optional<ScaleFit> FitScale(const std::vector<ScalePair>& pairs, double tolerance);

// Throws DigitizeError with the reason when the axes cannot be found or
// trusted: no frame, no readable labels, labels on one axis only, a linear
// frequency axis, or labels that do not agree.
FoundAxes FindAxes(const RgbaImage& image, LabelReader& reader);
// The same on the chart's scan, whose frame and lines it reads.
FoundAxes FindAxes(const ChartScan& scan, LabelReader& reader);

}  // namespace trimscribe
