// Start-up to the first painted chart: the real main window built on the
// offscreen platform with dialogs that never show, shown, and the event loop
// run until the chart's first paint event has drawn the back buffer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <chrono>
#include <memory>

#include "bench/startup.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

namespace trimscribe::bench {
namespace {

class NoDialogs : public Dialogs {
 public:
  void Message(QWidget*, const QString&) override {}
  bool Question(QWidget*, const QString&, const QString&, DefaultAnswer) override { return true; }
  void Error(QWidget*, const QString&) override {}
  std::optional<QString> ChooseFile(QWidget*, const FileDialogSettings&, const QString&) override {
    return std::nullopt;
  }
  std::optional<DeriveChoice> ChooseDerive(QWidget*, const DeriveChoice&) override {
    return std::nullopt;
  }
  std::optional<int> ChooseSmoothing(QWidget*, int) override { return std::nullopt; }
  std::optional<QString> ChooseNormaliseFrequency(QWidget*, const QString&) override {
    return std::nullopt;
  }
  std::optional<ChartImageOptions> ChooseChartImage(QWidget*, const ChartImageOptions&,
                                                    ChartImageFormat) override {
    return std::nullopt;
  }
};

// Notes the first paint of the chart widget.
class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      painted = true;
    return QObject::eventFilter(watched, event);
  }
};

void BM_StartUpToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    const auto elapsed = StartUpOnce();
    if (!elapsed) {
      state.SkipWithError("the chart was never painted");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*elapsed).count());
  }
}
BENCHMARK(BM_StartUpToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

std::optional<std::chrono::nanoseconds> StartUpOnce() {
  const auto start = std::chrono::steady_clock::now();
  auto window =
      std::make_unique<TMain>(std::make_unique<NoDialogs>(), kDefaultColors, NumberSeparators{});
  QWidget* chart = window->findChild<QWidget*>("Ausgabe");
  if (chart == nullptr)
    return std::nullopt;
  PaintWatch watch;
  chart->installEventFilter(&watch);
  window->show();
  QElapsedTimer limit;
  limit.start();
  while (!watch.painted && limit.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  chart->removeEventFilter(&watch);
  window.reset();
  // Let deferred deletions run outside the next measurement.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!watch.painted)
    return std::nullopt;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
}

}  // namespace trimscribe::bench
