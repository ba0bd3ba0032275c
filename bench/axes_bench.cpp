// Finding the axes of a 2400 x 1500 chart and of a 6000 x 3600 scan (a page
// at 600 dpi), OCR included, on one thread: from the pixels (the scan of the
// chart and the axes on it) and on a scan made beforehand (what the window
// and the batch tool pay on top of the scan they make anyway). The reader is
// timed on its own as well, in processor time, so the report gives OCR's
// share. Tesseract's parallel regions run on the calling thread (see
// tesseract_reader.cpp); taskset pins the process to one core.
// Decoding is Qt's and is not counted: the chart is drawn once, before timing.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>

#include "digitize/axes_finder.h"
#include "digitize/digitize_error.h"
#include "digitize/scan.h"
#include "digitize/tesseract_reader.h"
#include "render/image_loader.h"
#include "tests/digitize/labelled_chart.h"

namespace trimscribe::bench {
namespace {

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Tesseract with a stopwatch around each label.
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

// OCR's share, labels read and refusals per run, as the benchmark's label:
// the CSV report takes counters only when every benchmark of the program
// has the same ones, and the others have none.
void Report(benchmark::State& state, double ocrSeconds, double totalSeconds, long labels,
            long refusals) {
  const double runs = std::max<double>(1, static_cast<double>(state.iterations()));
  char text[96];
  std::snprintf(text, sizeof text, "ocr %.0f %%, %.0f labels, %.0f refused",
                totalSeconds > 0 ? 100 * ocrSeconds / totalSeconds : 0.0,
                static_cast<double>(labels) / runs, static_cast<double>(refusals) / runs);
  state.SetLabel(text);
}

const RgbaImage& Chart(int width, int height) {
  static const RgbaImage small = ToRgbaImage(
      testing::LabelledChart({.Width = 2400, .Height = 1500, .Degrees = 1.0, .FontPixels = 28})
          .Draw());
  static const RgbaImage big = ToRgbaImage(
      testing::LabelledChart({.Width = 6000, .Height = 3600, .Degrees = 1.0, .FontPixels = 70})
          .Draw());
  return width == 2400 && height == 1500 ? small : big;
}

// The whole search from the pixels: the scan and the axes on it.
void BM_FindAxes(benchmark::State& state) {
  const RgbaImage& image =
      Chart(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TimedReader reader;
  long refusals = 0;
  const double start = ProcessorSeconds();
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(FindAxes(image, reader).Points.data());
    } catch (const DigitizeError&) {
      ++refusals;
    }
  }
  Report(state, reader.seconds, ProcessorSeconds() - start, reader.labels, refusals);
}
BENCHMARK(BM_FindAxes)->Args({2400, 1500})->Args({6000, 3600})->Unit(benchmark::kMillisecond);

// The axes alone, on the scan made once for the image.
void BM_FindAxesOnScan(benchmark::State& state) {
  const ChartScan scan =
      ScanChart(Chart(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  TimedReader reader;
  long refusals = 0;
  const double start = ProcessorSeconds();
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(FindAxes(scan, reader).Points.data());
    } catch (const DigitizeError&) {
      ++refusals;
    }
  }
  Report(state, reader.seconds, ProcessorSeconds() - start, reader.labels, refusals);
}
BENCHMARK(BM_FindAxesOnScan)->Args({2400, 1500})->Args({6000, 3600})->Unit(benchmark::kMillisecond);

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
