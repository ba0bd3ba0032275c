// Choosing what a document's page gives: chart paths first (exact), then a
// table, then the pixels of a scanned page.
#include "render/document_curves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "digitize/digitize_error.h"
#include "files/file_io.h"
#include "files/not_text.h"
#include "render/chart_document.h"

namespace trimscribe {

namespace {

// One decimal below 100 Hz and none from there up: 31.5 gives "31.5 Hz" and 1000 gives "1000 Hz".
// snprintf cuts off whatever does not fit the buffer.
std::string Hz(double frequency) {
  char text[32];
  std::snprintf(text, sizeof text, frequency < 100 ? "%.1f Hz" : "%.0f Hz", frequency);
  return text;
}

std::string Db(double level) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", level);
  return text;
}

// A table's values as the one curve of a curve list: every row its own
// point, nothing to doubt in how it was read.
DigitizeResult FromTable(const ValueTable& table) {
  // The table must hold at least one row, since front() and back() are taken unchecked. The range
  // is the first and last row's frequency, so it relies on rows in ascending order. A table has no
  // drawn trace, so each point's position is 0, 0.
  DigitizeResult result;
  FoundCurve curve;
  for (const TableRow& row : table.Rows)
    curve.Trace.push_back({0, 0, row.Frequency, row.Level});
  curve.Low = table.Rows.front().Frequency;
  curve.High = table.Rows.back().Frequency;
  curve.Support = 1;
  result.PlottedLow = curve.Low;
  result.PlottedHigh = curve.High;
  result.Curves.push_back(std::move(curve));
  return result;
}

// The curve of the chart nearest the table, and by how much they differ.
std::optional<TableChartDifference> ClosestCurve(const ValueTable& table,
                                                 const VectorChart& chart) {
  std::optional<TableChartDifference> best;
  for (const VectorCurve& curve : chart.Curves) {
    const auto difference = CompareTableWithCurve(table, curve);
    // Curves without a frequency in common with the table give nothing and are passed over. On a
    // tie the earlier curve stays, and the result is empty only when no curve could be compared.
    if (difference && (!best || difference->Worst < best->Worst))
      best = difference;
  }
  return best;
}

std::string DisagreementText(const std::string& pageName, const TableChartDifference& difference) {
  return "The chart on " + pageName + " differs from the table by up to " + Db(difference.Worst) +
         " (at " + Hz(difference.Frequency) + "): the table's values were used.";
}

}  // namespace

const char* CurveSourceText(CurveSource source) {
  switch (source) {
    case CurveSource::Paths:
      return "the chart's paths";
    case CurveSource::Table:
      return "a table of values";
    case CurveSource::Pixels:
      return "pixels";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn when a source is added without its text.
  return "";
}

std::optional<TableChartDifference> CompareTableWithCurve(const ValueTable& table,
                                                          const VectorCurve& curve) {
  std::optional<TableChartDifference> result;
  const auto& p = curve.Points;
  for (const TableRow& row : table.Rows) {
    // The size test comes first, so front() and back() are not called on an empty curve. Rows
    // outside the curve's range are skipped rather than extrapolated.
    if (p.size() < 2 || row.Frequency < p.front().Frequency || row.Frequency > p.back().Frequency)
      continue;
    // The binary search needs the points in ascending frequency. The range test above guarantees
    // that a point at or above the row's frequency exists, so the iterator can be dereferenced.
    const auto at = std::lower_bound(
        p.begin(), p.end(), row.Frequency,
        [](const VectorCurvePoint& point, double f) { return point.Frequency < f; });
    double level = at->Level;
    if (at != p.begin() && at->Frequency != row.Frequency) {
      const auto before = at - 1;
      // Interpolates along the logarithm of frequency, as a straight line on a logarithmic axis
      // runs. Between 100 Hz at 80 dB and 10000 Hz at 90 dB, a row at 1000 Hz gets t = 0.5 and so
      // 85 dB. The point before lies strictly below the row's frequency, so the divisor is not
      // zero.
      const double t =
          std::log(row.Frequency / before->Frequency) / std::log(at->Frequency / before->Frequency);
      level = before->Level + t * (at->Level - before->Level);
    }
    const double difference = std::fabs(level - row.Level);
    // The first row compared is stored even when its difference is 0, which keeps perfect
    // agreement apart from having nothing to compare.
    if (!result || difference > result->Worst)
      result = TableChartDifference{difference, row.Frequency};
  }
  return result;
}

DocumentReading ReadDocumentCurves(const std::string& path, std::optional<int> page) {
  const ChartDocument document(path);
  DocumentReading reading;
  reading.PageCount = document.PageCount();
  std::vector<int> pages;
  if (page) {
    // The index is 0-based but the message counts from 1: asking for index 4 of a 3-page document
    // reports that there is no page 5.
    if (*page < 0 || *page >= document.PageCount()) {
      throw DigitizeError(path + " has " + std::to_string(document.PageCount()) +
                          (document.PageCount() == 1 ? " page" : " pages") + ": there is no page " +
                          std::to_string(*page + 1) + ".");
    }
    pages.push_back(*page);
  } else {
    for (int i = 0; i < document.PageCount(); ++i)
      pages.push_back(i);
  }
  std::string firstRefusal;
  std::optional<int> scanned;
  // Pages are tried in order and the first with a readable chart or table ends the search, so a
  // table on page 1 wins over a chart on page 2. Scans are only remembered, since a later page may
  // still give exact values.
  for (const int index : pages) {
    // Outside the try block below, so a page whose drawing cannot be read ends the whole call
    // instead of being skipped.
    const VectorPage drawing = document.ReadPage(index);
    reading.Page = index;
    reading.PageName = document.PageName(index);
    // Read ahead of the chart because it serves twice: to check the chart's curves, and as the
    // fallback when the chart is refused.
    const auto table = ReadValueTable(drawing);
    if (HasVectorFrame(drawing)) {
      try {
        const VectorChart chart = ReadVectorChart(drawing);
        reading.Source = CurveSource::Paths;
        reading.Result = VectorCurveList(chart);
        reading.Phase = chart.Phase;
        const VectorRect& frame = chart.Frame;
        for (const auto& [x, y] :
             {std::pair{frame.Left, frame.Bottom}, std::pair{frame.Right, frame.Bottom},
              std::pair{frame.Left, frame.Top}}) {
          // The frequency axis yields the base-10 logarithm, so 3 becomes 1000 Hz; the level axis
          // yields its value directly.
          reading.References.push_back(
              {x, y, std::pow(10.0, chart.Frequency.ValueAt(x)), chart.Level.ValueAt(y)});
        }
        for (const VectorCurve& curve : chart.Curves)
          reading.Names.push_back(curve.Name);
        if (table) {
          if (const auto difference = ClosestCurve(*table, chart);
              difference && difference->Worst > kTableChartTolerance)
            reading.Disagreement = DisagreementText(reading.PageName, *difference);
        }
        return reading;
      } catch (const DigitizeError& refusal) {
        // Only the first refusal is kept, for the error thrown if no page gives anything.
        if (firstRefusal.empty())
          firstRefusal = reading.PageName + " " + refusal.what();
        // A page with a frame that does not read may still hold a table.
      }
    }
    if (table) {
      reading.Source = CurveSource::Table;
      reading.Result = FromTable(*table);
      // One empty name for the table's one curve, so that Names stays in step with the curve list.
      reading.Names.push_back("");
      return reading;
    }
    if (!scanned && ScannedImageDpi(drawing) > 0)
      scanned = index;
  }
  // A refused chart rules out the fallback to pixels: the caller then gets the reason for the
  // refusal, not a scan from some other page.
  if (scanned && firstRefusal.empty()) {
    reading.Page = *scanned;
    reading.PageName = document.PageName(*scanned);
    reading.Source = CurveSource::Pixels;
    // The scan alone, at its own resolution: the pixels its reference
    // points are given in, and no title block for the image pipeline to
    // take for part of the chart.
    double dpi = 0;
    const QImage page = document.RenderPage(*scanned, &dpi);
    const VectorPage drawing = document.ReadPage(*scanned);
    reading.Pixels = page;
    // Each image is tested as if it were alone on the page, to find the one that makes the page a
    // scan. Its box goes from points to pixels, 72 points being 300 pixels at 300 dpi, and is
    // clipped to the rendering because rounding or placement may take it past the edge. If none
    // qualifies, the whole page stays.
    for (const VectorImage& image : drawing.Images) {
      const QRect box(static_cast<int>(std::lround(image.Box.Left * dpi / 72)),
                      static_cast<int>(std::lround(image.Box.Top * dpi / 72)),
                      static_cast<int>(std::lround(image.Box.Width() * dpi / 72)),
                      static_cast<int>(std::lround(image.Box.Height() * dpi / 72)));
      if (ScannedImageDpi({drawing.Width, drawing.Height, {}, {}, {image}}) > 0) {
        reading.Pixels = page.copy(box.intersected(page.rect()));
        break;
      }
    }
    return reading;
  }
  if (!firstRefusal.empty())
    throw DigitizeError(firstRefusal);
  throw DigitizeError((pages.size() == 1 ? document.PageName(pages[0]) : path) + " " +
                      kNoVectorChart);
}

void ToRenderedPixels(DocumentReading& reading, double dpi) {
  // Pixel centres lie half a pixel in from the page's corner.
  const double scale = dpi / 72;
  // Generic because trace points and reference points are different types. At 300 dpi, x = 72
  // becomes 299.5. The points are changed in place, so a second call would scale them again.
  const auto move = [scale](auto& point) {
    point.X = point.X * scale - 0.5;
    point.Y = point.Y * scale - 0.5;
  };
  for (FoundCurve& curve : reading.Result.Curves)
    std::for_each(curve.Trace.begin(), curve.Trace.end(), move);
  std::for_each(reading.References.begin(), reading.References.end(), move);
}

CalibrationFile ReadDocumentTable(const std::string& path, std::string* note) {
  const ChartDocument document(path);
  for (int index = 0; index < document.PageCount(); ++index) {
    const VectorPage drawing = document.ReadPage(index);
    const auto table = ReadValueTable(drawing);
    if (!table)
      continue;
    CalibrationFile file;
    for (std::size_t i = 0; i < table->Rows.size(); ++i) {
      const TableRow& row = table->Rows[i];
      file.Points.push_back(
          {static_cast<int>(i + 1), row.Frequency, row.Level, row.Phase.value_or(0)});
      // A row without a phase is stored as 0, so this count is what tells how many phases were
      // really given.
      file.PhaseLines += row.Phase ? 1 : 0;
    }
    CalibrationColumns columns;
    columns.Frequency = 0;
    columns.Level = 1;
    // The column numbers index Names, so the names must follow in the order frequency, level,
    // phase.
    columns.Phase = table->PhaseHeader.empty() ? std::nullopt : std::optional<int>(2);
    columns.Names = {table->FrequencyHeader, table->LevelHeader};
    if (!table->PhaseHeader.empty())
      columns.Names.push_back(table->PhaseHeader);
    file.Columns = columns;
    // The chart is read only to word the note; without one, that work is skipped and the points
    // are the same.
    if (note) {
      *note = "Read from the table of values on " + document.PageName(index) + ".";
      if (HasVectorFrame(drawing)) {
        try {
          const VectorChart chart = ReadVectorChart(drawing);
          if (const auto difference = ClosestCurve(*table, chart)) {
            *note += difference->Worst > kTableChartTolerance
                         ? "\n" + DisagreementText(document.PageName(index), *difference)
                         : "\nThe chart on the page agrees with it within " +
                               Db(kTableChartTolerance) + ".";
          }
        } catch (const DigitizeError&) {
          // A chart that does not read is no witness either way.
        }
      }
    }
    return file;
  }
  throw DigitizeError(AboutFile(path, PdfDocumentText()));
}

}  // namespace trimscribe
