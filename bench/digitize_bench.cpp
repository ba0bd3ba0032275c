// Reading a curve off a 4000 x 3000 chart image (a 12-megapixel scan): the
// tracer with the colour given, as after a click, and the colour search the
// batch tool runs without --color. Decoding is Qt's and is not counted: the
// image is drawn and converted to pixels once, before timing.
#include <benchmark/benchmark.h>

#include "digitize/connection_fit.h"
#include "digitize/pipeline.h"
#include "digitize/tracer.h"
#include "model/interpolation.h"
#include "render/image_loader.h"
#include "tests/support/drawn_chart.h"

namespace trimscribe::bench {
namespace {

struct Scan {
  testing::DrawnChart chart{{.Width = 4000, .Height = 3000, .Degrees = 1.5, .Noise = 12}};
  RgbaImage image = ToRgbaImage(chart.Draw());
  AxisCalibration calibration{chart.References()};
};

const Scan& BigScan() {
  static const Scan scan;
  return scan;
}

void BM_TraceCurve4000x3000(benchmark::State& state) {
  const Scan& scan = BigScan();
  std::size_t points = 0;
  for (auto _ : state) {
    const auto trace =
        TraceCurve(scan.image, scan.calibration,
                   {testing::kCurveInk, kDefaultTolerance, std::nullopt, {}, nullptr});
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
  std::optional<Rgb> colour;
  if (state.range(0) == 1)
    colour = testing::kCurveInk;
  std::size_t points = 0;
  for (auto _ : state) {
    const DigitizeResult result = DigitizeChart(
        scan.image, {scan.chart.References(), colour, kDefaultTolerance, std::nullopt});
    points = result.Trace.size();
    benchmark::DoNotOptimize(result.Trace.data());
  }
  state.SetLabel(std::string(colour ? "colour given, " : "colour searched, ") +
                 std::to_string(points) + " points");
}
BENCHMARK(BM_DigitizeChart4000x3000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The trace of the big scan onto the grid and thinned to connection points,
// as Apply does after the trace.
void BM_TraceToConnections(benchmark::State& state) {
  const Scan& scan = BigScan();
  std::vector<LevelPoint> points;
  for (const TracePoint& point :
       TraceCurve(scan.image, scan.calibration,
                  {testing::kCurveInk, kDefaultTolerance, std::nullopt, {}, nullptr}))
    points.push_back({point.Frequency, point.Level, 0});
  for (auto _ : state) {
    const auto curve = CurveOnGrid(points, 48000, false);
    benchmark::DoNotOptimize(FewestConnections(curve).data());
  }
}
BENCHMARK(BM_TraceToConnections)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trimscribe::bench
