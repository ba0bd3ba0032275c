// The chart repaint as RepaintChart does it: a QtCanvas over the back buffer
// and Editor::PaintChart (grid, curves, cursor line, readouts), at the
// chart's start-up size (746 x 215) and at 3840 x 2160, at device pixel ratio 1 and 2,
// beside a plain fill of the same image as the floor no repaint can go below.
#include <benchmark/benchmark.h>

#include <QImage>

#include "bench/bench_support.h"
#include "render/qt_canvas.h"

namespace trimscribe::bench {
namespace {

QImage BackBuffer(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::black);
  return image;
}

void BM_PlainFill(benchmark::State& state) {
  QImage image = BackBuffer(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    image.fill(Qt::black);
    benchmark::DoNotOptimize(image.constBits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainFill)
    ->ArgNames({"w", "h"})
    ->Args({746, 215})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

void RepaintChart(benchmark::State& state, CurveShape shape) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  testing::EditorFixture f;
  FillList(f.editor, static_cast<int>(state.range(2)), shape);
  QImage image = BackBuffer(width, height);
  for (auto _ : state) {
    QtCanvas canvas(image);
    f.editor.PaintChart(canvas, width, height);
  }
  benchmark::DoNotOptimize(image.constBits());
}

void BM_RepaintChart(benchmark::State& state) {
  RepaintChart(state, CurveShape::Measured);
}
BENCHMARK(BM_RepaintChart)
    ->ArgNames({"w", "h", "points"})
    ->Args({746, 215, 2})
    ->Args({746, 215, 320})
    ->Args({3840, 2160, 2})
    ->Args({3840, 2160, 320})
    ->Unit(benchmark::kMicrosecond);

// The same chart on a screen of device pixel ratio 2: the logical size
// given, twice the pixels each way, curves stroked by QPainter.
void BM_RepaintChartRatioTwo(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  testing::EditorFixture f;
  FillList(f.editor, static_cast<int>(state.range(2)), CurveShape::Measured);
  QImage image = BackBuffer(2 * width, 2 * height);
  image.setDevicePixelRatio(2);
  for (auto _ : state) {
    QtCanvas canvas(image);
    f.editor.PaintChart(canvas, width, height);
  }
  benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_RepaintChartRatioTwo)
    ->ArgNames({"w", "h", "points"})
    ->Args({746, 215, 2})
    ->Args({746, 215, 320})
    ->Args({1920, 1080, 320})
    ->Unit(benchmark::kMicrosecond);

// The vertical range switched on every repaint, so no position of the last
// repaint can be used again: the cost after an edit of the whole curve.
void BM_RepaintChartNewScale(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  testing::EditorFixture f;
  FillList(f.editor, static_cast<int>(state.range(2)));
  QImage image = BackBuffer(width, height);
  bool wide = false;
  for (auto _ : state) {
    f.state().VerticalRangeDb = wide ? 10 : 5;
    f.state().GridStepDb = wide ? 2 : 1;
    wide = !wide;
    QtCanvas canvas(image);
    f.editor.PaintChart(canvas, width, height);
  }
  benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_RepaintChartNewScale)
    ->ArgNames({"w", "h", "points"})
    ->Args({746, 215, 320})
    ->Args({3840, 2160, 320})
    ->Unit(benchmark::kMicrosecond);

void BM_RepaintChartZigzag(benchmark::State& state) {
  RepaintChart(state, CurveShape::Zigzag);
}
BENCHMARK(BM_RepaintChartZigzag)
    ->ArgNames({"w", "h", "points"})
    ->Args({746, 215, 320})
    ->Args({3840, 2160, 320})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trimscribe::bench
