// What a document gives the digitizer and the calibration import: the curves
// of a page's vector chart, read exactly from its paths; its table of values;
// or, for a page that is a scanned image, the page in pixels for the image
// pipeline. Shared by the batch tool and the window.
#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "digitize/pipeline.h"
#include "digitize/tracer.h"
#include "digitize/value_table.h"
#include "digitize/vector_chart.h"
#include "files/calibration_file.h"

namespace trimscribe {

enum class CurveSource { Paths, Table, Pixels };

// "paths", "a table", "pixels": as the summary says where a curve came from.
const char* CurveSourceText(CurveSource source);

struct DocumentReading {
  int Page = 0;  // 0-based
  int PageCount = 1;
  std::string PageName;  // "CERT.pdf page 2", or the file's name
  CurveSource Source = CurveSource::Paths;
  // The curves of the chart (a table's values as one curve), checked, none
  // chosen yet; empty for pixels. Trace positions are page points.
  DigitizeResult Result;
  // The chart's right-hand axis in degrees, in page points, where it has one.
  std::optional<VectorAxis> Phase;
  // Each curve's name in the chart's legend, "" where it has none.
  std::vector<std::string> Names;
  // For a chart read from its paths: three corners of its frame (lower left,
  // lower right, upper left) with the values its axes give them, in page
  // points, as reference points for the window.
  std::vector<ReferencePoint> References;
  // A table beside a chart of the same curve that disagrees with it by more
  // than kTableChartTolerance: the sentence saying so.
  std::string Disagreement;
  QImage Pixels;  // the page's scan, for Source == Pixels
};

inline constexpr double kTableChartTolerance = 0.1;  // dB

// Reads the given page (0-based), or without one the first page holding a
// vector chart, else a table of values, else a scanned image. Throws
// DigitizeError naming the file (and page) when nothing on it can be read.
DocumentReading ReadDocumentCurves(const std::string& path, std::optional<int> page);

// Moves the curves' trace positions and the reference points from page
// points to the pixels of the page rendered at `dpi` (LoadChartPage gives
// it), so the window draws them over the rendering as it draws traced curves.
void ToRenderedPixels(DocumentReading& reading, double dpi);

// The first table of values in a PDF document, as calibration points with
// their columns named, for the calibration import; `note` gets the table's
// page and, when the page's chart disagrees with it, that disagreement.
// Throws DigitizeError naming the file when the document holds no table
// (the calibration import's refusal of a PDF, which points to the digitizer).
CalibrationFile ReadDocumentTable(const std::string& path, std::string* note);

// The largest difference, in dB, between a table and a chart curve at the
// table's frequencies inside the curve's range, and where it is; nothing
// when they share no frequency.
struct TableChartDifference {
  double Worst = 0;
  double Frequency = 0;
};
std::optional<TableChartDifference> CompareTableWithCurve(const ValueTable& table,
                                                          const VectorCurve& curve);

}  // namespace trimscribe
