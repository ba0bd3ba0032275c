// Interpolation on a full list: one InterpolateAround per iteration, around
// each interior point in turn, as ADD does after placing a point.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

namespace trimscribe::bench {
namespace {

void BM_InterpolateAround320(benchmark::State& state) {
  testing::EditorFixture f;
  FillList(f.editor, kMaxConnections);
  EditorState& editorState = f.state();
  const ConnectionList& list = editorState.Connections;
  int index = 2;
  for (auto _ : state) {
    const GraphPoint& point = list[index];
    InterpolateAround(editorState, point.Frequency, DbFromMagnitude(point.Magnitude),
                      DegreesFromRadians(point.Phase));
    index = index + 1 < list.Count ? index + 1 : 2;
  }
  benchmark::DoNotOptimize(editorState.Graph->Slots.data());
}
BENCHMARK(BM_InterpolateAround320)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trimscribe::bench
