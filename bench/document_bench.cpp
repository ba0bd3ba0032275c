// A one-page certificate PDF to a correction file, as `trimscribe-cli
// digitize CERT.pdf -o OUT.MCM` runs it: the document opened, its page's
// drawing recorded, the chart read from its paths, the curve laid on the grid
// and the metafile saved. And the same page's table of values read for the
// calibration import.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "render/document_curves.h"
#include "tests/support/fake_host.h"

namespace trimscribe::bench {
namespace {

const std::string kCertificate =
    std::string(TRIMSCRIBE_SOURCE_DIR) + "/tests/data/documents/mpl_certificate.pdf";

void BM_CertificatePdfToCorrectionFile(benchmark::State& state) {
  ScratchFolder folder;
  const std::string out = folder / "out.MCM";
  std::size_t points = 0;
  for (auto _ : state) {
    testing::EditorFixture f;
    const DocumentReading reading = ReadDocumentCurves(kCertificate, std::nullopt);
    f.host.answers = {false};
    f.editor.ApplyTrace(LevelPoints(reading.Result.Curves.at(0).Trace));
    f.host.files.push_back(out);
    f.editor.SaveAs();
    points = reading.Result.Curves[0].Trace.size();
  }
  state.SetLabel(std::to_string(points) + " points");
}
BENCHMARK(BM_CertificatePdfToCorrectionFile)->Unit(benchmark::kMillisecond);

void BM_CertificateTable(benchmark::State& state) {
  for (auto _ : state) {
    std::string note;
    benchmark::DoNotOptimize(ReadDocumentTable(kCertificate, &note).Points.size());
  }
}
BENCHMARK(BM_CertificateTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trimscribe::bench
