// Slow steps of a window (reading a large image, finding the axes, tracing)
// run on a worker thread while the window goes on repainting. The work is
// handed copies or shared, unchanging data and returns its result; the
// result is delivered on the GUI thread unless the user cancelled first. A
// cancelled step runs on to its end on the worker and its result is dropped.
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace trimscribe {

class BackgroundWork : public QObject {
  Q_OBJECT

 public:
  // A step that takes longer than this shows that it is working.
  static constexpr int kShowAfterMs = 300;

  explicit BackgroundWork(QObject* parent = nullptr);
  ~BackgroundWork() override;

  // Runs `work` on a worker thread. `done` is then called on the GUI thread
  // with a getter that returns the result or rethrows what the work threw.
  // `step` names what is being done ("Finding the axes"). One step at a time:
  // a step started while another runs cancels that one.
  template <typename Result>
  void Start(const QString& step, std::function<Result()> work,
             std::function<void(const std::function<Result()>&)> done) {
    auto result = std::make_shared<std::optional<Result>>();
    auto failure = std::make_shared<std::exception_ptr>();
    Run(
        step,
        [work = std::move(work), result, failure] {
          try {
            result->emplace(work());
          } catch (...) {
            *failure = std::current_exception();
          }
        },
        [done = std::move(done), result, failure] {
          done([&]() -> Result {
            if (*failure)
              std::rethrow_exception(*failure);
            return std::move(**result);
          });
        });
  }

  // Drops the running step's result; `Finished` follows at once.
  void Cancel();
  bool Busy() const { return running_; }
  // The step running, or empty.
  QString Step() const { return running_ ? step_ : QString(); }
  // True once the running step has taken longer than kShowAfterMs.
  bool Showing() const { return showing_; }

 signals:
  // A step has begun (the window locks its controls).
  void Started(const QString& step);
  // The running step has taken long enough to show it is working.
  void ShowBusy(const QString& step);
  // The step is over: done, failed or cancelled (before `done` is called).
  void Finished(bool cancelled);

 private:
  void Run(const QString& step, std::function<void()> work, std::function<void()> deliver);
  void End(bool cancelled);

  QString step_;
  bool running_ = false;
  bool showing_ = false;
  // Tells a finished step's delivery whether it is still the one wanted.
  unsigned generation_ = 0;
  QTimer* showTimer_ = nullptr;
};

}  // namespace trimscribe
