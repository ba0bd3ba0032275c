// The worker thread of a window's slow steps and their delivery back.
#include "ui/background_work.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>

namespace trimscribe {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent), showTimer_(new QTimer(this)) {
  showTimer_->setSingleShot(true);
  showTimer_->setInterval(kShowAfterMs);
  connect(showTimer_, &QTimer::timeout, this, [this] {
    if (!running_)
      return;
    showing_ = true;
    emit ShowBusy(step_);
  });
}

BackgroundWork::~BackgroundWork() = default;

void BackgroundWork::Run(const QString& step, std::function<void()> work,
                         std::function<void()> deliver) {
  if (running_)
    Cancel();
  const unsigned generation = ++generation_;
  step_ = step;
  running_ = true;
  showing_ = false;
  showTimer_->start();
  emit Started(step);
  // The watcher belongs to this object, so a window closed while its step
  // runs drops the delivery with it.
  auto* watcher = new QFutureWatcher<void>(this);
  connect(watcher, &QFutureWatcher<void>::finished, this,
          [this, watcher, generation, deliver = std::move(deliver)] {
            watcher->deleteLater();
            if (generation != generation_ || !running_)
              return;
            End(false);
            deliver();
          });
  watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void BackgroundWork::Cancel() {
  if (!running_)
    return;
  ++generation_;
  End(true);
}

void BackgroundWork::End(bool cancelled) {
  running_ = false;
  showing_ = false;
  showTimer_->stop();
  emit Finished(cancelled);
}

}  // namespace trimscribe
