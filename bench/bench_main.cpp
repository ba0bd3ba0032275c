// Benchmark program: the offscreen platform at a fixed 96 DPI, no Wine
// registry, one application object, then a cold start-up measured once
// (the first window of the process pays for fonts, styles and plugins)
// before Google Benchmark runs everything else.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/startup.h"
#include "render/fonts.h"

int main(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (const char* name : {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS"})
    unsetenv(name);
  setenv("WINEPREFIX", "/nonexistent-trimscribe-bench-prefix", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  QApplication application(argc, argv);
  trimscribe::InstallFontSubstitutions();
  // Skipped on request, e.g. when profiling a single benchmark.
  const char* skipCold = std::getenv("TRIMSCRIBE_BENCH_NO_COLD_START");
  if (skipCold != nullptr && *skipCold != '\0') {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
