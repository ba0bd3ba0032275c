// The two witnesses of one chart axis, as pure functions over positions along
// the axis (pixels): the labels' robust fit, and the pattern of its grid lines
// and ticks. On a logarithmic axis the minor lines at log10(2…9) of each
// decade fix the decade's length and where decades start without any label;
// on a linear axis the lines are evenly spaced. An axis is used only when the
// two agree within a pixel at the frame's ends, or, with no pattern to be
// had, when at least three labels fit within a pixel and none is left over.
// Otherwise the refusal says which witness disagreed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace trimscribe {

// A straight line value = Slope·position + Offset through the pairs that
// agree with it within the tolerance in position, chosen so the most pairs
// agree. Nothing when fewer than two agree, or when two different lines are
// agreed with by equally many (the labels cannot tell which is right).
// `sign` > 0 or < 0 admits only rising or falling lines, 0 either.
struct ScaleFit {
  double Slope = 0;
  double Offset = 0;
  std::vector<std::size_t> Agreeing;  // indices into the pairs
  double WorstPixels = 0;             // the agreeing pairs' largest miss
};
struct ScalePair {
  double Position = 0;
  double Value = 0;
};
std::optional<ScaleFit> FitScale(const std::vector<ScalePair>& pairs, double tolerance,
                                 int sign = 0);

// What the lines along one side show, on their own. Logarithmic: a decade
// line lies at Origin + Spacing·k for every whole k, the minor lines at
// Origin + Spacing·(k + log10 m). Even: a line at Origin + Spacing·k.
struct LinePattern {
  enum class Kind { Logarithmic, Even };
  Kind Shape = Kind::Even;
  double Origin = 0;
  double Spacing = 0;
  std::vector<std::size_t> Explained;  // the lines on it
  int Mantissas = 0;                   // distinct m of 1…9 seen (logarithmic)
  double WorstPixels = 0;
};

// The logarithmic pattern that explains most of the lines, when at least
// four lie on it at three or more distinct minor places and few are left
// over. `lines` ascending.
std::optional<LinePattern> FindLogPattern(const std::vector<double>& lines, double tolerance);
// The even spacing that explains most of the lines, at least four of them
// with few left over.
std::optional<LinePattern> FindEvenPattern(const std::vector<double>& lines, double tolerance);

enum class AxisScale { Logarithmic, Linear };

// One axis as the finder saw it, for weighing.
struct AxisTestimony {
  std::string Name;  // "frequency", "level", "phase"
  std::string Unit;  // "Hz", "dB", "°"
  AxisScale Scale = AxisScale::Linear;
  // Label values (log10 of the value on a logarithmic axis) at their ticks'
  // positions, and the fit over them.
  std::vector<ScalePair> Pairs;
  std::optional<ScaleFit> Fit;
  // Texts in the label strip that were not read to a value, or read to one
  // the fit does not explain.
  std::vector<std::string> LeftOver;
  // Grid lines and ticks along the side, ascending, the frame's own lines
  // left out.
  std::vector<double> Lines;
  // The frame's two ends along the axis: left and right, or top and bottom.
  double Ends[2] = {0, 0};
  bool Vertical = false;
  double Tolerance = 1.0;  // pixels
};

// The verdict, with its evidence as plain data for the window and the batch
// tool.
struct AxisVerdict {
  bool Agreed = false;
  std::string Refusal;  // "the frequency labels fit 20–20,000 Hz but …"
  // The map to use: value = Slope·position + Offset (log10 of the value on a
  // logarithmic axis).
  double Slope = 0;
  double Offset = 0;
  std::optional<LinePattern> Pattern;
  // How far apart, in pixels, the two witnesses put the frame's ends;
  // nothing when there was no line pattern to compare.
  std::optional<double> Disagreement[2];
  // "labels and the grid's decades", "labels and the even grid", "labels
  // alone (no minor lines)": which witnesses carried the axis.
  std::string Witnesses;
};

AxisVerdict WeighAxis(const AxisTestimony& axis);

// "20–20,000 Hz", "−6 to +4 dB": the range the labels span, as the refusal
// names it.
std::string LabelRangeText(const AxisTestimony& axis, const ScaleFit& fit);

}  // namespace trimscribe
