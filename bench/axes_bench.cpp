// Finding the axes of a 2400 x 1500 chart, OCR included, on one thread. The
// reader is timed on its own as well, in processor time, so the report gives
// OCR's share. Run with OMP_THREAD_LIMIT=1 for one core: Tesseract may start
// threads of its own.
// Decoding is Qt's and is not counted: the chart is drawn once, before timing.
#include <benchmark/benchmark.h>

#include <time.h>

#include "digitize/axes_finder.h"
#include "digitize/tesseract_reader.h"
#include "render/image_loader.h"
#include "tests/digitize/labelled_chart.h"

namespace trimscribe::bench {
namespace {

// Tesseract with a stopwatch around each label.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class TimedReader : public LabelReader {
 public:
  std::string ReadLine(const GrayImage& image) override {
    const double start = ProcessorSeconds();
    std::string text = reader_.ReadLine(image);
    seconds += ProcessorSeconds() - start;
    ++labels;
    return text;
  }
  double seconds = 0;
  long labels = 0;

 private:
  TesseractReader reader_;
};

void BM_FindAxes2400x1500(benchmark::State& state) {
  const testing::LabelledChart chart(
      {.Width = 2400, .Height = 1500, .Degrees = 1.5, .FontPixels = 28});
  const RgbaImage image = ToRgbaImage(chart.Draw());
  TimedReader reader;
  const double start = ProcessorSeconds();
  for (auto _ : state)
    benchmark::DoNotOptimize(FindAxes(image, reader).Points.data());
  const double total = ProcessorSeconds() - start;
  state.counters["ocr_share"] = reader.seconds / total;
  state.counters["labels"] =
      static_cast<double>(reader.labels) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindAxes2400x1500)->Unit(benchmark::kMillisecond);

// Loading the language data, once per window or batch run.
void BM_StartTesseract(benchmark::State& state) {
  for (auto _ : state) {
    TesseractReader reader;
    benchmark::DoNotOptimize(&reader);
  }
}
BENCHMARK(BM_StartTesseract)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trimscribe::bench
