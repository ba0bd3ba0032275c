// The curve tools and the chart export: derive by comparison from three
// 1000-point measurement files through the editor (read, grid, formula,
// 1/3-octave smoothing, normalising), and a 1600 x 900 PNG of a finished
// curve with an overlay, painted and encoded; the minimum phase of a full
// 309-point curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "model/grid.h"
#include "model/minimum_phase.h"
#include "render/chart_image.h"
#include "tests/support/temp_folder.h"

namespace trimscribe::bench {
namespace {

// 1000 points from 10 Hz to 24 kHz, evenly over ln f, with a ripple and a
// phase running through several turns (written wrapped).
void WriteMeasurement(const std::string& path, double tilt) {
  std::ofstream out(path);
  out << "* Freq(Hz) SPL(dB) Phase(degrees)\n";
  for (int k = 0; k < 1000; ++k) {
    const double f = 10 * std::pow(2400.0, k / 999.0);
    const double level = 85 + tilt * std::log(f / 1000) + 0.5 * std::sin(k * 0.3);
    const double phase = std::remainder(-0.05 * f, 360.0);
    out << f << ' ' << level << ' ' << phase << '\n';
  }
}

void BM_Derive3x1000(benchmark::State& state) {
  testing::TempFolder folder;
  WriteMeasurement(folder / "ref.txt", 0.5);
  WriteMeasurement(folder / "test.txt", -0.3);
  WriteMeasurement(folder / "cal.txt", 0.1);
  testing::EditorFixture f;
  const DeriveChoice choice{folder / "ref.txt", folder / "test.txt", folder / "cal.txt", 3, "1000"};
  for (auto _ : state) {
    f.state().Dirty = false;
    f.host.deriveChoices.push_back(choice);
    f.host.messages.clear();
    f.editor.Derive();
  }
  if (f.host.messages.size() != 1)
    state.SkipWithError("derive did not report its summary");
}
BENCHMARK(BM_Derive3x1000)->Unit(benchmark::kMillisecond);

void BM_RenderPng1600x900(benchmark::State& state) {
  testing::TempFolder folder;
  WriteMeasurement(folder / "overlay.txt", 0.5);
  testing::EditorFixture f;
  FillList(f.editor, 320, CurveShape::Measured);
  f.host.files.push_back(folder / "overlay.txt");
  f.editor.AddOverlay();
  ChartScales scales;
  for (auto _ : state) {
    const auto bytes = EncodeChartImage(ChartImageFormat::Png, {1600, 900}, [&](Canvas& canvas) {
      f.editor.DrawChart(canvas, 1600, 900, scales);
    });
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_RenderPng1600x900)->Unit(benchmark::kMillisecond);

// Every grid point a bend, so no pair of points is skipped: the most work the
// closed form can take.
void BM_MinimumPhase309(benchmark::State& state) {
  std::vector<GraphPoint> curve;
  for (int slot = 0; slot < kGridPoints; ++slot) {
    const double f = GridFrequency(slot, 48000);
    const double level = 3 * std::sin(2.3 * std::log(f)) + 0.2 * std::cos(slot * 1.7);
    curve.push_back({f, MagnitudeFromDb(level), 0.0});
  }
  for (auto _ : state) {
    SetMinimumPhase(curve);
    benchmark::DoNotOptimize(curve.data());
  }
}
BENCHMARK(BM_MinimumPhase309)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trimscribe::bench
