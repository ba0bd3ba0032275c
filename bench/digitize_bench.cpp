// Reading a curve off a 4000 x 3000 chart image (a 12-megapixel scan): the
// scan alone (also under uneven light), the tracer on a scan with the colour
// given, as after a click, and the whole pipeline with the colour given and
// with every curve found. Decoding is Qt's and is not counted: the image is
// drawn and converted to pixels once, before timing. The scan takes its image
// over, as the batch tool hands over the one it decoded; the copy each run
// makes for that is not counted either.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "digitize/pipeline.h"
#include "digitize/tracer.h"
#include "model/connection_fit.h"
#include "model/interpolation.h"
#include "render/image_loader.h"
#include "tests/support/drawn_chart.h"

namespace trimscribe::bench {
namespace {

struct Scan {
  testing::DrawnChart chart{{.Width = 4000, .Height = 3000, .Degrees = 1.5, .Noise = 12}};
  RgbaImage image = ToRgbaImage(chart.Draw());
  ChartScan scan = ScanChart(image);
  AxisCalibration calibration{chart.References()};
};

const Scan& BigScan() {
  static const Scan scan;
  return scan;
}

// A copy of the image to hand over, made with the clock stopped.
RgbaImage Untimed(benchmark::State& state, const RgbaImage& image) {
  state.PauseTiming();
  RgbaImage copy = image;
  state.ResumeTiming();
  return copy;
}

void BM_ScanChart4000x3000(benchmark::State& state) {
  const Scan& scan = BigScan();
  for (auto _ : state)
    benchmark::DoNotOptimize(ScanChart(Untimed(state, scan.image)).Lines.data());
}
BENCHMARK(BM_ScanChart4000x3000)->Unit(benchmark::kMillisecond);

// The same chart under uneven light, as a photo of a printed page has it
// (three quarters of the light at the left edge, all of it at the right): the
// scan divides the light out before anything else.
const RgbaImage& ShadedImage() {
  static const RgbaImage image = [] {
    RgbaImage shaded = BigScan().image;
    for (int y = 0; y < shaded.Height; ++y)
      for (int x = 0; x < shaded.Width; ++x) {
        Rgba& pixel = shaded.At(x, y);
        const double light = 0.75 + 0.25 * x / shaded.Width;
        const auto dim = [&](std::uint8_t channel) {
          return static_cast<std::uint8_t>(channel * light);
        };
        pixel = {dim(pixel.R), dim(pixel.G), dim(pixel.B), 255};
      }
    return shaded;
  }();
  return image;
}

void BM_ScanShadedChart4000x3000(benchmark::State& state) {
  const RgbaImage& image = ShadedImage();
  for (auto _ : state)
    benchmark::DoNotOptimize(ScanChart(Untimed(state, image)).Lines.data());
}
BENCHMARK(BM_ScanShadedChart4000x3000)->Unit(benchmark::kMillisecond);

void BM_TraceCurve4000x3000(benchmark::State& state) {
  const Scan& scan = BigScan();
  std::size_t points = 0;
  for (auto _ : state) {
    const auto trace = TraceCurve(scan.scan, scan.calibration,
                                  {testing::kCurveInk, kDefaultTolerance, std::nullopt, {}, true});
    points = trace.size();
    benchmark::DoNotOptimize(trace.data());
  }
  // A label, not a counter: the CSV report wants the same counters in every
  // benchmark.
  state.SetLabel(std::to_string(points) + " points");
}
BENCHMARK(BM_TraceCurve4000x3000)->Unit(benchmark::kMillisecond);

void BM_FindCurveColor4000x3000(benchmark::State& state) {
  const Scan& scan = BigScan();
  for (auto _ : state)
    benchmark::DoNotOptimize(FindCurveColor(scan.image));
}
BENCHMARK(BM_FindCurveColor4000x3000)->Unit(benchmark::kMillisecond);

// The whole pipeline as the window and the batch tool run it: the frame and
// long lines found, the trace kept inside the plot; with the colour given
// (after a click or --color), and with the colour searched for.
void BM_DigitizeChart4000x3000(benchmark::State& state) {
  const Scan& scan = BigScan();
  std::optional<Rgb> color;
  if (state.range(0) == 1)
    color = testing::kCurveInk;
  std::size_t points = 0;
  std::size_t curves = 0;
  for (auto _ : state) {
    const DigitizeResult result =
        DigitizeChart(Untimed(state, scan.image),
                      {scan.chart.References(), color, kDefaultTolerance, std::nullopt, {}});
    points = result.ChosenCurve() != nullptr ? result.ChosenCurve()->Trace.size() : 0;
    curves = result.Curves.size();
    benchmark::DoNotOptimize(result.Curves.data());
  }
  state.SetLabel(std::string(color ? "colour given, " : "every curve, ") + std::to_string(curves) +
                 " curves, " + std::to_string(points) + " points");
}
BENCHMARK(BM_DigitizeChart4000x3000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The trace of the big scan onto the grid and thinned to connection points,
// as Apply does after the trace.
void BM_TraceToConnections(benchmark::State& state) {
  const Scan& scan = BigScan();
  std::vector<LevelPoint> points;
  for (const TracePoint& point :
       TraceCurve(scan.scan, scan.calibration,
                  {testing::kCurveInk, kDefaultTolerance, std::nullopt, {}, true}))
    points.push_back({point.Frequency, point.Level, 0});
  for (auto _ : state) {
    const auto curve = CurveOnGrid(points, 48000, false);
    benchmark::DoNotOptimize(FewestConnections(curve).data());
  }
}
BENCHMARK(BM_TraceToConnections)->Unit(benchmark::kMillisecond);

// The largest chart the loader takes (12500 x 8000, 100 megapixels) as the
// batch tool reads it: the PNG decoded and converted to the digitizer's
// pixels, then the whole pipeline with the colour searched for.
// The file goes into a folder of this run's own: several runs at once (the
// suite's and a measurement) must not remove each other's.
struct Poster {
  Poster() {
    const testing::DrawnChart chart{{.Width = 12500, .Height = 8000}};
    references = chart.References();
    chart.Draw().save(QString::fromStdString(path), "png", 100);
  }

  QTemporaryDir folder;
  std::string path = folder.filePath("chart-12500x8000.png").toStdString();
  std::vector<ReferencePoint> references;
};

const Poster& BigPoster() {
  static const Poster poster;
  return poster;
}

void BM_LoadChartImage12500x8000(benchmark::State& state) {
  const Poster& poster = BigPoster();
  for (auto _ : state) {
    const RgbaImage image = LoadChartPixels(poster.path);
    benchmark::DoNotOptimize(image.Pixels.data());
  }
}
BENCHMARK(BM_LoadChartImage12500x8000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DigitizeChart12500x8000(benchmark::State& state) {
  const Poster& poster = BigPoster();
  const RgbaImage image = LoadChartPixels(poster.path);
  std::size_t points = 0;
  for (auto _ : state) {
    const DigitizeResult result =
        DigitizeChart(Untimed(state, image),
                      {poster.references, std::nullopt, kDefaultTolerance, std::nullopt, {}});
    points = result.ChosenCurve() != nullptr ? result.ChosenCurve()->Trace.size() : 0;
    benchmark::DoNotOptimize(result.Curves.data());
  }
  state.SetLabel(std::to_string(points) + " points");
}
BENCHMARK(BM_DigitizeChart12500x8000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace trimscribe::bench
