// From a chart image to its curves in Hz and dB: the one road the digitizer
// window and the batch tool both take. The stages run in order, each once:
// the scan of the chart, the calibration (with its residuals checked before
// anything is traced), every curve of every ink, the checks that decide
// whether each curve can be stood behind, and the choice of the curve the
// request asks for. Callers differ only in how they ask for what is missing
// and how they show the result.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "digitize/axis_calibration.h"
#include "digitize/image.h"
#include "digitize/inks.h"
#include "digitize/scan.h"
#include "model/interpolation.h"

namespace trimscribe {

enum class CurveStyle { Solid, Dashed };

// How a curve's trace ends at its low or high end.
enum class CurveEnd {
  Own,        // inside the frame, with no more of its ink beyond: the curve ends there
  FrameEdge,  // at the frame's side
  Lost,       // inside the frame while its ink goes on: the trace stopped early
};

enum class CurveVerdict {
  Done,     // nothing stands against it
  Partial,  // lost at an end, or too little of the plot: refused unless partial is asked for
  Refused,  // cannot be stood behind at all (follows a grid line, poorly supported, bad
            // calibration)
};

struct FoundCurve {
  Rgb Color;
  CurveStyle Style = CurveStyle::Solid;
  // Ascending in frequency, one point per frequency.
  std::vector<TracePoint> Trace;
  // The frequencies the trace covers, Hz.
  double Low = 0;
  double High = 0;
  // The share of its columns where its own ink was found (the rest bridged:
  // labels, dashes, a crossing, another curve over it), 0 to 1.
  double Support = 0;
  CurveEnd LowEnd = CurveEnd::FrameEdge;
  CurveEnd HighEnd = CurveEnd::FrameEdge;
  // Where the curve's ink goes on to beyond a lost end, Hz (0 when not lost).
  double LowInkTo = 0;
  double HighInkTo = 0;
  // A pixel of that ink, to trace on from.
  PixelPoint LowInkAt;
  PixelPoint HighInkAt;
  // The longest stretch over which it runs along a grid or frame line, Hz;
  // both 0 when it never does.
  double AlongLineLow = 0;
  double AlongLineHigh = 0;
  // Whether it runs under or along another curve for a stretch (where the
  // two coincide it follows the one drawn over it).
  bool Covered = false;
  CurveVerdict Verdict = CurveVerdict::Done;
  // Why it is not done and where, as the user reads it; empty when done.
  std::string Message;
};

struct DigitizeRequest {
  // Three or more (the axes finder gives them when the user does not).
  std::vector<ReferencePoint> References;
  // The curve's colour; the curve through Start; the curve numbered Curve
  // (1 for the first of Curves). Without any of them the one clear response
  // curve is chosen, or none when several are comparable.
  std::optional<Rgb> Color;
  double Tolerance = kDefaultTolerance;
  std::optional<PixelPoint> Start;
  std::optional<int> Curve;
};

struct DigitizeResult {
  // The scan the curves were found on, for the window's drawing and the axes
  // finder.
  std::shared_ptr<const ChartScan> Scan;
  // The calibration used, with its residuals.
  std::optional<AxisCalibration> Calibration;
  // The frequencies the plot spans (its frame's, else the image's), Hz.
  double PlottedLow = 0;
  double PlottedHigh = 0;
  // Every curve found, numbered from 1 in this order: longest first.
  std::vector<FoundCurve> Curves;
  // The index into Curves of the one the request asks for; nothing when it
  // cannot be told (ChoiceText says why).
  std::optional<std::size_t> Chosen;
  // Why no curve was chosen: the comparable curves listed.
  std::string ChoiceText;

  const FoundCurve* ChosenCurve() const {
    return Chosen && *Chosen < Curves.size() ? &Curves[*Chosen] : nullptr;
  }
};

// Runs every stage. Throws DigitizeError with the user's message when a stage
// cannot be done at all (no calibration, a reference point that does not fit
// the others, no curve of the colour given, no curve through the start).
// The image becomes the scan's page: hand it over when it is not needed after.
DigitizeResult DigitizeChart(RgbaImage image, const DigitizeRequest& request);
// The same on a scan already made (the window scans once per image).
DigitizeResult DigitizeChart(std::shared_ptr<const ChartScan> scan, const DigitizeRequest& request);

// The choice among the curves found, as DigitizeChart makes it: sets Chosen
// (and ChoiceText when none can be told). Throws DigitizeError when the curve
// asked for by number, colour or start point is not among them.
void ChooseCurve(DigitizeResult& result, const DigitizeRequest& request);

// A trace as level points for the editor (SortAndMerge, in model/, orders
// and merges either).
std::vector<LevelPoint> LevelPoints(const std::vector<TracePoint>& trace);

// The share of the plot's frequency span (on the logarithmic axis) a curve
// covers, 0 to 1.
double PlotShare(const FoundCurve& curve, const DigitizeResult& result);
// Whether a curve covers less than half of the plot's frequency span (on the
// logarithmic axis): too little to stand behind unasked.
bool CoversLittle(const FoundCurve& curve, const DigitizeResult& result);

// "478–765 Hz of 20–20,000 Hz": the covered and the plotted range.
std::string CoverageText(const FoundCurve& curve, const DigitizeResult& result);
// "190 Hz": a frequency as the messages write it.
std::string HzText(double frequency);
// "20–20,000 Hz": a frequency range as the messages write it.
std::string RangeText(double low, double high);
// "The curve itself starts at 30 Hz inside the frame; its end value is held
// beyond.": where a curve's own ends lie, empty when it meets both sides.
std::string EndsText(const FoundCurve& curve);
// "1E46C8 solid, 20–20,000 Hz, support 97 %": a curve in the list.
std::string CurveSummary(const FoundCurve& curve);
// "1E46C8-solid": a file name stem for a curve.
std::string CurveFileStem(const FoundCurve& curve);

// The message when no colour draws a curve.
inline constexpr const char* kNoCurveColor =
    "No curve colour found in the image: give the curve's colour or a point on the curve.";

}  // namespace trimscribe
