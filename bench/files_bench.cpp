// The file commands through the editor with real files in a temporary
// folder: Save as and Load of a metafile with a full list, and the import
// of a 320-line connection text. The codec alone (building and parsing the
// bytes) is measured beside them, so the share of the file system shows.
#include <benchmark/benchmark.h>

#include <variant>

#include "bench/bench_support.h"
#include "files/file_io.h"
#include "files/metafile.h"

namespace trimscribe::bench {
namespace {

void BM_MetafileSave(benchmark::State& state) {
  ScratchFolder folder;
  testing::EditorFixture f;
  FillList(f.editor, kMaxConnections);
  const std::string path = folder / "curve.MCM";
  for (auto _ : state) {
    f.host.files.push_back(path);
    f.editor.SaveAs();
  }
}
BENCHMARK(BM_MetafileSave)->Unit(benchmark::kMicrosecond);

void BM_MetafileLoad(benchmark::State& state) {
  ScratchFolder folder;
  testing::EditorFixture f;
  FillList(f.editor, kMaxConnections);
  const std::string path = folder / "curve.MCM";
  f.host.files.push_back(path);
  f.editor.SaveAs();
  for (auto _ : state) {
    f.host.files.push_back(path);
    f.editor.Load();
  }
}
BENCHMARK(BM_MetafileLoad)->Unit(benchmark::kMicrosecond);

void BM_MetafileBuild(benchmark::State& state) {
  testing::EditorFixture f;
  FillList(f.editor, kMaxConnections);
  const RulerValues ruler = {20, 20000, 100, 10, -10, 50};
  for (auto _ : state)
    benchmark::DoNotOptimize(BuildMetafile(f.state(), ruler));
}
BENCHMARK(BM_MetafileBuild)->Unit(benchmark::kMicrosecond);

void BM_MetafileParse(benchmark::State& state) {
  testing::EditorFixture f;
  FillList(f.editor, kMaxConnections);
  const Bytes bytes = BuildMetafile(f.state(), {20, 20000, 100, 10, -10, 50});
  for (auto _ : state) {
    const auto rate = ReadMetafileRate(bytes);
    benchmark::DoNotOptimize(ParseMetafile(bytes, std::get<std::int32_t>(rate)));
  }
}
BENCHMARK(BM_MetafileParse)->Unit(benchmark::kMicrosecond);

// Each import starts from the two end points of File > New again (a few
// microseconds), so all 318 interior lines insert and interpolate.
void BM_TextImport320(benchmark::State& state) {
  ScratchFolder folder;
  const std::string path = folder / "points.TXT";
  WriteText(path, ConnectionText(kMaxConnections));
  testing::EditorFixture f;
  for (auto _ : state) {
    f.editor.NewCommand();
    f.host.files.push_back(path);
    f.editor.ImportText();
  }
  if (f.state().Connections.Count != kMaxConnections || !f.host.messages.empty())
    state.SkipWithError("the import did not place all 320 points");
}
BENCHMARK(BM_TextImport320)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trimscribe::bench
