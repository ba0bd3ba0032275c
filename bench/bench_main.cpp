// Benchmark program: the offscreen platform at a fixed 96 DPI, no Wine
// registry, one application object, then a cold start-up measured once
// (the first window of the process pays for fonts, styles and plugins)
// before Google Benchmark runs everything else.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bench/startup.h"
#include "render/fonts.h"

namespace {

// Google Benchmark's CSV report takes its columns from the first benchmark
// and aborts on a counter that a later one adds (the axes benchmark counts
// labels, the others nothing). Holding every run back until the end gives the
// header the union of all counters; a benchmark without one leaves it empty.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class WholeCsvReporter : public benchmark::CSVReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    runs_.insert(runs_.end(), runs.begin(), runs.end());
  }
  void Finalize() override {
    if (!runs_.empty())
      benchmark::CSVReporter::ReportRuns(runs_);
    benchmark::CSVReporter::Finalize();
  }

 private:
  std::vector<Run> runs_;
};
#pragma GCC diagnostic pop

// Whether the report file is asked for as CSV; read before Google Benchmark
// takes its flags out of argv.
bool WantsCsvFile(int argc, char** argv) {
  bool file = false;
  bool csv = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    file = file || argument.starts_with("--benchmark_out=");
    csv = csv || argument == "--benchmark_out_format=csv";
  }
  return file && csv;
}

void RunBenchmarks(bool csvFile) {
  if (csvFile) {
    WholeCsvReporter file;
    benchmark::RunSpecifiedBenchmarks(nullptr, &file);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
}

}  // namespace

int main(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (const char* name : {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS"})
    unsetenv(name);
  setenv("WINEPREFIX", "/nonexistent-trimscribe-bench-prefix", 0);
  const bool csvFile = WantsCsvFile(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  QApplication application(argc, argv);
  trimscribe::InstallFontSubstitutions();
  // Skipped on request, e.g. when profiling a single benchmark.
  const char* skipCold = std::getenv("TRIMSCRIBE_BENCH_NO_COLD_START");
  if (skipCold != nullptr && *skipCold != '\0') {
    RunBenchmarks(csvFile);
    return 0;
  }
  const auto first = trimscribe::bench::StartUpOnce();
  const auto total = std::chrono::steady_clock::now() - processStart;
  using Ms = std::chrono::duration<double, std::milli>;
  if (first) {
    std::fprintf(stderr,
                 "cold start-up: %.1f ms from the application object to the first painted "
                 "chart, %.1f ms from main\n",
                 Ms(*first).count(), Ms(total).count());
  } else {
    std::fprintf(stderr, "cold start-up: the chart was never painted\n");
  }
  RunBenchmarks(csvFile);
  return 0;
}
