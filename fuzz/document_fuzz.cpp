// Fuzz target for the PDF document loader and the readers behind it: the
// input is the file. Opening either refuses it with a message naming the
// file, or gives at least one page; each page's drawing is read within the
// recorder's limits and the time limit (or refused, naming the file), and
// the chart and table readers take whatever the drawing holds without
// crashing, giving curves inside the chart's frequency span.
#include <QGuiApplication>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "digitize/digitize_error.h"
#include "digitize/value_table.h"
#include "digitize/vector_chart.h"
#include "fuzz/fuzz_support.h"
#include "render/chart_document.h"
#include "render/page_recorder.h"

namespace trimscribe::fuzz {
namespace {

void StartToolkit() {
  static std::unique_ptr<QGuiApplication> application = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_document";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
}

// Pages read per input: the first few show every reader's behaviour.
constexpr int kPagesRead = 3;
// Short enough that a bomb ends well within libFuzzer's time-out.
constexpr std::chrono::milliseconds kReadTime{500};

void ReadPage(const ChartDocument& document, int page) {
  VectorPage drawing;
  try {
    drawing = document.ReadPage(page);
  } catch (const DigitizeError& refusal) {
    FUZZ_CHECK(std::string(refusal.what()).find(document.Path()) != std::string::npos);
    return;
  }
  std::size_t points = 0;
  for (const VectorPath& path : drawing.Paths)
    for (const auto& sub : path.Subpaths)
      points += sub.size();
  FUZZ_CHECK(drawing.Paths.size() <= kMaxRecordedPaths);
  FUZZ_CHECK(points <= kMaxRecordedPoints);
  if (const auto table = ReadValueTable(drawing)) {
    FUZZ_CHECK(!table->Rows.empty());
    for (std::size_t i = 1; i < table->Rows.size(); ++i)
      FUZZ_CHECK(table->Rows[i].Frequency > table->Rows[i - 1].Frequency);
  }
  try {
    const VectorChart chart = ReadVectorChart(drawing);
    FUZZ_CHECK(chart.PlottedLow > 0 && chart.PlottedHigh > chart.PlottedLow);
    for (const VectorCurve& curve : chart.Curves) {
      FUZZ_CHECK(curve.Points.size() >= 2);
      for (const VectorCurvePoint& point : curve.Points) {
        FUZZ_CHECK(point.Frequency >= chart.PlottedLow * (1 - 1e-9));
        FUZZ_CHECK(point.Frequency <= chart.PlottedHigh * (1 + 1e-9));
      }
    }
  } catch (const DigitizeError&) {
  }
}

}  // namespace
}  // namespace trimscribe::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trimscribe;
  fuzz::StartToolkit();
  const fuzz::MemoryFile file(std::span(data, size));
  std::unique_ptr<ChartDocument> document;
  try {
    document = std::make_unique<ChartDocument>(file.Path(), fuzz::kReadTime, DocumentFormat::Pdf);
  } catch (const DigitizeError& refusal) {
    FUZZ_CHECK(std::string(refusal.what()).find(file.Path()) != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(document->IsPdf());
  FUZZ_CHECK(document->PageCount() >= 1 && document->PageCount() <= kMaxDocumentPages);
  for (int page = 0; page < std::min(document->PageCount(), fuzz::kPagesRead); ++page)
    fuzz::ReadPage(*document, page);
  return 0;
}
